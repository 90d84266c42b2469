# Exploit mitigations for what a Linux build produces (native or cross): stack canaries, checked libc calls,
# a position-independent executable and a relocation table that is read-only before main runs.
# Cross builds for Windows get ASLR and DEP from their toolchain file instead.
#
# Included from the top-level CMakeLists.txt before any target that compiles is made (only the
# warnings' interface library comes before it), so every directory below inherits it. tests/hardening reads the result off the built executables.
option(QUORVEL_HARDENING "Build host executables with stack protector, _FORTIFY_SOURCE, PIE and full RELRO"
       ON)

if(NOT QUORVEL_HARDENING OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong)
# glibc only checks calls when optimising, and warns (an error with -Werror) when asked to without.
# Undefined first: some distributions' compilers already define it, and a redefinition warns.
add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE> $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:LINKER:-z,relro,-z,now>")

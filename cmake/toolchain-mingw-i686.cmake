# Cross build for 32-bit Windows with Debian's mingw-w64 i686 compilers.
#
# Thread model: the posix variant. The win32 variant of GCC 12 has no std::thread, std::mutex or
# std::condition_variable, so standard code that is fine on Linux would not compile here; the
# posix variant has them, and with -static its winpthread part is linked in like libstdc++ and
# libgcc, so the executable imports only Windows system DLLs (KERNEL32, msvcrt, and what the
# program itself calls).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(QUORVEL_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${QUORVEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORVEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORVEL_MINGW_TRIPLE}-windres)

# SSE2 with SSE maths: every Windows from 8 on requires SSE2, so the compiler may use it (and
# vectorise with it) instead of the Pentium Pro it targets by default, and doubles stay doubles
# instead of 80-bit x87 values spilled to the stack. The motion tables come out the same either way
# (pattern/motion_tables_test.cpp pins every entry). With SSE on, this compiler realigns the stack
# where a function needs it, so callbacks from Windows with a 4-byte aligned stack stay safe.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

set(CMAKE_FIND_ROOT_PATH /usr/${QUORVEL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A clean Windows has no libstdc++/libgcc/libwinpthread DLLs: link all of them statically.
# ASLR (--dynamicbase, which also keeps the base relocations it needs) and DEP (--nxcompat) are
# spelled out even though binutils >= 2.36 defaults to them; high-entropy ASLR is 64-bit only.
# The subsystem stays console here, which is what the tests need; the program itself is a GUI
# executable (its WIN32_EXECUTABLE property, platform/win32/CMakeLists.txt), for which CMake adds
# -mwindows.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--dynamicbase,--nxcompat")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -Wl,--dynamicbase,--nxcompat")

# Test executables (gtest_discover_tests, add_test) run under Wine in a prefix private to the
# build directory. An explicit emulator on the command line or in the cache wins.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  get_filename_component(_quorvel_wine_run "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh" ABSOLUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${_quorvel_wine_run};--prefix;${CMAKE_BINARY_DIR}/wineprefix")
endif()

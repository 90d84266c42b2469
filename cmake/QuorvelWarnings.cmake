# Warnings as errors for our own targets only: third-party headers come in as system includes.
add_library(quorvel_warnings INTERFACE)
target_compile_options(quorvel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror)
# g++ 12 reports -Wrestrict for ordinary std::string concatenation (GCC bug 105329).
target_compile_options(quorvel_warnings INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)

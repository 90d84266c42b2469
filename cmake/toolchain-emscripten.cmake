# The web build with Debian's Emscripten (package emscripten), through its own toolchain file.
#
# C++ exceptions are off in Emscripten unless asked for: the layer reports an error thrown inside
# an event handler and goes on, so every file is compiled, and the program linked, with them on.
set(QUORVEL_EMSCRIPTEN_ROOT "/usr/share/emscripten" CACHE PATH "Where Emscripten is installed")
if(NOT EXISTS "${QUORVEL_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")
  message(FATAL_ERROR "No Emscripten in ${QUORVEL_EMSCRIPTEN_ROOT}: install the Debian package "
                      "emscripten (scripts/install-deps.sh test)")
endif()
include("${QUORVEL_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")

set(CMAKE_C_FLAGS_INIT "-fexceptions")
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")

# Emscripten's JavaScript optimiser runs on node at link time and needs Debian's node modules,
# which a node that is not Debian's own does not look for.
set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")

# A cross build's tools for the build machine: framepic draws the program icon; framematch reads
# the frames of the program running under Wine or the emulator in the tests, and x11close asks it
# to close, so a build without tests (a package's cross build, which has no X11 headers for the
# build machine) makes framepic alone. They come from a build of this tree's tools/ with the build
# machine's own compiler, in host-tools/ of the build tree:
#
#   QUORVEL_HOST_TOOLS_DIR  where the programs are
#   host_tools              the target that builds them
#
# Native builds make tools/ themselves and need none of this. Either way QUORVEL_TOOLS_DIR is
# where the tests find them (their environment's QUORVEL_TOOLS_DIR).
if(NOT CMAKE_CROSSCOMPILING)
  set(QUORVEL_TOOLS_DIR "$<TARGET_FILE_DIR:framematch>")
  return()
endif()
include(ExternalProject)

set(_quorvel_host "${CMAKE_BINARY_DIR}/host-tools")
set(QUORVEL_HOST_TOOLS_DIR "${_quorvel_host}/tools")
set(QUORVEL_TOOLS_DIR "${QUORVEL_HOST_TOOLS_DIR}")
# Make's own command keeps the parallel build's job server.
if(CMAKE_GENERATOR MATCHES "Makefiles")
  set(_quorvel_host_build "$(MAKE)")
else()
  set(_quorvel_host_build "${CMAKE_COMMAND}" --build "${_quorvel_host}" --target)
endif()
set(_quorvel_host_tools framepic)
if(QUORVEL_TESTS)
  list(APPEND _quorvel_host_tools framematch x11close)
endif()
list(TRANSFORM _quorvel_host_tools PREPEND "${QUORVEL_HOST_TOOLS_DIR}/" OUTPUT_VARIABLE _quorvel_host_files)
ExternalProject_Add(host_tools
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  BINARY_DIR "${_quorvel_host}"
  # The compiler flags in the environment are the cross build's (a package build's, for its
  # architecture: Debian 13's arm64 ones are options an amd64 compiler refuses), not the build
  # machine's.
  CONFIGURE_COMMAND "${CMAKE_COMMAND}" -E env --unset=CFLAGS --unset=CXXFLAGS --unset=CPPFLAGS
                    --unset=LDFLAGS "${CMAKE_COMMAND}" -G "${CMAKE_GENERATOR}" -S <SOURCE_DIR>
                    -B <BINARY_DIR> -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BACKEND=headless
                    -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=OFF
  BUILD_COMMAND ${_quorvel_host_build} ${_quorvel_host_tools}
  # The tools' sources are not known here: let the host build decide whether they are current.
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${_quorvel_host_files}
  INSTALL_COMMAND "")

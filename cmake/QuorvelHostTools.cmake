# A cross build's tools for the build machine: framepic draws the program icon; framematch reads
# the frames of the program running under Wine or the emulator in the tests, and x11close asks it
# to close. They come
# from a build of this tree's tools/ with the build machine's own compiler, in host-tools/ of the
# build tree:
#
#   QUORVEL_HOST_TOOLS_DIR  where the three programs are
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
ExternalProject_Add(host_tools
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  BINARY_DIR "${_quorvel_host}"
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BACKEND=headless -DQUORVEL_TESTS=OFF
             -DQUORVEL_BENCH=OFF
  BUILD_COMMAND ${_quorvel_host_build} framepic framematch x11close
  # The tools' sources are not known here: let the host build decide whether they are current.
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS "${QUORVEL_HOST_TOOLS_DIR}/framepic" "${QUORVEL_HOST_TOOLS_DIR}/framematch"
                   "${QUORVEL_HOST_TOOLS_DIR}/x11close"
  INSTALL_COMMAND "")

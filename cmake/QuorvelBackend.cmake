# One window-system backend per build (QUORVEL_BACKEND), in platform/<backend>/. The top-level
# CMakeLists.txt adds that folder, after platform/ (the class layer, the native interface and the
# headless backend every build has for its unit tests), and the folder's own CMakeLists.txt makes
# the backend's library, as the target `platform`, and supplies what else differs from backend to
# backend by defining these hooks, each called from one place:
#
#   quorvel_backend_program(target)  makes target (an executable of main.cpp, linked with the
#                                    program and `platform`) the program users run: its resources,
#                                    its form on disk, its install rules (cmake/QuorvelProgram.cmake
#                                    calls it from app/). Not defined: the build makes no program.
#   quorvel_backend_package()        a macro: the install rules and CPACK_* settings of the file
#                                    the release hands out for this backend (from
#                                    cmake/QuorvelPackage.cmake). Not defined, or no
#                                    CPACK_GENERATOR set (qt: its .deb is made from debian/):
#                                    CPack packs nothing.
#
# A hook is a macro where it sets what its caller reads (CPack's variables). Its tests are data,
# set in the top-level scope (PARENT_SCOPE), which the top-level CMakeLists.txt reads with
# QUORVEL_TESTS on:
#
#   QUORVEL_BACKEND_TESTS            the folders in tests/ of the program's end-to-end tests.
#                                    Not set: none.
#   QUORVEL_RELEASE_KIND             the release's file, which tests/release/ checks: deb,
#                                    windows or web. Not set: the release has none to check.
set(QUORVEL_BACKENDS headless qt win32 web)
set(QUORVEL_BACKEND "headless" CACHE STRING "Window-system backend: ${QUORVEL_BACKENDS}")
set_property(CACHE QUORVEL_BACKEND PROPERTY STRINGS ${QUORVEL_BACKENDS})
if(NOT QUORVEL_BACKEND IN_LIST QUORVEL_BACKENDS)
  message(FATAL_ERROR "Unknown QUORVEL_BACKEND '${QUORVEL_BACKEND}': one of ${QUORVEL_BACKENDS}")
endif()
set(QUORVEL_BACKEND_DIR "${PROJECT_SOURCE_DIR}/platform/${QUORVEL_BACKEND}")

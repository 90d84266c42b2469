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
#
# The backends, and the kind of file each gives the release, are tools/builds' rows: a backend is
# one a row names, and its rows' kind (deb, windows, web; "-" for none) is QUORVEL_RELEASE_KIND,
# which tests/release/ checks.
set(QUORVEL_BUILDS_TABLE "${PROJECT_SOURCE_DIR}/tools/builds")
set(QUORVEL_RELEASE_KINDS deb windows web source)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QUORVEL_BUILDS_TABLE}")

# The rows of tools/builds, each a list of its columns: preset, backend, kind, arch, file, program.
function(quorvel_builds_rows out)
  file(STRINGS "${QUORVEL_BUILDS_TABLE}" lines REGEX "^[^# \t]")
  set(rows)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([^ \t]+)[ \t]+([^ \t]+)[ \t]+([^ \t]+)[ \t]+([^ \t]+)[ \t]+([^ \t]+)[ \t]+([^ \t]+)[ \t]*$")
      message(FATAL_ERROR "${QUORVEL_BUILDS_TABLE}: cannot read the row '${line}'")
    endif()
    if(NOT CMAKE_MATCH_3 STREQUAL "-" AND NOT CMAKE_MATCH_3 IN_LIST QUORVEL_RELEASE_KINDS)
      message(FATAL_ERROR "${QUORVEL_BUILDS_TABLE}: the row of ${CMAKE_MATCH_1} has the kind "
                          "'${CMAKE_MATCH_3}', none of ${QUORVEL_RELEASE_KINDS}")
    endif()
    # A row as one list element: its columns joined by a character no column holds.
    list(APPEND rows "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}|${CMAKE_MATCH_3}|${CMAKE_MATCH_4}|${CMAKE_MATCH_5}|${CMAKE_MATCH_6}")
  endforeach()
  set(${out} "${rows}" PARENT_SCOPE)
endfunction()

# The backends the rows name, in the table's order.
function(quorvel_builds_backends out)
  quorvel_builds_rows(rows)
  set(backends)
  foreach(row IN LISTS rows)
    string(REPLACE "|" ";" row "${row}")
    list(GET row 1 backend)
    if(NOT backend STREQUAL "-")
      list(APPEND backends ${backend})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES backends)
  set(${out} "${backends}" PARENT_SCOPE)
endfunction()

# The kind of file the rows of BACKEND give the release, empty for none; its rows agree on it.
function(quorvel_builds_release_kind backend out)
  quorvel_builds_rows(rows)
  set(found)
  foreach(row IN LISTS rows)
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 preset)
    list(GET row 1 row_backend)
    list(GET row 2 kind)
    if(NOT row_backend STREQUAL backend)
      continue()
    endif()
    if(DEFINED found AND NOT kind STREQUAL found)
      message(FATAL_ERROR "${QUORVEL_BUILDS_TABLE}: the rows of the ${backend} backend give the "
                          "kinds ${found} and ${kind} (${preset}): one a backend")
    endif()
    set(found ${kind})
  endforeach()
  if(found STREQUAL "-")
    set(found)
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

quorvel_builds_backends(QUORVEL_BACKENDS)
set(QUORVEL_BACKEND "headless" CACHE STRING "Window-system backend: ${QUORVEL_BACKENDS}")
set_property(CACHE QUORVEL_BACKEND PROPERTY STRINGS ${QUORVEL_BACKENDS})
if(NOT QUORVEL_BACKEND IN_LIST QUORVEL_BACKENDS)
  message(FATAL_ERROR "Unknown QUORVEL_BACKEND '${QUORVEL_BACKEND}': one of ${QUORVEL_BACKENDS}")
endif()
set(QUORVEL_BACKEND_DIR "${PROJECT_SOURCE_DIR}/platform/${QUORVEL_BACKEND}")

quorvel_builds_release_kind(${QUORVEL_BACKEND} QUORVEL_RELEASE_KIND)

# The behaviour suite (tests/behaviour/behaviour_test.py) on a program the build makes, once for
# each driver tests/behaviour/drivers.txt lists for that program (the backend that makes it):
#
#   quorvel_behaviour_tests(PREFIX program [FIXTURE name] [LABELS label...])
#
# adds a test PREFIX.DRIVER.Class.test_name for every case and driver, with QUORVEL_DRIVER naming
# the driver, QUORVEL_TARGET the program file it runs (quorvel, quorvel.exe, the page's quorvel.js),
# QUORVEL_TOOLS_DIR the frame matcher's folder, QUORVEL_EMULATOR the build's emulator (empty
# natively) and QUORVEL_BUILD_DIR the build tree. The top-level CMakeLists.txt calls it for the
# build's own program, tests/release/ for the copy in the release's file. A case the driver cannot
# do is skipped, and CTest shows it as skipped. Configuring stops when no row names the program:
# a backend that makes one has its drivers.
set(QUORVEL_BEHAVIOUR_DIR "${PROJECT_SOURCE_DIR}/tests/behaviour")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QUORVEL_BEHAVIOUR_DIR}/drivers.txt")

function(quorvel_behaviour_tests prefix program)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "FIXTURE" "LABELS")
  file(STRINGS "${QUORVEL_BEHAVIOUR_DIR}/drivers.txt" rows REGEX "^[a-z]")
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
  set(all)
  foreach(row IN LISTS rows)
    if(NOT row MATCHES "^([a-z0-9_.]+)[ \t]+([a-z0-9_]+)[ \t]+[a-z0-9_.]+:[A-Za-z0-9_]+[ \t]+([A-Za-z0-9_,-]+)[ \t]*$")
      message(FATAL_ERROR "${QUORVEL_BEHAVIOUR_DIR}/drivers.txt: cannot read the row '${row}'")
    endif()
    set(driver ${CMAKE_MATCH_1})
    set(modules ${CMAKE_MATCH_3})
    if(NOT CMAKE_MATCH_2 STREQUAL QUORVEL_BACKEND)
      continue()
    endif()
    # Screenshots of the browsers and compositors come as PNG, which Pillow reads.
    string(REPLACE "," ";" modules "${modules}")
    list(REMOVE_ITEM modules "-")
    quorvel_find_python(python MODULES PIL ${modules})
    quorvel_python_cases(tests FILE "${QUORVEL_BEHAVIOUR_DIR}/behaviour_test.py"
      NAME ${prefix}.${driver}.@CASE@ PYTHON "${python}"
      COMMAND "${python}" "${QUORVEL_BEHAVIOUR_DIR}/behaviour_test.py" -v @CASE@)
    set_tests_properties(${tests} PROPERTIES ENVIRONMENT "QUORVEL_DRIVER=${driver}")
    list(APPEND all ${tests})
  endforeach()
  if(NOT all)
    message(FATAL_ERROR "${QUORVEL_BEHAVIOUR_DIR}/drivers.txt has no driver for the program of the "
                        "${QUORVEL_BACKEND} backend: add its row")
  endif()
  # Each case starts its own display or browser; Wine's first start in a fresh prefix copy and a
  # browser's first start take a few seconds of the budget, an emulated program's more. CTest
  # calls a test skipped whatever its status once the pattern matches, so it is unittest's closing
  # line for a run without a failure: a skipped subtest beside a failing one leaves the case red.
  set_tests_properties(${all} PROPERTIES LABELS "e2e;behaviour;${arg_LABELS}" TIMEOUT 120
    SKIP_REGULAR_EXPRESSION "OK \\(skipped=")
  foreach(setting IN ITEMS "QUORVEL_TARGET=${program}" "QUORVEL_TOOLS_DIR=${QUORVEL_TOOLS_DIR}"
                           "QUORVEL_EMULATOR=${emulator}" "QUORVEL_BUILD_DIR=${CMAKE_BINARY_DIR}")
    string(REGEX REPLACE "^([^=]*)=" "\\1=set:" setting "${setting}")
    set_property(TEST ${all} APPEND PROPERTY ENVIRONMENT_MODIFICATION "${setting}")
  endforeach()
  if(arg_FIXTURE)
    set_tests_properties(${all} PROPERTIES FIXTURES_REQUIRED ${arg_FIXTURE})
  endif()
  quorvel_python_path(${all})
endfunction()

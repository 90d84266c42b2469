# The behaviour suite (tests/behaviour/behaviour_test.py) on one build of the program, once for
# each driver tests/behaviour/drivers.txt lists for the preset:
#
#   quorvel_behaviour_tests(PREFIX PRESET target [FIXTURE name] [LABELS label...]
#                           [MODULES python_module...] [ENVIRONMENT var=value...]
#                           [DRIVERS name...])
#
# adds a test PREFIX.DRIVER.Class.test_name for every case and driver, with QUORVEL_DRIVER naming
# the driver and QUORVEL_TARGET the program it runs (the program, quorvel.exe or the page's
# folder), besides the ENVIRONMENT given. MODULES are what the preset's drivers import beyond Pillow.
# A case the driver cannot do is skipped, and CTest shows it as skipped. DRIVERS keeps only those
# of the preset's drivers (a cross build's emulator runs under Xvfb, not under a compositor).
set(QUORVEL_BEHAVIOUR_DIR "${PROJECT_SOURCE_DIR}/tests/behaviour")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QUORVEL_BEHAVIOUR_DIR}/drivers.txt")

function(quorvel_behaviour_tests prefix preset target)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "FIXTURE" "LABELS;MODULES;ENVIRONMENT;DRIVERS")
  # Screenshots of the browsers and compositors come as PNG, which Pillow reads.
  quorvel_find_python(python MODULES PIL ${arg_MODULES})
  file(STRINGS "${QUORVEL_BEHAVIOUR_DIR}/drivers.txt" rows REGEX "^[a-z]")
  set(all)
  foreach(row IN LISTS rows)
    string(REGEX MATCH "^([a-z0-9_]+)[ \t]+([a-z0-9_]+)" _ "${row}")
    if(NOT CMAKE_MATCH_2 STREQUAL preset)
      continue()
    endif()
    set(driver ${CMAKE_MATCH_1})
    if(arg_DRIVERS AND NOT driver IN_LIST arg_DRIVERS)
      continue()
    endif()
    quorvel_python_cases(tests FILE "${QUORVEL_BEHAVIOUR_DIR}/behaviour_test.py"
      NAME ${prefix}.${driver}.@CASE@ PYTHON "${python}"
      COMMAND "${python}" "${QUORVEL_BEHAVIOUR_DIR}/behaviour_test.py" -v @CASE@)
    set_tests_properties(${tests} PROPERTIES ENVIRONMENT "QUORVEL_DRIVER=${driver}")
    list(APPEND all ${tests})
  endforeach()
  if(NOT all)
    message(FATAL_ERROR "${QUORVEL_BEHAVIOUR_DIR}/drivers.txt lists no driver for the ${preset} preset")
  endif()
  # Each case starts its own display or browser; Wine's first start in a fresh prefix copy and a
  # browser's first start take a few seconds of the budget.
  set_tests_properties(${all} PROPERTIES LABELS "e2e;behaviour;${arg_LABELS}" TIMEOUT 120
    SKIP_REGULAR_EXPRESSION "\\.\\.\\. skipped ")
  foreach(setting IN ITEMS "QUORVEL_TARGET=${target}" ${arg_ENVIRONMENT})
    string(REGEX REPLACE "^([^=]*)=" "\\1=set:" setting "${setting}")
    set_property(TEST ${all} APPEND PROPERTY ENVIRONMENT_MODIFICATION "${setting}")
  endforeach()
  if(arg_FIXTURE)
    set_tests_properties(${all} PROPERTIES FIXTURES_REQUIRED ${arg_FIXTURE})
  endif()
  quorvel_python_path(${all})
endfunction()

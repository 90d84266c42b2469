# Python test suites, one CTest test per case, the cases found in the suite's file:
#
#   quorvel_python_cases(VAR FILE file NAME name COMMAND command...
#                        [PYTHON python] [CLASSES class...] [WORKING_DIRECTORY dir])
#
# lists FILE's unittest cases (only those of CLASSES, when given) and adds, for each, a test NAME
# running COMMAND, where @CASE@ stands for the case (Class.test_name) and, in NAME, @SHORT@ for the
# method's name without its test_; VAR gets the tests' names, for their properties. PYTHON is the
# interpreter that imports the suite (default: find_package(Python3)'s).
#
# The cases are listed when CMake configures, and a change to the file configures again on the
# next build, so a case added to a file runs from the next build on, as a new GoogleTest case
# does. Listing at test time instead (as gtest_discover_tests' PRE_TEST) would also find a case
# added without building, but would need the suites importable while CTest only reads its files,
# and `ctest -N` would then show nothing of them. The test python_cases_listed (tests/harness/cases.py) catches the one
# state this leaves: a case in a file that CTest has no test for (edited since the build ran).
set(QUORVEL_PYTHON_CASES_DIR "${CMAKE_BINARY_DIR}/python-cases")
# The tests' own package (tests/harness) and the tools they read files with, on every Python
# test's path: quorvel_python_path() at the end of each folder that adds Python tests.
set(QUORVEL_PYTHONPATH "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}/tools")
list(JOIN QUORVEL_PYTHONPATH ":" QUORVEL_PYTHONPATH_VALUE)
# A suite no longer registered must not be checked from an earlier configure's file.
file(REMOVE_RECURSE "${QUORVEL_PYTHON_CASES_DIR}")

function(quorvel_python_cases var)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FILE;NAME;PYTHON;WORKING_DIRECTORY"
                        "CLASSES;COMMAND")
  if(NOT arg_PYTHON)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(arg_PYTHON "${Python3_EXECUTABLE}")
  endif()
  cmake_path(GET arg_FILE PARENT_PATH dir)
  cmake_path(GET arg_FILE STEM module)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env PYTHONDONTWRITEBYTECODE=1
                          "PYTHONPATH=${QUORVEL_PYTHONPATH_VALUE}"
                          "${arg_PYTHON}" -m harness.cases ${module} ${arg_CLASSES}
                  WORKING_DIRECTORY "${dir}"
                  OUTPUT_VARIABLE cases COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${arg_FILE}")
  string(REPLACE "\n" ";" cases "${cases}")
  list(JOIN arg_CLASSES " " classes)
  set(record "${arg_PYTHON}\n${dir}\n${module}\n${classes}\n")
  set(names)
  foreach(case IN LISTS cases)
    if(case STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE "^.*\\.test_" "" short "${case}")
    string(REPLACE "@CASE@" "${case}" name "${arg_NAME}")
    string(REPLACE "@SHORT@" "${short}" name "${name}")
    string(APPEND record "${case}\t${name}\n")
    list(TRANSFORM arg_COMMAND REPLACE "@CASE@" "${case}" OUTPUT_VARIABLE command)
    if(arg_WORKING_DIRECTORY)
      add_test(NAME ${name} COMMAND ${command} WORKING_DIRECTORY "${arg_WORKING_DIRECTORY}")
    else()
      add_test(NAME ${name} COMMAND ${command})
    endif()
    list(APPEND names ${name})
  endforeach()
  # Two suites may share a name pattern, and each needs its own record.
  string(MAKE_C_IDENTIFIER "${module}_${arg_NAME}" id)
  file(WRITE "${QUORVEL_PYTHON_CASES_DIR}/${id}.cases" "${record}")
  set(${var} ${names} PARENT_SCOPE)
endfunction()

# The check that every case listed above still has its test; called once, after every suite.
function(quorvel_python_cases_check)
  file(GLOB suites "${QUORVEL_PYTHON_CASES_DIR}/*.cases")
  if(NOT suites)
    return()
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME python_cases_listed
           COMMAND "${Python3_EXECUTABLE}" -m harness.cases --check "${QUORVEL_PYTHON_CASES_DIR}"
                   "${CMAKE_CTEST_COMMAND}" "${CMAKE_BINARY_DIR}")
  set_tests_properties(python_cases_listed PROPERTIES ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
  quorvel_python_path()
endfunction()

# Puts the package and the tools on the path of the tests named, or of every test of the calling
# folder so far:   quorvel_python_path([test...])
function(quorvel_python_path)
  set(tests ${ARGN})
  if(NOT tests)
    get_property(tests DIRECTORY PROPERTY TESTS)
  endif()
  if(NOT tests)
    return()
  endif()
  foreach(dir IN LISTS QUORVEL_PYTHONPATH)
    set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT_MODIFICATION
                 "PYTHONPATH=path_list_prepend:${dir}")
  endforeach()
endfunction()

# A Python 3 for checks that need modules beyond the standard library:
#
#   quorvel_find_python(VAR MODULES module ...)
#
# sets VAR to the first interpreter that imports them all: the one find_package(Python3) finds
# (a virtualenv or pyenv first on PATH, say), else the distribution's own /usr/bin/python3, which
# is where Debian's python3-* packages put their modules. Stops configuring, naming the Debian
# packages, when neither has them.
function(quorvel_find_python var)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "MODULES")
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  list(JOIN arg_MODULES ", " modules)
  foreach(python IN ITEMS "${Python3_EXECUTABLE}" /usr/bin/python3)
    if(EXISTS "${python}")
      execute_process(COMMAND "${python}" -c "import ${modules}" RESULT_VARIABLE failed
                      OUTPUT_QUIET ERROR_QUIET)
      if(NOT failed)
        set(${var} "${python}" PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  # Debian names a module's package in lower case: PIL comes in python3-pil.
  list(TRANSFORM arg_MODULES TOLOWER OUTPUT_VARIABLE packages)
  list(TRANSFORM packages PREPEND python3-)
  message(FATAL_ERROR "No Python 3 here imports ${modules}: install ${packages} "
                      "(scripts/install-deps.sh test)")
endfunction()

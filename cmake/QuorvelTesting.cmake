include(GoogleTest)

# Native builds use the system's GoogleTest. A cross build cannot link the host's libgtest, so it
# compiles Debian's GoogleTest sources with the cross toolchain and offers the same GTest:: target
# names, so test CMake code is the same for every build.
if(CMAKE_CROSSCOMPILING AND WIN32)
  set(QUORVEL_GTEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH
      "GoogleTest sources compiled with the cross toolchain (Debian package googletest)")
  if(NOT EXISTS "${QUORVEL_GTEST_SOURCE_DIR}/googletest/CMakeLists.txt")
    message(FATAL_ERROR "No GoogleTest sources in ${QUORVEL_GTEST_SOURCE_DIR}: "
                        "install the Debian package googletest (scripts/install-deps.sh test)")
  endif()
  # A function scope keeps these settings away from our own targets.
  function(quorvel_add_gtest_sources)
    set(BUILD_GMOCK OFF)
    set(INSTALL_GTEST OFF)
    set(BUILD_SHARED_LIBS OFF)
    # Threads through the Win32 API, as GoogleTest does on Windows, not through winpthread.
    set(gtest_disable_pthreads ON)
    # gtest_force_shared_crt is left alone: it picks MSVC's /MD over /MT, and mingw has one C
    # runtime (msvcrt), linked the same way for GoogleTest and for us.
    add_subdirectory("${QUORVEL_GTEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/_deps/googletest"
                     EXCLUDE_FROM_ALL SYSTEM)
  endfunction()
  quorvel_add_gtest_sources()
  # The tests' main for Windows is ours: it starts GoogleTest's watcher thread before the first
  # test and waits until it runs (tests/wine/gtest_main.cpp says why).
  set_property(TARGET gtest_main PROPERTY SOURCES "${PROJECT_SOURCE_DIR}/tests/wine/gtest_main.cpp")
  target_link_libraries(gtest_main PRIVATE quorvel_warnings)
  # GoogleTest 1.12 defines these aliases itself; older sources do not.
  foreach(lib gtest gtest_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()

# Under our Wine wrapper every test in the build's prefix shares one wineserver, held from the
# first such test to the last (see scripts/wine-run.sh for why).
set(QUORVEL_WINE_FIXTURE "")
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
  list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 _quorvel_emulator)
  if(_quorvel_emulator MATCHES "wine-run\\.sh$")
    set(QUORVEL_WINE_FIXTURE wine_server)
    add_test(NAME wine_server_hold COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --hold)
    add_test(NAME wine_server_release COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --release)
    set_tests_properties(wine_server_hold PROPERTIES FIXTURES_SETUP wine_server TIMEOUT 120)
    set_tests_properties(wine_server_release PROPERTIES FIXTURES_CLEANUP wine_server TIMEOUT 60)
  endif()
endif()

# Discovery runs the test binary. Natively it does so right after linking; a cross build defers it
# to ctest (through the emulator), so building needs no Wine and Wine's start-up is paid once.
function(quorvel_discover_tests target)
  if(CMAKE_CROSSCOMPILING)
    set(fixture)
    if(QUORVEL_WINE_FIXTURE)
      # The report tells the wrapper that a crash of Wine's after it came after a complete run.
      set(fixture XML_OUTPUT_DIR "${CMAKE_CURRENT_BINARY_DIR}/gtest-reports"
                  PROPERTIES FIXTURES_REQUIRED ${QUORVEL_WINE_FIXTURE})
    endif()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST ${fixture} ${ARGN})
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 ${ARGN})
  endif()
endfunction()

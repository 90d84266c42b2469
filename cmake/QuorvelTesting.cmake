find_package(GTest REQUIRED)
include(GoogleTest)

# Test discovery runs the test binary at build time; a cross build runs it through the emulator.
function(quorvel_discover_tests target)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 ${ARGN})
endfunction()

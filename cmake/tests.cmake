# The tests: unit tests on the simulated PC, host tests over real
# pseudo-terminals and sockets, the real binary end to end, and the
# package and screenshot checks; the Windows build's in windows_tests.cmake.

# The tests need GoogleTest; the door does not. Without it they are off
# unless asked for (make test asks).
find_package(GTest QUIET)
option(BUILD_TESTING "Build the tests (needs GoogleTest)" ${GTest_FOUND})
include(CTest)
# Unit tests on the simulated PC, the same on every platform.
file(GLOB UNIT_SOURCES CONFIGURE_DEPENDS
  tests/console/*.cpp tests/door/*.cpp tests/dropfiles/*.cpp tests/serial/*.cpp tests/app/*.cpp
  tests/platform/*.cpp)
# The seam's contract, written once; each platform's tests give it the
# caller's line (tests/contract/contract_line.h).
file(GLOB CONTRACT_SOURCES CONFIGURE_DEPENDS tests/contract/*_test.cpp)
list(APPEND UNIT_SOURCES ${CONTRACT_SOURCES} tests/contract/contract_sim.cpp)
if(BUILD_TESTING AND WIN32)
  include(cmake/windows_tests.cmake)
elseif(BUILD_TESTING)
  find_package(GTest REQUIRED)
  include(GoogleTest)

  # Linked whole into each test program, for what it does at start-up.
  add_library(test_exit_guard OBJECT tests/guard/exit_guard.cpp)
  target_link_libraries(test_exit_guard PUBLIC GTest::gtest)

  file(GLOB SUPPORT_SOURCES CONFIGURE_DEPENDS tests/support/*.cpp)
  add_library(test_support STATIC ${SUPPORT_SOURCES})
  target_include_directories(test_support PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(test_support PUBLIC GTest::gtest)

  if(NOT KELVANE_TSAN)
    add_executable(unit_tests ${UNIT_SOURCES})
    target_link_libraries(unit_tests door_core platform_sim test_support test_exit_guard GTest::gtest_main)
    gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
  endif()

  # The driver and the host's UART model over real pseudo-terminals.
  file(GLOB HOST_TEST_SOURCES CONFIGURE_DEPENDS tests/host/*.cpp)
  if(HOST_TEST_SOURCES)
    add_executable(host_tests ${HOST_TEST_SOURCES} ${CONTRACT_SOURCES})
    target_link_libraries(host_tests door_core_linux platform_linux test_support test_exit_guard GTest::gtest_main)
    gtest_discover_tests(host_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
  endif()

  # The real binary, in a real terminal.
  file(GLOB E2E_SOURCES CONFIGURE_DEPENDS tests/e2e/*.cpp)
  if(E2E_SOURCES AND NOT KELVANE_TSAN)
    add_executable(e2e_tests ${E2E_SOURCES})
    # The caller's side reads the door's bytes with the door's code page,
    # character sets and telnet rules.
    target_link_libraries(e2e_tests test_support platform_common GTest::gtest_main)
    # The caller's screen is rendered by a real terminal emulator that npm
    # installs (make tests/e2e/node_modules/.installed). Without it, the
    # tests that render end at once with these words, and ctest counts them
    # as skipped; the others run.
    set(E2E_NO_RENDERER "no @xterm/headless in tests/e2e/node_modules")
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/tests/e2e/node_modules/@xterm/headless/package.json)
      message(WARNING "No @xterm/headless in tests/e2e/node_modules: the end-to-end tests that render the "
        "caller's screen will be skipped. make tests/e2e/node_modules/.installed installs it (npm ci).")
    endif()
    target_compile_definitions(e2e_tests PRIVATE
      KELVANE_BIN="$<TARGET_FILE:kelvane>" SOURCE_DIR="${CMAKE_SOURCE_DIR}" E2E_NO_RENDERER="${E2E_NO_RENDERER}")
    add_dependencies(e2e_tests kelvane)
    # Tests that wait out one of the door's own minutes-long limits start
    # first, so that they run beside the rest rather than after it.
    set(E2E_LONG "HeldLine.XoffThenSilenceIsInactivity:HeldLine.TimeLimitEndsWithinTwoSecondsOfDue:Flood.TimeLimitEndsTheSessionWithinTwoSeconds")
    set(E2E_SKIPPED "\\[  SKIPPED \\]|${E2E_NO_RENDERER}")
    gtest_discover_tests(e2e_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_FILTER "-${E2E_LONG}"
      PROPERTIES SKIP_REGULAR_EXPRESSION "${E2E_SKIPPED}")
    gtest_discover_tests(e2e_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_FILTER "${E2E_LONG}"
      TEST_LIST E2E_LONG_TESTS PROPERTIES COST 10000 SKIP_REGULAR_EXPRESSION "${E2E_SKIPPED}")
    # Many sessions of the real binary at once (make soak), not a test of the suite.
    add_executable(soak tests/soak/soak.cpp)
    target_link_libraries(soak test_support Threads::Threads)
  endif()

  # The Debian package, unpacked into a scratch root and run from there, and
  # installed there by dpkg and removed again;
  # the local screen at make screenshot's points.
  if(NOT KELVANE_TSAN)
    add_test(NAME Screenshot.EveryPoint
      COMMAND sh ${CMAKE_SOURCE_DIR}/tests/tools/screenshot.sh $<TARGET_FILE:kelvane-screenshot> ${CMAKE_SOURCE_DIR})
    add_test(NAME Package.InstallsIntoAScratchRootAndRuns
      COMMAND sh ${CMAKE_SOURCE_DIR}/tests/package/scratch_root.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
    add_test(NAME Package.InstallsSetsUpAndRemovesCleanly
      COMMAND sh ${CMAKE_SOURCE_DIR}/tests/package/install_remove.sh ${CMAKE_BINARY_DIR})
    set_tests_properties(Package.InstallsSetsUpAndRemovesCleanly PROPERTIES SKIP_RETURN_CODE 77)
    set_tests_properties(Package.InstallsIntoAScratchRootAndRuns Package.InstallsSetsUpAndRemovesCleanly
      PROPERTIES RESOURCE_LOCK cpack)
    # The layer check, on a copy of the tree with one arrow of each kind planted.
    add_test(NAME Build.LayerCheckFailsOnEveryKindOfArrow
      COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DSCRATCH=${CMAKE_BINARY_DIR}/layer_check_copy
              -P ${CMAKE_SOURCE_DIR}/tests/build/layer_check_test.cmake)
    add_test(NAME Package.NeedPackagesAsksForWhatTheTargetNeeds
      COMMAND sh ${CMAKE_SOURCE_DIR}/tests/package/need_packages.sh ${CMAKE_SOURCE_DIR})
  endif()
endif()

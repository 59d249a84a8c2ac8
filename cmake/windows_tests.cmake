# The tests of the Windows build, run under wine: the door layer's unit
# tests on the simulated PC (the same as on Linux), the Windows host's own,
# and kelvane.exe end to end with a caller on a socket and on a COM port.

# GoogleTest from Debian's sources (the googletest package), built with the
# cross compiler.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Every test program runs through wine, in a prefix of this build's own.
set(WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
configure_file(tests/win32/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
add_test(NAME wine_start COMMAND ${CMAKE_BINARY_DIR}/wine-run --start)
add_test(NAME wine_stop COMMAND ${CMAKE_BINARY_DIR}/wine-run --stop)
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)

# One wine process for each program, not one for each test: wine starts
# a process in tens of milliseconds, and many starting at once make it fail
# now and then.
function(wine_tests target)
  add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
  set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine)
endfunction()

# Linked whole into each test program, for what they do at start-up.
add_library(test_exit_guard OBJECT tests/guard/exit_guard.cpp)
target_link_libraries(test_exit_guard PUBLIC GTest::gtest)
add_library(test_win32_guard OBJECT tests/win32/guard.cpp)
target_link_libraries(test_win32_guard PUBLIC GTest::gtest)

# The portable part of tests/support, and Windows's own.
add_library(test_support STATIC tests/support/files.cpp tests/support/drop_samples.cpp
  tests/support/tutorial_stream.cpp tests/win32/child_dirs.cpp tests/win32/socket_pair.cpp)
target_include_directories(test_support PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(test_support PUBLIC GTest::gtest ws2_32)

add_executable(unit_tests ${UNIT_SOURCES} tests/win32/child.cpp)
target_link_libraries(unit_tests door_core platform_sim test_support test_exit_guard test_win32_guard GTest::gtest_main)
# In shards: a test that ends the door starts the program again for it.
set(UNIT_SHARDS 4)
math(EXPR last "${UNIT_SHARDS} - 1")
foreach(shard RANGE ${last})
  add_test(NAME unit_tests_${shard} COMMAND unit_tests --gtest_brief=1)
  set_tests_properties(unit_tests_${shard} PROPERTIES FIXTURES_REQUIRED wine
    ENVIRONMENT "GTEST_TOTAL_SHARDS=${UNIT_SHARDS};GTEST_SHARD_INDEX=${shard}")
endforeach()

file(GLOB WIN32_TEST_SOURCES CONFIGURE_DEPENDS tests/win32/*_test.cpp)
# With the driver: the host's COM-port binding under the door layer.
add_executable(win32_tests ${WIN32_TEST_SOURCES} ${CONTRACT_SOURCES} tests/win32/contract_win32.cpp
  tests/win32/com1_socket.cpp)
target_link_libraries(win32_tests door_core_win32 platform_win32 test_support test_win32_guard GTest::gtest_main)
wine_tests(win32_tests)

# A serial caller: two COM ports of the prefix joined back to back, the
# door's and the caller's (numbers clear of com1, which wine links to the
# machine's first serial port).
set(DOOR_COM 7)
set(CALLER_COM 8)
set(COM_PAIR_DIR ${CMAKE_BINARY_DIR}/com-ptys)
configure_file(tests/win32/com-pair.in ${CMAKE_BINARY_DIR}/com-pair @ONLY)
add_test(NAME com_pair_start COMMAND sh ${CMAKE_BINARY_DIR}/com-pair --start)
add_test(NAME com_pair_stop COMMAND sh ${CMAKE_BINARY_DIR}/com-pair --stop)
set_tests_properties(com_pair_start PROPERTIES FIXTURES_SETUP com_pair FIXTURES_REQUIRED wine)
set_tests_properties(com_pair_stop PROPERTIES FIXTURES_CLEANUP com_pair)

file(GLOB WIN32_E2E_SOURCES CONFIGURE_DEPENDS tests/win32/e2e/*.cpp)
add_executable(win32_e2e_tests ${WIN32_E2E_SOURCES})
target_link_libraries(win32_e2e_tests test_support test_win32_guard GTest::gtest_main)
target_compile_definitions(win32_e2e_tests PRIVATE DOOR_COM="COM${DOOR_COM}" CALLER_COM="COM${CALLER_COM}")
add_dependencies(win32_e2e_tests kelvane)
# The serial caller's tests apart, side by side with the others: only they
# need the COM ports.
add_test(NAME win32_e2e_tests COMMAND win32_e2e_tests --gtest_brief=1 --gtest_filter=-ComCaller.*)
add_test(NAME win32_e2e_com_tests COMMAND win32_e2e_tests --gtest_brief=1 --gtest_filter=ComCaller.*)
set_tests_properties(win32_e2e_tests PROPERTIES FIXTURES_REQUIRED wine)
set_tests_properties(win32_e2e_com_tests PROPERTIES FIXTURES_REQUIRED "wine;com_pair")

# make windows-package's zip, unpacked: its files, and the program without
# debug sections.
add_test(NAME Package.WindowsZip
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/package/windows_zip.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})

# Coverage-guided fuzzing of every parser; it needs clang:
# cmake -DCMAKE_CXX_COMPILER=clang++ -DKELVANE_FUZZ=ON.
# Every library is instrumented (compile_options.cmake); each target links
# libFuzzer's driver and is a test that fuzzes for KELVANE_FUZZ_SECONDS.
if(KELVANE_FUZZ)
  enable_testing()
  set(KELVANE_FUZZ_SECONDS 3 CACHE STRING "How long each fuzz test runs")
  add_library(fuzz_support STATIC tests/fuzz/fuzz_support.cpp)
  target_link_libraries(fuzz_support PUBLIC door_core platform_sim)
  # Door code that ends the program comes back to the target
  # (tests/fuzz/fuzz_support.cpp).
  target_link_options(fuzz_support INTERFACE -fsanitize=fuzzer -Wl,--wrap=exit)
  # A target runs its committed seeds, then fuzzes; what it finds goes to the
  # build tree, never into the seeds.
  function(kelvane_fuzz name source)
    add_executable(${name}_fuzz ${source})
    target_link_libraries(${name}_fuzz fuzz_support)
    target_compile_definitions(${name}_fuzz PRIVATE ${ARGN})
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/corpus/${name})
    add_test(NAME fuzz_${name} COMMAND ${name}_fuzz -max_total_time=${KELVANE_FUZZ_SECONDS} -max_len=8192
      -timeout=20 -print_final_stats=1 ${CMAKE_BINARY_DIR}/corpus/${name} ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
  endfunction()
  kelvane_fuzz(ansi tests/fuzz/ansi_fuzz.cpp)
  kelvane_fuzz(config tests/fuzz/config_fuzz.cpp)
  kelvane_fuzz(door_sys tests/fuzz/drop_fuzz.cpp DROP_READER=read_door_sys DROP_FILE="DOOR.SYS")
  kelvane_fuzz(dorinfo_def tests/fuzz/drop_fuzz.cpp DROP_READER=read_dorinfo_def DROP_FILE="DORINFO1.DEF")
  kelvane_fuzz(callinfo_bbs tests/fuzz/drop_fuzz.cpp DROP_READER=read_callinfo_bbs DROP_FILE="CALLINFO.BBS")
  kelvane_fuzz(sfdoors_dat tests/fuzz/drop_fuzz.cpp DROP_READER=read_sfdoors_dat DROP_FILE="SFDOORS.DAT")
  kelvane_fuzz(pcboard_sys tests/fuzz/drop_fuzz.cpp DROP_READER=read_pcboard_sys DROP_FILE="PCBOARD.SYS"
    DROP_SECOND_FILE="USERS")
  kelvane_fuzz(chain_txt tests/fuzz/drop_fuzz.cpp DROP_READER=read_chain_txt DROP_FILE="CHAIN.TXT")
  kelvane_fuzz(tribbs_sys tests/fuzz/drop_fuzz.cpp DROP_READER=read_tribbs_sys DROP_FILE="TRIBBS.SYS")
  kelvane_fuzz(door32_sys tests/fuzz/drop_fuzz.cpp DROP_READER=read_door32_sys DROP_FILE="DOOR32.SYS")
  kelvane_fuzz(display tests/fuzz/display_fuzz.cpp)
  kelvane_fuzz(ring tests/fuzz/ring_fuzz.cpp)
  kelvane_fuzz(telnet tests/fuzz/telnet_fuzz.cpp)
  kelvane_fuzz(charset tests/fuzz/charset_fuzz.cpp)
  kelvane_fuzz(answer tests/fuzz/answer_fuzz.cpp)
  kelvane_fuzz(options tests/fuzz/options_fuzz.cpp)
endif()

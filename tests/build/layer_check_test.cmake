# The layer check on a copy of the tree: the copy passes, and each kind of
# arrow it covers, planted in the copy one at a time, fails it with its
# reason. cmake -DROOT=SOURCE-DIR -DSCRATCH=DIR -P tests/build/layer_check_test.cmake
set(check ${ROOT}/cmake/layer_check.cmake)
file(REMOVE_RECURSE ${SCRATCH})
foreach(tree app door dropfiles serial console platform tools bench)
  file(COPY ${ROOT}/${tree} DESTINATION ${SCRATCH})
endforeach()

function(run_check out_rc out_err)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${SCRATCH} -P ${check}
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  set(${out_rc} ${rc} PARENT_SCOPE)
  # CMake wraps its messages: one line, one space between words.
  string(REGEX REPLACE "[ \t\r\n]+" " " err "${err}")
  set(${out_err} "${err}" PARENT_SCOPE)
endfunction()

run_check(rc err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "The unplanted copy fails the check:\n${err}")
endif()

# Each case: the planted file, its include line, what the failure says.
set(cases
  "platform/planted.h|#include <windows.h>|platform/ may not include the system header <windows.h>"
  "door/planted.cpp|#include <arpa/inet.h>|door/ may not include the system header <arpa/inet.h>"
  "console/planted.cpp|#include <thread>|console/ may not include the system header <thread>"
  "platform/real_hosts/planted.cpp|#include <unistd.h>|platform/real_hosts/ may not include the system header"
  "door/planted.cpp|#include <platform/linux/terminal.h>|door/ may not include platform/linux/terminal.h"
  "platform/linux/seam/planted.h|#include \"platform/linux/terminal.h\"|platform/linux/seam/ may not include platform/linux/terminal.h"
  "platform/linux/seam/nested/planted.h|#include \"platform/linux/terminal.h\"|platform/linux/seam/ may not include platform/linux/terminal.h"
  "platform/linux/nested/planted.cpp|#include \"platform/win32/console.h\"|platform/linux/ may not include platform/win32/console.h"
  "door/nested/planted.cpp|#include \"platform/sim/sim.h\"|door/ may not include platform/sim/sim.h"
  "platform/sim/planted.cpp|#include \"platform/linux/terminal.h\"|platform/sim/ may not include platform/linux/terminal.h"
  "platform/win32/planted.cpp|#include <termios.h>|platform/win32/ may not include the system header <termios.h>"
  "platform/linux/planted.cpp|#include <windows.h>|platform/linux/ may not include the system header <windows.h>"
  "tools/planted.cpp|#include \"platform/linux/terminal.h\"|tools/ may not include platform/linux/terminal.h"
  "bench/planted.cpp|#include \"tests/support/com1_pty.h\"|bench/ may not include tests/support/com1_pty.h"
  "bench/planted.c|#include \"platform/real_hosts/local.h\"|bench/ may not include platform/real_hosts/local.h"
  "platform/newroom/planted.cpp|#include <cstdint>|no room of cmake/layer_check.cmake holds it"
  "serial/planted.h|#include PLANTED_HEADER|an include the check cannot read")
set(failed "")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  list(GET parts 2 reason)
  file(WRITE ${SCRATCH}/${file} "${line}\n")
  run_check(rc err)
  file(REMOVE ${SCRATCH}/${file})
  string(FIND "${err}" "${reason}" at)
  if(rc EQUAL 0 OR at EQUAL -1)
    string(APPEND failed "\n  ${file}: ${line}: expected \"${reason}\", got rc ${rc}: ${err}")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "The layer check let these through:${failed}")
endif()

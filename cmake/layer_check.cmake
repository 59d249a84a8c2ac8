cmake_minimum_required(VERSION 3.25)
# The arrows allowed between the rooms of the tree, and the headers of the
# host system each room may see. A new arrow fails the build.
#
# Included by the build, this file adds the target that runs it as a
# script at every build: cmake -DROOT=SOURCE-DIR -P cmake/layer_check.cmake.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  add_custom_target(layer_check ALL
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Checking the arrows between the rooms of the tree")
  return()
endif()

# What the check reads: every source and header under these folders, their
# sub-folders too. Each file belongs to the longest room path that holds it;
# a file that no room holds fails the check.
set(CHECKED_TREES app door dropfiles serial console platform tools bench)
set(SOURCE_GLOBS *.c *.cc *.cpp *.h *.hpp *.inc)

# The system's headers, by kind, as regular expressions over the name
# between < and >. The C++ standard library; the portable rooms go without
# its threads and signals.
set(STD_THREADS "thread|mutex|shared_mutex|condition_variable|future|stop_token|semaphore|latch|barrier|csignal")
set(STD_PORTABLE "algorithm|any|array|atomic|bit|bitset|cassert|cctype|cerrno|cfenv|cfloat|charconv|chrono|cinttypes|climits|clocale|cmath|compare|complex|concepts|coroutine|csetjmp|cstdarg|cstddef|cstdint|cstdio|cstdlib|cstring|ctime|cuchar|cwchar|cwctype|deque|exception|execution|filesystem|format|forward_list|fstream|functional|initializer_list|iomanip|ios|iosfwd|iostream|istream|iterator|limits|list|locale|map|memory|memory_resource|new|numbers|numeric|optional|ostream|queue|random|ranges|ratio|regex|scoped_allocator|set|source_location|span|sstream|stack|stdexcept|streambuf|string|string_view|syncstream|system_error|tuple|type_traits|typeindex|typeinfo|unordered_map|unordered_set|utility|valarray|variant|vector|version")
set(STD "${STD_PORTABLE}|${STD_THREADS}")
# The C library's own names, for the C programs of the benchmarks.
set(C_STD "(assert|ctype|errno|float|inttypes|limits|locale|math|setjmp|signal|stdarg|stdbool|stddef|stdint|stdio|stdlib|string|time|wchar)\\.h")
# Either host's own.
set(POSIX "(sys|arpa|netinet|linux|asm)/[a-z_0-9]+\\.h|(unistd|fcntl|poll|termios|dirent|pthread|syslog|langinfo|strings|time|curses|term)\\.h")
# glibc's own, beside POSIX: the allocator's arenas and trimming.
set(GLIBC "malloc\\.h")
set(WINDOWS "windows\\.h|winsock2\\.h|ws2tcpip\\.h|io\\.h")

# The project's headers, as regular expressions over the include path.
# "seam" is platform/'s own headers; the door layer is its five rooms.
set(SEAM "platform/[a-z_0-9]+\\.h")
set(DOOR_LAYER "(app|door|dropfiles|serial|console)/.*")

# The rules, one row each: ROOM, a room's path, the project headers its
# files may include and the system headers they may include; EXCEPTION, an
# allowed exception, what one file (or folder) may include beside what its
# room allows.
function(rule kind path includes system)
  string(MAKE_C_IDENTIFIER "${path}" key)
  set(${kind}S ${${kind}S} ${path} PARENT_SCOPE)
  set(${kind}_INCLUDES_${key} "${includes}" PARENT_SCOPE)
  set(${kind}_SYSTEM_${key} "${system}" PARENT_SCOPE)
endfunction()
set(NONE "(none)")

# The door layer: plain C-style C++ over the seam and the standard library.
rule(ROOM app       "${DOOR_LAYER}|${SEAM}"                             "${STD_PORTABLE}")
rule(ROOM door      "(door|console|serial|dropfiles)/.*|${SEAM}"       "${STD_PORTABLE}")
# The upward calls of the door layer's own design: the drop-file readers
# fill the session record with the configuration reader's lines, helpers,
# command-line options and failure, the driver reads the IRQ from the
# record, and its output waits let the session act on the sysop's F9, the time
# limit and the ending.
rule(ROOM dropfiles "dropfiles/.*|door/(session|reading|text|startup)\\.h|${SEAM}" "${STD_PORTABLE}")
rule(ROOM serial    "serial/.*|door/session\\.h|door/wait\\.h|${SEAM}" "${STD_PORTABLE}")
rule(ROOM console   "console/.*|${SEAM}"                              "${STD_PORTABLE}")

# The seam's headers stand alone, but for the platform's half of the port
# services, ports_platform.h, which every platform gives in its seam/ room,
# on the include path of its own build of the door layer: the door layer
# sees those rooms, so they are portable and see only the seam.
rule(ROOM platform  "${SEAM}|ports_platform\\.h"                       "${STD_PORTABLE}")
set(SEAM_ROOMS platform/linux/seam platform/sim/seam platform/win32/seam)
foreach(seam_room ${SEAM_ROOMS})
  rule(ROOM ${seam_room} "${SEAM}"                                     "${STD_PORTABLE}")
endforeach()
# The hardware model and the portable helpers see only the seam, and so do
# the DOS file services over each machine's own files (files), each over
# its own system's; what the real hosts share (real_hosts) sees the model
# and the helpers, and threads, but neither system's own headers; each
# platform sees the seam, the model, the helpers and the files, the real
# hosts (linux, win32) also real_hosts, never another platform. The
# simulated PC runs on both systems.
rule(ROOM platform/model      "platform/model/.*|${SEAM}"              "${STD_PORTABLE}")
rule(ROOM platform/common     "platform/common/.*|${SEAM}"             "${STD_PORTABLE}")
rule(ROOM platform/files      "platform/files/.*|${SEAM}"              "${STD_PORTABLE}")
rule(EXCEPTION platform/files/posix_files.cpp   "${NONE}"              "${POSIX}")
rule(EXCEPTION platform/files/dos_path.cpp      "${NONE}"              "${POSIX}")
rule(EXCEPTION platform/files/windows_files.cpp "${NONE}"              "${WINDOWS}")
# stat(), which both systems give
rule(EXCEPTION platform/files/path_kind.cpp     "${NONE}"              "sys/stat\\.h")
rule(ROOM platform/real_hosts "platform/(real_hosts|model|common)/.*|${SEAM}" "${STD}")
rule(ROOM platform/sim        "platform/(sim|model|common|files)/.*|${SEAM}" "${STD}")
rule(ROOM platform/linux      "platform/(linux|real_hosts|model|common|files)/.*|${SEAM}" "${STD}|${POSIX}|${GLIBC}")
rule(ROOM platform/win32      "platform/(win32|real_hosts|model|common|files)/.*|${SEAM}" "${STD}|${WINDOWS}")

# The tools run the door layer on the simulated PC.
rule(ROOM tools "${DOOR_LAYER}|platform/sim/.*|${SEAM}"                "${STD}|${POSIX}")
# The benchmarks measure the door layer and the portable helpers on the
# Linux host, against libvterm; where one measures a host's own part, it
# is named here.
rule(ROOM bench "bench/.*|${DOOR_LAYER}|platform/common/.*|${SEAM}"   "${STD}|${C_STD}|${POSIX}|benchmark/benchmark\\.h|vterm\\.h")
rule(EXCEPTION bench/bench_serial.cpp "tests/support/com1_pty\\.h"    "${NONE}")
rule(EXCEPTION bench/bench_watch.cpp  "platform/(linux/watch|real_hosts/local)\\.h" "${NONE}")

foreach(seam_room ${SEAM_ROOMS})
  if(NOT EXISTS ${ROOT}/${seam_room}/ports_platform.h)
    message(FATAL_ERROR "${seam_room}/ports_platform.h is missing: every platform gives its half of the port services")
  endif()
endforeach()

# platform/'s own files are the seam's; each folder under it is a room of
# its own, named above.
set(FLAT_ROOMS platform)

# The longest of PATHS that is FILE or holds it, in OUT (empty if none).
function(longest_holder file paths out)
  set(best "")
  foreach(p ${paths})
    string(LENGTH "${p}" n)
    string(LENGTH "${best}" b)
    if(p IN_LIST FLAT_ROOMS)
      set(holds "^${p}/[^/]+$")
    else()
      set(holds "^${p}/")
    endif()
    if((file STREQUAL p OR file MATCHES "${holds}") AND n GREATER b)
      set(best ${p})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(globs "")
foreach(tree ${CHECKED_TREES})
  foreach(g ${SOURCE_GLOBS})
    list(APPEND globs ${ROOT}/${tree}/${g})
  endforeach()
endforeach()
file(GLOB_RECURSE files RELATIVE ${ROOT} ${globs})
if(NOT files)
  message(FATAL_ERROR "No sources under ${ROOT}: nothing to check")
endif()
set(PROJECT_PATH "^(app|door|dropfiles|serial|console|platform|tools|bench|tests)/")
foreach(f ${files})
  longest_holder(${f} "${ROOMS}" room)
  if(NOT room)
    message(FATAL_ERROR "${f}: no room of cmake/layer_check.cmake holds it, so nothing says what it may include")
  endif()
  string(MAKE_C_IDENTIFIER "${room}" key)
  set(includes "${ROOM_INCLUDES_${key}}")
  set(system "${ROOM_SYSTEM_${key}}")
  longest_holder(${f} "${EXCEPTIONS}" exception)
  if(exception)
    string(MAKE_C_IDENTIFIER "${exception}" key)
    string(APPEND includes "|${EXCEPTION_INCLUDES_${key}}")
    string(APPEND system "|${EXCEPTION_SYSTEM_${key}}")
  endif()
  file(STRINGS ${ROOT}/${f} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(target ${CMAKE_MATCH_1})
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      set(target ${CMAKE_MATCH_1})
      # A project header between < and > is still an arrow of the tree.
      if(NOT target MATCHES "${PROJECT_PATH}")
        if(NOT target MATCHES "^(${system})$")
          message(FATAL_ERROR "${f}: ${room}/ may not include the system header <${target}>")
        endif()
        continue()
      endif()
    else()
      message(FATAL_ERROR "${f}: an include the check cannot read: ${line}")
    endif()
    if(NOT target MATCHES "^(${includes})$")
      message(FATAL_ERROR "${f}: ${room}/ may not include ${target}")
    endif()
  endforeach()
endforeach()

cmake_minimum_required(VERSION 3.25)
# The arrows allowed between the rooms of the tree, and the headers of the
# host system that the door layer never sees. A new arrow fails the build.
#
# Included by the build, this file adds the target that runs it as a
# script at every build: cmake -DROOT=SOURCE-DIR -P cmake/layer_check.cmake.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  add_custom_target(layer_check ALL
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Checking the arrows between the rooms of the tree")
  return()
endif()

# Each room lists the project headers its files may include, as regular
# expressions over the include path. "seam" is platform/'s own headers.
set(SEAM "platform/[a-z_0-9]+\\.h")
set(DOOR_LAYER "app|door|dropfiles|serial|console")

set(ALLOW_app       "app/.*|door/.*|console/.*|serial/.*|dropfiles/.*|${SEAM}")
set(ALLOW_door      "door/.*|console/.*|serial/.*|dropfiles/.*|${SEAM}")
# The upward calls of the door layer's own design: the drop-file readers
# fill the session record with the configuration reader's lines, helpers,
# command-line options and failure, the driver reads the IRQ from the
# record, the emulator's screen repair draws the status line, and the
# driver's output waits let the session act on the sysop's F9, the time
# limit and the ending.
set(ALLOW_dropfiles "dropfiles/.*|door/(session|reading|text|startup)\\.h|${SEAM}")
set(ALLOW_serial    "serial/.*|door/session\\.h|door/wait\\.h|${SEAM}")
set(ALLOW_console   "console/.*|${SEAM}")
# The seam's headers stand alone, but for the platform's half of the port
# services, ports_platform.h, which every platform gives in its seam/ room,
# on the include path of its own build of the door layer: the door layer
# sees those rooms, so they are portable and see only the seam. The
# hardware model and the portable helpers see only the seam, and so do the
# DOS file services over each machine's own files (files); what the real
# hosts share (real_hosts) sees the model and the helpers; each platform
# sees the seam, the model, the helpers and the files, the real hosts
# (linux, win32) also real_hosts, never another platform.
set(ALLOW_platform        "${SEAM}|ports_platform\\.h")
set(SEAM_ROOMS platform/linux/seam platform/sim/seam platform/win32/seam)
foreach(room ${SEAM_ROOMS})
  string(REPLACE "/" "_" key ${room})
  set(ALLOW_${key} "${SEAM}")
  if(NOT EXISTS ${ROOT}/${room}/ports_platform.h)
    message(FATAL_ERROR "${room}/ports_platform.h is missing: every platform gives its half of the port services")
  endif()
endforeach()
set(ALLOW_platform_model  "platform/model/.*|${SEAM}")
set(ALLOW_platform_common "platform/common/.*|${SEAM}")
set(ALLOW_platform_files  "platform/files/.*|${SEAM}")
set(ALLOW_platform_real_hosts "platform/real_hosts/.*|platform/model/.*|platform/common/.*|${SEAM}")
set(ALLOW_platform_linux  "platform/linux/.*|platform/real_hosts/.*|platform/model/.*|platform/common/.*|platform/files/.*|${SEAM}")
set(ALLOW_platform_sim    "platform/sim/.*|platform/model/.*|platform/common/.*|platform/files/.*|${SEAM}")
set(ALLOW_platform_win32  "platform/win32/.*|platform/real_hosts/.*|platform/model/.*|platform/common/.*|platform/files/.*|${SEAM}")

# The headers of either system; the portable rooms also go without threads,
# and what the real hosts share has them but neither system's own headers.
set(OS_HEADERS "termios\\.h|ncurses|curses\\.h|unistd\\.h|sys/|fcntl\\.h|poll\\.h|pthread|dirent\\.h|signal\\.h|csignal|windows\\.h|winsock|<io\\.h>")
set(SYSTEM_HEADERS "${OS_HEADERS}|<thread>|<mutex>")
set(PORTABLE_ROOMS app door dropfiles serial console platform/model platform/common ${SEAM_ROOMS})

foreach(room app door dropfiles serial console platform platform/model platform/common platform/files platform/real_hosts
             platform/linux platform/sim platform/win32 ${SEAM_ROOMS})
  string(REPLACE "/" "_" key ${room})
  file(GLOB files ${ROOT}/${room}/*.cpp ${ROOT}/${room}/*.h)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      if(line MATCHES "\"([^\"]+)\"")
        set(target ${CMAKE_MATCH_1})
        if(NOT target MATCHES "^(${ALLOW_${key}})$")
          message(FATAL_ERROR "${f}: ${room}/ may not include ${target}")
        endif()
      elseif(room IN_LIST PORTABLE_ROOMS AND line MATCHES "${SYSTEM_HEADERS}")
        message(FATAL_ERROR "${f}: ${room}/ must not include a header of the host system: ${line}")
      elseif(room STREQUAL "platform/real_hosts" AND line MATCHES "${OS_HEADERS}")
        message(FATAL_ERROR "${f}: ${room}/ is shared by Linux and Windows and must not include either's headers: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

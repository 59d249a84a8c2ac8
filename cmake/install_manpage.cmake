# Run by make install and cpack: the manual page names the directories of
# this installation (its source says /usr/share), compressed as Debian
# keeps manual pages (-n: reproducibly, no time stamp).
#   KELVANE_SOURCE, KELVANE_BINARY, KELVANE_DATADIR, KELVANE_MANDIR: set by the caller
set(datadir "${CMAKE_INSTALL_PREFIX}/${KELVANE_DATADIR}")
if(IS_ABSOLUTE "${KELVANE_DATADIR}")
  set(datadir "${KELVANE_DATADIR}")
endif()
file(READ "${KELVANE_SOURCE}/docs/kelvane.1" page)
string(REPLACE "/usr/share/" "${datadir}/" page "${page}")
# A directory of this install's own: a package and a make install may run at once.
string(RANDOM LENGTH 12 run)
set(dir "${KELVANE_BINARY}/installing-${run}")
file(WRITE "${dir}/kelvane.1" "${page}")
execute_process(COMMAND gzip -9n -f "${dir}/kelvane.1" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip of the manual page failed")
endif()
file(INSTALL "${dir}/kelvane.1.gz" DESTINATION "${CMAKE_INSTALL_PREFIX}/${KELVANE_MANDIR}/man1")
file(REMOVE_RECURSE "${dir}")

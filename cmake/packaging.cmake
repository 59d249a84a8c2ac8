# What is installed (make install), and the Debian package made of it
# (make package).

# Installed: the door, its samples and screen files, its manual page, and
# the README with the documents it links (docs/ beside it, as in the tree).
include(GNUInstallDirs)
install(TARGETS kelvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvane)
install(CODE "set(KELVANE_SOURCE \"${CMAKE_SOURCE_DIR}\")
  set(KELVANE_BINARY \"${CMAKE_BINARY_DIR}\")
  set(KELVANE_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  set(KELVANE_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/install_manpage.cmake\")")
add_custom_command(OUTPUT changelog.gz
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/docs/changelog > changelog.gz
  DEPENDS docs/changelog)
add_custom_target(manpage ALL DEPENDS changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
install(FILES README.md SECURITY.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${KELVANE_LINKED_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# The package alone sets the system up (make install does not touch /etc):
# the recipes' configuration files, the settings file (every setting
# commented out) and the guest's DOOR32.SYS, the telnet
# socket and its service (not enabled), the kelvane user, the run and log
# directories, the logs' rotation. Its maintainer scripts make the user and
# the directories.
set(system_files ${CMAKE_SOURCE_DIR}/scripts/package)
install(FILES ${system_files}/etc/door.cfg ${system_files}/etc/door32.cfg ${system_files}/etc/wwiv.cfg
  ${system_files}/etc/guest.cfg ${system_files}/etc/kelvane.conf DESTINATION /etc/kelvane COMPONENT system EXCLUDE_FROM_ALL)
install(FILES ${system_files}/etc/guest/DOOR32.SYS DESTINATION /etc/kelvane/guest COMPONENT system EXCLUDE_FROM_ALL)
install(FILES ${system_files}/kelvane.logrotate DESTINATION /etc/logrotate.d RENAME kelvane
  COMPONENT system EXCLUDE_FROM_ALL)
install(FILES ${system_files}/kelvane.socket ${system_files}/kelvane@.service
  DESTINATION lib/systemd/system COMPONENT system EXCLUDE_FROM_ALL)
install(FILES ${system_files}/kelvane.sysusers DESTINATION lib/sysusers.d RENAME kelvane.conf
  COMPONENT system EXCLUDE_FROM_ALL)
install(FILES ${system_files}/kelvane.tmpfiles DESTINATION lib/tmpfiles.d RENAME kelvane.conf
  COMPONENT system EXCLUDE_FROM_ALL)
# Every file under /etc is the sysop's to edit: dpkg keeps the edits.
file(WRITE ${CMAKE_BINARY_DIR}/conffiles
  "/etc/kelvane/door.cfg\n/etc/kelvane/door32.cfg\n/etc/kelvane/wwiv.cfg\n/etc/kelvane/guest.cfg\n/etc/kelvane/kelvane.conf\n"
  "/etc/kelvane/guest/DOOR32.SYS\n/etc/logrotate.d/kelvane\n")

# make package: a Debian package whose dependencies come from the libraries
# the binary links (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_CONTACT "The Kelvane developers <kelvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BBS door: a tutorial on the LHA archiver")
set(CPACK_PACKAGE_DESCRIPTION "Kelvane is a BBS door for a caller on a serial line, a
pseudo-terminal, its standard input and output or a socket, with its own
UART driver, the drop files of eight BBS families, a local ANSI screen and
a sysop's status bar with hot keys. The package makes a kelvane user and
brings a telnet service for guests (kelvane.socket, not enabled).")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries of a shared build come from dpkg-shlibdeps; a static door
# needs only the terminal descriptions that ncurses reads at run time.
# The maintainer scripts make the kelvane user with adduser where
# systemd-sysusers is not there.
if(KELVANE_STATIC AND NOT KELVANE_SANITIZE)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "ncurses-base, adduser")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# One package of both components: the door's files and the system's.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified system)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/conffiles
  ${system_files}/postinst ${system_files}/prerm ${system_files}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

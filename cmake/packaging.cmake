# What is installed (make install), and the Debian package made of it
# (make package).

# Installed: the door, its samples and screen files, its manual page.
include(GNUInstallDirs)
install(TARGETS kelvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvane)
# Debian keeps manual pages compressed, and reproducibly so (-n: no time stamp).
add_custom_command(OUTPUT kelvane.1.gz
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/docs/kelvane.1 > kelvane.1.gz
  DEPENDS docs/kelvane.1)
add_custom_command(OUTPUT changelog.gz
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/docs/changelog > changelog.gz
  DEPENDS docs/changelog)
add_custom_target(manpage ALL DEPENDS kelvane.1.gz changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/kelvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
install(FILES README.md docs/bbs-setups.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# make package: a Debian package whose dependencies come from the libraries
# the binary links (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_CONTACT "The Kelvane developers <kelvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BBS door: a tutorial on the LHA archiver")
set(CPACK_PACKAGE_DESCRIPTION "Kelvane is a BBS door for a caller on a serial line or a
pseudo-terminal, with its own UART driver, the drop files of seven BBS
families, a local ANSI screen and a sysop's status bar with hot keys.")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries of a shared build come from dpkg-shlibdeps; a static door
# needs only the terminal descriptions that ncurses reads at run time.
if(KELVANE_STATIC AND NOT KELVANE_SANITIZE)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "ncurses-base")
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)

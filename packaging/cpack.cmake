# The Debian package (cpack -G DEB), read in the packaging's function once
# every program is known; data_depends names what the programs need beyond
# their libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pardesk)
set(CPACK_PACKAGE_VENDOR "the PARDESK developers")
set(CPACK_PACKAGE_CONTACT ${PARDESK_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-service golf handicap kiosk for a club's clubhouse PC")
set(CPACK_PACKAGE_DESCRIPTION "Golfers register with a password, enter the adjusted score of every game\n\
with the course rating and see their handicap at once; the course manager\n\
keeps the records, corrects scores, purges and prints from a hidden menu.\n\
The package runs the kiosk on the PC's first console when it starts\n\
(pardesk-kiosk.service) and can back up the club folder daily.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# useradd for the kiosk's user; the libraries are found from the programs.
list(PREPEND data_depends passwd)
list(JOIN data_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "systemd")
# The window's font comes from console-data, which recommends console-common:
# a second keymap mechanism beside the PC's own (console-setup), whose
# install asks a question that has no default. The kiosk needs none of it
# and installs without a question.
if(TARGET parscreen)
  set(CPACK_DEBIAN_PACKAGE_CONFLICTS "console-common")
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_BINARY_DIR}/packaging/debian/postinst
  ${CMAKE_BINARY_DIR}/packaging/debian/prerm
  ${CMAKE_BINARY_DIR}/packaging/debian/postrm
  ${CMAKE_BINARY_DIR}/packaging/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)

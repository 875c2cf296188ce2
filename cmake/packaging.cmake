# What `cmake --install` puts where, and the packages CPack makes of it.
#
#   Windows: pixnab.exe and README.txt (CR LF, with the help screen and the
#     examples as the program prints them) at the top of the folder; CPack's
#     ZIP generator archives that folder as pixnab-<version>-win64.zip.
#   Linux: bin/pixnab, share/man/man1/pixnab.1 and the copyright file;
#     CPack's DEB generator makes pixnab_<version>-1_<arch>.deb of them, its
#     Depends generated from the libraries pixnab links.
#
# Included last, so that it sees every target.

include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME pixnab)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "pixnab developers <pixnab@users.noreply.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "screenshots of the desktop or of a window chosen by ID or title")
set(CPACK_PACKAGE_DESCRIPTION
    "pixnab takes screenshots from the command line: the whole desktop, a window
chosen by its ID or by part of its title, or a rectangle of either, written as
a BMP or JPEG file, once or every n seconds into numbered files. It also lists
the windows with their IDs, brings a window to the front and reports its
position and size.")
if(WIN32)
    file(READ ${PIXNAB_GOLDEN_DIR}/help.txt PIXNAB_HELP)
  file(READ ${PIXNAB_GOLDEN_DIR}/examples.txt PIXNAB_EXAMPLES)
  # The pause between the two pages is the console's; the file has none.
  string(REPLACE "<Enter>...\n" "\n" PIXNAB_EXAMPLES "${PIXNAB_EXAMPLES}")
  # Every line ends in CR LF, those of the texts put in as well.
  file(READ ${PROJECT_SOURCE_DIR}/docs/windows/README.txt.in readme)
  string(CONFIGURE "${readme}" readme @ONLY)
  string(REPLACE "\n" "\r\n" readme "${readme}")
  file(WRITE ${CMAKE_BINARY_DIR}/README.txt "${readme}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/docs/windows/README.txt.in
               ${PROJECT_SOURCE_DIR}/tests/golden/help.txt
               ${PROJECT_SOURCE_DIR}/tests/golden/examples.txt)

  install(TARGETS pixnab RUNTIME DESTINATION .)
  install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME pixnab-${PROJECT_VERSION}-win64)
else()
  if(TARGET pixnab)
    install(TARGETS pixnab RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  install(FILES ${PIXNAB_MAN_PAGE}
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/debian/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)

# What `cmake --install` puts where, and the packages CPack makes of it.
#
#   Windows: pixnab.exe, README.txt (with the help screen and the examples as
#     the program prints them), LICENSE.txt and THIRD-PARTY.txt, all CR LF, at
#     the top of the folder; CPack's ZIP generator archives that folder as
#     pixnab-<version>-win64.zip.
#   Linux, the distribution build (PIXNAB_PORTABLE off): bin/pixnab,
#     share/man/man1/pixnab.1.gz and the machine-readable copyright file;
#     CPack's DEB generator makes pixnab_<version>-1_<arch>.deb of them, its
#     Depends generated from the shared libraries pixnab links (and Xlib
#     and libpng, which it loads at run time), and a
#     -dbgsym package with the debugging symbols that it strips off.
#   Linux, the portable build (PIXNAB_PORTABLE on): bin/pixnab,
#     share/man/man1/pixnab.1, share/doc/pixnab/LICENSE and THIRD-PARTY.md;
#     CPack's TGZ generator makes pixnab-<version>-linux-x86_64.tar.gz.
#
# Included last, so that it sees every target. Everything generated here is
# made from the tree alone, so that two builds of one commit give the same
# packages.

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
set(CPACK_PIXNAB_SOURCE_DATE_EPOCH ${PIXNAB_SOURCE_DATE_EPOCH})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_times.cmake)
set(PIXNAB_PACKAGE_DIR ${PROJECT_BINARY_DIR}/package)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/docs/THIRD-PARTY.md)

# A text file of the tree with CR LF line ends, as Notepad wants them.
function(pixnab_crlf_copy source target)
  file(READ ${source} text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${target} "${text}")
endfunction()

if(WIN32)
  file(READ ${PIXNAB_GOLDEN_DIR}/help.txt PIXNAB_HELP)
  file(READ ${PIXNAB_GOLDEN_DIR}/examples.txt PIXNAB_EXAMPLES)
  # The pause between the two pages is the console's; the file has none.
  string(REPLACE "<Enter>...\n" "\n" PIXNAB_EXAMPLES "${PIXNAB_EXAMPLES}")
  configure_file(${PROJECT_SOURCE_DIR}/docs/windows/README.txt.in
                 ${PIXNAB_PACKAGE_DIR}/README.txt.lf @ONLY)
  pixnab_crlf_copy(${PIXNAB_PACKAGE_DIR}/README.txt.lf ${PIXNAB_PACKAGE_DIR}/README.txt)
  pixnab_crlf_copy(${PROJECT_SOURCE_DIR}/LICENSE ${PIXNAB_PACKAGE_DIR}/LICENSE.txt)
  pixnab_crlf_copy(${PROJECT_SOURCE_DIR}/docs/THIRD-PARTY.md ${PIXNAB_PACKAGE_DIR}/THIRD-PARTY.txt)

  install(TARGETS pixnab RUNTIME DESTINATION .)
  install(FILES ${PIXNAB_PACKAGE_DIR}/README.txt ${PIXNAB_PACKAGE_DIR}/LICENSE.txt
                ${PIXNAB_PACKAGE_DIR}/THIRD-PARTY.txt DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME pixnab-${PROJECT_VERSION}-win64)
elseif(PIXNAB_PORTABLE)
  if(TARGET pixnab)
    install(TARGETS pixnab RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  install(FILES ${PIXNAB_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/docs/THIRD-PARTY.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR TGZ)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PACKAGE_FILE_NAME pixnab-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
else()
  # The licence in the machine-readable copyright format: one space before
  # each line, " ." for an empty one, from the permission notice on.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
  string(FIND "${license}" "Permission is hereby granted" start)
  string(SUBSTRING "${license}" ${start} -1 license)
  string(STRIP "${license}" license)
  string(REPLACE "\n\n" "\n.\n" license "${license}")
  string(REPLACE "\n" "\n " PIXNAB_LICENSE_DEP5 " ${license}")
  configure_file(${PROJECT_SOURCE_DIR}/docs/debian/copyright.in ${PIXNAB_PACKAGE_DIR}/copyright
                 @ONLY)
  # Man pages and changelogs go compressed; -n keeps name and time out of it.
  set(man_gz ${PIXNAB_PACKAGE_DIR}/pixnab.1.gz)
  add_custom_command(OUTPUT ${man_gz}
    COMMAND gzip -9nc ${PIXNAB_MAN_PAGE} > ${man_gz}
    DEPENDS ${PIXNAB_MAN_PAGE} VERBATIM)
  # The package's changelog: one entry, of this version, dated by the
  # commit (string(TIMESTAMP) honours SOURCE_DATE_EPOCH).
  string(TIMESTAMP PIXNAB_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(${PROJECT_SOURCE_DIR}/docs/debian/changelog.in ${PIXNAB_PACKAGE_DIR}/changelog
                 @ONLY)
  set(changelog_gz ${PIXNAB_PACKAGE_DIR}/changelog.Debian.gz)
  add_custom_command(OUTPUT ${changelog_gz}
    COMMAND gzip -9nc ${PIXNAB_PACKAGE_DIR}/changelog > ${changelog_gz}
    DEPENDS ${PIXNAB_PACKAGE_DIR}/changelog VERBATIM)
  add_custom_target(pixnab_package_files ALL DEPENDS ${man_gz} ${changelog_gz})

  if(TARGET pixnab)
    install(TARGETS pixnab RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  install(FILES ${man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PIXNAB_PACKAGE_DIR}/copyright ${changelog_gz}
          DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  # The debugging information goes into pixnab-dbgsym_<version>_<arch>.ddeb;
  # CPack strips the binary itself as it splits it off.
  set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_fixes.cmake)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Loaded at run time (x11_text: the COMPOUND_TEXT titles; portal_picture:
  # the portal's PNG), so not among the libraries dpkg-shlibdeps sees.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libpng16-16")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)

# Run by CPack after it made the packages (CPACK_POST_BUILD_SCRIPTS). CPack
# writes the -dbgsym package's md5sums with the absolute paths of its staging
# folder; dpkg wants them relative to the root, and a build in another folder
# must give the same package. Its md5sums is rewritten so and the package
# rebuilt by dpkg-deb (which dates it by SOURCE_DATE_EPOCH).
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_PIXNAB_SOURCE_DATE_EPOCH})
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.ddeb$")
    continue()
  endif()
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb -R ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(READ ${tree}/DEBIAN/md5sums sums)
  string(REGEX REPLACE "  /[^\n]*-dbgsym/" "  " sums "${sums}")
  file(WRITE ${tree}/DEBIAN/md5sums "${sums}")
  # Debugging information is data, not a program.
  file(GLOB_RECURSE debug_files ${tree}/usr/lib/debug/*.debug)
  if(debug_files)
    file(CHMOD ${debug_files} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
  execute_process(COMMAND touch -h -d @${CPACK_PIXNAB_SOURCE_DATE_EPOCH} ${tree}/DEBIAN
                                   ${tree}/DEBIAN/md5sums COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build ${tree} ${package}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()

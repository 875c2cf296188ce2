# Run by CPack once it has staged the files, before it archives them
# (CPACK_PRE_BUILD_SCRIPTS): every file and folder gets the commit's time,
# so that the archive's entries do not carry the time of the build.
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_PIXNAB_SOURCE_DATE_EPOCH})
file(GLOB_RECURSE entries LIST_DIRECTORIES true ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*)
execute_process(COMMAND touch -h -d @${CPACK_PIXNAB_SOURCE_DATE_EPOCH}
                        ${CPACK_TEMPORARY_INSTALL_DIRECTORY} ${entries}
                COMMAND_ERROR_IS_FATAL ANY)

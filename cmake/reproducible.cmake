# Two builds of one commit, in different folders, give the same bytes:
#   - SOURCE_DATE_EPOCH is the commit's time (unless the caller set one), for
#     every time stamp the configuration and CPack write;
#   - the source and build folders are mapped to fixed names wherever the
#     compiler records a path (__FILE__, debugging information);
#   - MinGW's linker leaves the PE header's time stamp out (zero).

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(PIXNAB_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  find_package(Git QUIET)
  set(PIXNAB_SOURCE_DATE_EPOCH "")
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE PIXNAB_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
  endif()
  # An unpacked source tarball: the time of its top CMakeLists.txt.
  if(NOT PIXNAB_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CMakeLists.txt PIXNAB_SOURCE_DATE_EPOCH "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${PIXNAB_SOURCE_DATE_EPOCH})
endif()

# The build folder last: the later map wins where both match (a build
# folder inside the tree).
set(PIXNAB_PREFIX_MAPS -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                       -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${PIXNAB_PREFIX_MAPS}>")
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()

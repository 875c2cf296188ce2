# The version is stated once, in project(VERSION). Everything else takes it
# from there: the generated header pixnab_version.h (the banner, the tests,
# the Windows resource), the manifest, the man page's header, the golden
# texts the tests compare with, and the packages (CPACK_PACKAGE_VERSION).

foreach(part MAJOR MINOR PATCH)
  set(PIXNAB_VERSION_${part} ${PROJECT_VERSION_${part}})
  if("${PIXNAB_VERSION_${part}}" STREQUAL "")
    set(PIXNAB_VERSION_${part} 0)
  endif()
endforeach()

set(PIXNAB_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/cmake/pixnab_version.h.in
               ${PIXNAB_GENERATED_DIR}/pixnab_version.h @ONLY)
include_directories(${PIXNAB_GENERATED_DIR})
configure_file(${PROJECT_SOURCE_DIR}/src/platform/win32/pixnab.manifest.in
               ${PIXNAB_GENERATED_DIR}/pixnab.manifest @ONLY)

# The man page as it is installed.
set(PIXNAB_MAN_PAGE ${PROJECT_BINARY_DIR}/pixnab.1)
configure_file(${PROJECT_SOURCE_DIR}/docs/man/pixnab.1 ${PIXNAB_MAN_PAGE} @ONLY)

# The golden texts with the version filled in, for every test that reads them.
set(PIXNAB_GOLDEN_DIR ${PROJECT_BINARY_DIR}/golden)
file(GLOB pixnab_golden RELATIVE ${PROJECT_SOURCE_DIR}/tests/golden CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/tests/golden/*.txt)
foreach(name IN LISTS pixnab_golden)
  configure_file(${PROJECT_SOURCE_DIR}/tests/golden/${name} ${PIXNAB_GOLDEN_DIR}/${name} @ONLY)
endforeach()

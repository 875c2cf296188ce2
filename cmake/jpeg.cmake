# The JPEG encoder, libjpeg-turbo's TurboJPEG API, as the target pixnab_jpeg.
#
#   Host (Linux): the system's libturbojpeg (Debian: libturbojpeg0-dev),
#     its static archive where there is one, so that the native pixnab
#     needs no libturbojpeg0 where it runs.
#   Windows, cross build: a static libturbojpeg.a that
#     scripts/build-libjpeg-turbo builds from Debian's source package into
#     <build>/libjpeg-turbo/install, once per build folder.
#   Windows, native build: libjpeg-turbo's own CMake package, as vcpkg
#     installs it (find_package(libjpeg-turbo CONFIG)).

set(PIXNAB_JPEG_ROOT ${CMAKE_BINARY_DIR}/libjpeg-turbo)
set(PIXNAB_JPEG_INSTALL ${PIXNAB_JPEG_ROOT}/install)

function(pixnab_jpeg_from_install)
  set(library ${PIXNAB_JPEG_INSTALL}/lib/libturbojpeg.a)
  add_library(pixnab_jpeg STATIC IMPORTED GLOBAL)
  set_target_properties(pixnab_jpeg PROPERTIES
    IMPORTED_LOCATION ${library}
    INTERFACE_INCLUDE_DIRECTORIES ${PIXNAB_JPEG_INSTALL}/include)
  message(STATUS "JPEG: ${library}")
endfunction()

function(pixnab_jpeg_cross_build)
  message(STATUS "JPEG: building libjpeg-turbo for Windows in ${PIXNAB_JPEG_ROOT}")
  execute_process(
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/build-libjpeg-turbo
            ${PIXNAB_JPEG_ROOT} ${CMAKE_TOOLCHAIN_FILE}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "scripts/build-libjpeg-turbo failed (${result})")
  endif()
endfunction()

function(pixnab_jpeg_from_package)
  find_package(libjpeg-turbo CONFIG REQUIRED)
  add_library(pixnab_jpeg INTERFACE IMPORTED GLOBAL)
  if(TARGET libjpeg-turbo::turbojpeg-static)
    target_link_libraries(pixnab_jpeg INTERFACE libjpeg-turbo::turbojpeg-static)
  else()
    target_link_libraries(pixnab_jpeg INTERFACE libjpeg-turbo::turbojpeg)
  endif()
  message(STATUS "JPEG: libjpeg-turbo ${libjpeg-turbo_VERSION} from ${libjpeg-turbo_DIR}")
endfunction()

function(pixnab_jpeg_from_host)
  find_path(TURBOJPEG_INCLUDE_DIR turbojpeg.h)
  find_library(TURBOJPEG_ARCHIVE libturbojpeg.a)
  if(TURBOJPEG_INCLUDE_DIR AND TURBOJPEG_ARCHIVE)
    add_library(pixnab_jpeg STATIC IMPORTED GLOBAL)
    set_target_properties(pixnab_jpeg PROPERTIES
      IMPORTED_LOCATION ${TURBOJPEG_ARCHIVE}
      INTERFACE_INCLUDE_DIRECTORIES ${TURBOJPEG_INCLUDE_DIR})
    message(STATUS "JPEG: ${TURBOJPEG_ARCHIVE}")
    return()
  endif()
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(TURBOJPEG QUIET IMPORTED_TARGET GLOBAL libturbojpeg)
  endif()
  add_library(pixnab_jpeg INTERFACE IMPORTED GLOBAL)
  if(TURBOJPEG_FOUND)
    target_link_libraries(pixnab_jpeg INTERFACE PkgConfig::TURBOJPEG)
    message(STATUS "JPEG: libturbojpeg ${TURBOJPEG_VERSION} (pkg-config)")
    return()
  endif()
  find_path(TURBOJPEG_INCLUDE_DIR turbojpeg.h)
  find_library(TURBOJPEG_LIBRARY turbojpeg)
  if(NOT TURBOJPEG_INCLUDE_DIR OR NOT TURBOJPEG_LIBRARY)
    message(FATAL_ERROR "libturbojpeg not found (Debian: apt-get install libturbojpeg0-dev)")
  endif()
  target_include_directories(pixnab_jpeg INTERFACE ${TURBOJPEG_INCLUDE_DIR})
  target_link_libraries(pixnab_jpeg INTERFACE ${TURBOJPEG_LIBRARY})
  message(STATUS "JPEG: ${TURBOJPEG_LIBRARY}")
endfunction()

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
  pixnab_jpeg_from_host()
elseif(EXISTS ${PIXNAB_JPEG_INSTALL}/lib/libturbojpeg.a)
  pixnab_jpeg_from_install()
elseif(CMAKE_CROSSCOMPILING)
  pixnab_jpeg_cross_build()
  pixnab_jpeg_from_install()
else()
  pixnab_jpeg_from_package()
endif()

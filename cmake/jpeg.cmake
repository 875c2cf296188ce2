# The JPEG encoder, libjpeg-turbo's TurboJPEG API, as the target pixnab_jpeg.
#
#   Host (Linux): the system's libturbojpeg (Debian: libturbojpeg0-dev),
#     shared, or with PIXNAB_PORTABLE its static archive, so that the
#     portable pixnab needs no libturbojpeg0 where it runs.
#   Windows, cross build: a static libturbojpeg.a cross-built
#     (ExternalProject) from Debian's source package, which
#     scripts/install-deps fetches into third_party/libjpeg-turbo.
#   Windows, native build: libjpeg-turbo's own CMake package, as vcpkg
#     installs it (find_package(libjpeg-turbo CONFIG)).

set(PIXNAB_JPEG_SOURCE_DIR ${PROJECT_SOURCE_DIR}/third_party/libjpeg-turbo CACHE PATH
    "libjpeg-turbo's source for the Windows cross build (scripts/fetch-libjpeg-turbo)")

# Built once per build folder, as part of the build, and installed into it.
function(pixnab_jpeg_cross_build)
  if(NOT EXISTS ${PIXNAB_JPEG_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "no libjpeg-turbo source in ${PIXNAB_JPEG_SOURCE_DIR}: "
                        "run scripts/install-deps (or scripts/fetch-libjpeg-turbo)")
  endif()
  include(ExternalProject)
  set(install ${CMAKE_BINARY_DIR}/libjpeg-turbo/install)
  set(library ${install}/lib/libturbojpeg.a)
  ExternalProject_Add(libjpeg_turbo
    SOURCE_DIR ${PIXNAB_JPEG_SOURCE_DIR}
    PREFIX ${CMAKE_BINARY_DIR}/libjpeg-turbo
    INSTALL_DIR ${install}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
               "-DCMAKE_C_FLAGS=-ffile-prefix-map=${PIXNAB_JPEG_SOURCE_DIR}=libjpeg-turbo -ffile-prefix-map=${CMAKE_BINARY_DIR}=build"
               -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
               -DCMAKE_ASM_NASM_COMPILER=nasm -DENABLE_SHARED=OFF -DENABLE_STATIC=ON
               -DWITH_TURBOJPEG=ON -DREQUIRE_SIMD=ON
    # The TurboJPEG archive and its header, and cjpeg.exe, the end-to-end
    # tests' JPEG oracle; none of the other tools.
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target turbojpeg-static cjpeg-static
    INSTALL_COMMAND ${CMAKE_COMMAND} -E copy <BINARY_DIR>/libturbojpeg.a ${install}/lib/
            COMMAND ${CMAKE_COMMAND} -E copy <SOURCE_DIR>/turbojpeg.h ${install}/include/
            COMMAND ${CMAKE_COMMAND} -E copy <BINARY_DIR>/cjpeg-static.exe ${install}/bin/cjpeg.exe
    BUILD_BYPRODUCTS ${library})
  # The imported target names the include folder before the build made it.
  file(MAKE_DIRECTORY ${install}/include ${install}/lib ${install}/bin)
  add_library(pixnab_jpeg STATIC IMPORTED GLOBAL)
  set_target_properties(pixnab_jpeg PROPERTIES
    IMPORTED_LOCATION ${library}
    INTERFACE_INCLUDE_DIRECTORIES ${install}/include)
  add_dependencies(pixnab_jpeg libjpeg_turbo)
  message(STATUS "JPEG: ${library}, cross-built from ${PIXNAB_JPEG_SOURCE_DIR}")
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
  if(PIXNAB_PORTABLE)
    find_path(TURBOJPEG_INCLUDE_DIR turbojpeg.h)
    find_library(TURBOJPEG_ARCHIVE libturbojpeg.a)
    if(NOT TURBOJPEG_INCLUDE_DIR OR NOT TURBOJPEG_ARCHIVE)
      message(FATAL_ERROR "PIXNAB_PORTABLE needs libturbojpeg.a (Debian: libturbojpeg0-dev)")
    endif()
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
elseif(CMAKE_CROSSCOMPILING)
  pixnab_jpeg_cross_build()
else()
  pixnab_jpeg_from_package()
endif()

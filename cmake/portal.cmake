# The screenshot portal in the Wayland backend (src/platform/wayland/portal_*):
# sd-bus's header from libsystemd-dev, with libsystemd.so.0 itself loaded at
# run time (a system without it still runs pixnab, without the portal), and
# the system's shared libpng for the picture the portal returns, also loaded
# at run time, with the first picture (only png.h is needed to build). The
# portable build leaves the portal out: Debian ships no static libsystemd,
# and libpng would be one more library that it links in or that a desktop
# must have. Without the header or libpng the portal is left out as well.
include(CheckIncludeFileCXX)
check_include_file_cxx(systemd/sd-bus.h PIXNAB_HAVE_SD_BUS_H)
pkg_check_modules(PNG IMPORTED_TARGET libpng)

if(PIXNAB_HAVE_SD_BUS_H AND PNG_FOUND AND NOT PIXNAB_PORTABLE)
  add_library(portal_picture STATIC ${wayland}/portal_picture.cpp)
  target_include_directories(portal_picture PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(portal_picture PRIVATE -fno-exceptions)
  target_include_directories(portal_picture PRIVATE ${PNG_INCLUDE_DIRS})
  target_link_libraries(portal_picture PUBLIC ${CMAKE_DL_LIBS} PRIVATE pixnab_warnings)
  target_sources(wayland_desktop PRIVATE ${wayland}/portal_request.cpp)
  target_link_libraries(wayland_desktop PRIVATE portal_picture ${CMAKE_DL_LIBS})
  set(PIXNAB_PORTAL ON)
else()
  target_sources(wayland_desktop PRIVATE ${wayland}/portal_none.cpp)
  message(STATUS "No screenshot portal in this build (portable, or no systemd/sd-bus.h or libpng)")
endif()

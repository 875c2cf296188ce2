# The native pixnab's desktop backends and the run-time choice between them
# (src/platform/native): X11 always, Wayland where libwayland-client is
# there. The Wayland protocol code is generated at build time with
# wayland-scanner from the XML the build machine has: xdg-output from
# wayland-protocols, the wlroots protocols from third_party/wlr-protocols
# (scripts/fetch-wlr-protocols), the ext protocols from wayland-protocols
# where it has them and otherwise from third_party/ext-protocols
# (scripts/fetch-ext-protocols: Debian's backports). A protocol without XML
# is left out of the build, and pixnab says on standard error what it then
# can't do.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND IMPORTED_TARGET wayland-client)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
find_program(WAYLAND_SCANNER wayland-scanner)
set(PIXNAB_WLR_PROTOCOLS_DIR ${PROJECT_SOURCE_DIR}/third_party/wlr-protocols
    CACHE PATH "Folder of the wlroots protocol XML")
set(PIXNAB_EXT_PROTOCOLS_DIR ${PROJECT_SOURCE_DIR}/third_party/ext-protocols
    CACHE PATH "Folder of the ext protocol XML that the installed wayland-protocols lacks")

# The XML of the ext protocol NAME (ext-foreign-toplevel-list) into VAR:
# the installed wayland-protocols' own, else the fetched one, else empty.
function(pixnab_ext_protocol var name)
  set(candidates ${PIXNAB_EXT_PROTOCOLS_DIR}/${name}-v1.xml)
  if(WAYLAND_PROTOCOLS_DIR)
    list(PREPEND candidates ${WAYLAND_PROTOCOLS_DIR}/staging/${name}/${name}-v1.xml)
  endif()
  set(${var} "" PARENT_SCOPE)
  foreach(xml IN LISTS candidates)
    if(EXISTS ${xml})
      set(${var} ${xml} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

set(native ${PROJECT_SOURCE_DIR}/src/platform/native)
set(wayland ${PROJECT_SOURCE_DIR}/src/platform/wayland)
add_library(native_backend STATIC ${native}/backend.cpp)
target_include_directories(native_backend PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_options(native_backend PRIVATE -fno-exceptions)
target_link_libraries(native_backend PUBLIC x11_desktop PRIVATE pixnab_warnings)

# The client header (or with SIDE "server", as the tests' own compositor
# needs, the server header) and code of one protocol, into the target's
# sources.
function(pixnab_wayland_protocol target xml)
  set(side client)
  if(ARGC GREATER 2)
    set(side ${ARGV2})
  endif()
  get_filename_component(name ${xml} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/wayland-${side}-protocols)
  add_custom_command(
    OUTPUT ${out}/${name}-${side}-protocol.h ${out}/${name}-protocol.c
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${WAYLAND_SCANNER} ${side}-header ${xml} ${out}/${name}-${side}-protocol.h
    COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${out}/${name}-protocol.c
    DEPENDS ${xml} VERBATIM)
  target_sources(${target} PRIVATE ${out}/${name}-${side}-protocol.h ${out}/${name}-protocol.c)
  target_include_directories(${target} PRIVATE ${out})
endfunction()

set(xdg_output ${WAYLAND_PROTOCOLS_DIR}/unstable/xdg-output/xdg-output-unstable-v1.xml)
if(WAYLAND_FOUND AND WAYLAND_SCANNER AND EXISTS ${xdg_output})
  add_library(wayland_desktop STATIC ${wayland}/sway_ipc.cpp ${wayland}/hyprland_ipc.cpp
                                     ${wayland}/unix_socket.cpp ${wayland}/window_source.cpp
                                     ${wayland}/wl_client.cpp ${wayland}/wl_gdi.cpp
                                     ${wayland}/wl_windows.cpp ${wayland}/wl_screen.cpp
                                     ${wayland}/portal_place.cpp)
  target_include_directories(wayland_desktop PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(wayland_desktop PRIVATE -fno-exceptions)
  target_link_libraries(wayland_desktop PUBLIC PkgConfig::WAYLAND PRIVATE pixnab_warnings)
  pixnab_wayland_protocol(wayland_desktop ${xdg_output})
  # Their notices go into the packages (tests/package/notices_test).
  set(PIXNAB_PROTOCOL_XML ${xdg_output})
  set(screencopy ${PIXNAB_WLR_PROTOCOLS_DIR}/wlr-screencopy-unstable-v1.xml)
  if(EXISTS ${screencopy})
    target_sources(wayland_desktop PRIVATE ${wayland}/wl_capture.cpp ${wayland}/wl_frame.cpp
                                           ${wayland}/wl_screencopy.cpp)
    pixnab_wayland_protocol(wayland_desktop ${screencopy})
    list(APPEND PIXNAB_PROTOCOL_XML ${screencopy})
    target_compile_definitions(wayland_desktop PRIVATE PIXNAB_HAVE_WLR_SCREENCOPY)
  else()
    target_sources(wayland_desktop PRIVATE ${wayland}/wl_capture_none.cpp)
    message(STATUS "No ${screencopy}: the native pixnab captures no Wayland screen")
  endif()
  set(foreign_toplevel ${PIXNAB_WLR_PROTOCOLS_DIR}/wlr-foreign-toplevel-management-unstable-v1.xml)
  if(EXISTS ${foreign_toplevel})
    target_sources(wayland_desktop PRIVATE ${wayland}/foreign_toplevel.cpp
                                           ${wayland}/toplevel_rules.cpp)
    pixnab_wayland_protocol(wayland_desktop ${foreign_toplevel})
    list(APPEND PIXNAB_PROTOCOL_XML ${foreign_toplevel})
    target_compile_definitions(wayland_desktop PRIVATE PIXNAB_HAVE_WLR_FOREIGN_TOPLEVEL)
  else()
    message(STATUS "No ${foreign_toplevel}: without sway's IPC the native pixnab lists no "
                   "Wayland windows")
  endif()
  # The ext protocols: a window source of ext-foreign-toplevel-list (list
  # only), and the capture of ext-image-capture-source with
  # ext-image-copy-capture, whose code refers to the other two's interfaces
  # and so is built only with both.
  pixnab_ext_protocol(ext_toplevel_list ext-foreign-toplevel-list)
  pixnab_ext_protocol(ext_capture_source ext-image-capture-source)
  pixnab_ext_protocol(ext_copy_capture ext-image-copy-capture)
  if(NOT ext_toplevel_list OR NOT ext_capture_source OR NOT ext_copy_capture)
    set(ext_capture_source "")
    set(ext_copy_capture "")
  endif()
  foreach(protocol ext_toplevel_list ext_capture_source ext_copy_capture)
    if(${protocol})
      pixnab_wayland_protocol(wayland_desktop ${${protocol}})
      list(APPEND PIXNAB_PROTOCOL_XML ${${protocol}})
    endif()
  endforeach()
  if(ext_toplevel_list)
    target_sources(wayland_desktop PRIVATE ${wayland}/toplevel_list.cpp ${wayland}/toplevel_rules.cpp)
    target_compile_definitions(wayland_desktop PRIVATE PIXNAB_HAVE_EXT_FOREIGN_TOPLEVEL_LIST)
  else()
    message(STATUS "No ext-foreign-toplevel-list-v1.xml in wayland-protocols or "
                   "${PIXNAB_EXT_PROTOCOLS_DIR}: the native pixnab lists no ext toplevels")
  endif()
  if(ext_copy_capture)
    target_compile_definitions(wayland_desktop PRIVATE PIXNAB_HAVE_EXT_IMAGE_CAPTURE_SOURCE
                                                       PIXNAB_HAVE_EXT_IMAGE_COPY_CAPTURE)
    # Captured through ext first, where the build captures at all.
    if(EXISTS ${screencopy})
      target_sources(wayland_desktop PRIVATE ${wayland}/wl_image_copy.cpp)
    endif()
  else()
    message(STATUS "No ext-image-capture-source-v1.xml and ext-image-copy-capture-v1.xml "
                   "in wayland-protocols or ${PIXNAB_EXT_PROTOCOLS_DIR}: the native pixnab "
                   "captures through no ext protocol")
  endif()
  include(${PROJECT_SOURCE_DIR}/cmake/portal.cmake)
  target_link_libraries(native_backend PUBLIC wayland_desktop)
  target_compile_definitions(native_backend PRIVATE PIXNAB_HAVE_WAYLAND)
  set(PIXNAB_WAYLAND_TESTS ON)
else()
  message(STATUS "No libwayland-client, wayland-scanner or xdg-output XML: "
                 "the native pixnab is built for X11 alone")
endif()

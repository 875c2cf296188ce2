# The native pixnab for Linux/X11: the program code on the X11 platform
# (src/platform/x11). It links XCB, its MIT-SHM, RandR and DAMAGE extensions and
# the EWMH and ICCCM helpers (Debian: libxcb1, libxcb-shm0, libxcb-randr0,
# libxcb-damage0, libxcb-ewmh2, libxcb-icccm4; the .deb's Depends follow from
# what it links, and name libx11-6 besides: Xlib, loaded at run time for the
# COMPOUND_TEXT titles alone), and the system's libturbojpeg
# and C++ runtime; the portable build (PIXNAB_PORTABLE) links those two
# statically, so that nothing beyond those libraries and the C library is
# needed to run it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-shm xcb-randr xcb-damage xcb-ewmh xcb-icccm)
# Xlib's header only: x11_text loads the library when a title needs it.
pkg_check_modules(XLIB REQUIRED x11)

set(x11 ${PROJECT_SOURCE_DIR}/src/platform/x11)
add_library(x11_desktop STATIC
  ${x11}/posix_console.cpp ${x11}/posix_file_names.cpp ${x11}/posix_system.cpp
  ${x11}/posix_windows_rules.cpp
  ${x11}/x11_backend.cpp ${x11}/x11_console.cpp ${x11}/x11_display.cpp ${x11}/x11_gdi.cpp
  ${x11}/x11_paint.cpp ${x11}/x11_pixels.cpp ${x11}/x11_properties.cpp ${x11}/x11_requests.cpp
  ${x11}/x11_shm.cpp
  ${x11}/x11_text.cpp ${x11}/x11_walk.cpp)
target_include_directories(x11_desktop PUBLIC ${PROJECT_SOURCE_DIR}/src)
# With debugging information, which CPack strips off into the -dbgsym package.
target_compile_options(x11_desktop PRIVATE -fno-exceptions -g)
target_include_directories(x11_desktop PRIVATE ${XLIB_INCLUDE_DIRS})
target_link_libraries(x11_desktop PUBLIC PkgConfig::XCB host_errors pixnab_text ${CMAKE_DL_LIBS}
                      PRIVATE pixnab_warnings)

include(${PROJECT_SOURCE_DIR}/cmake/wayland.cmake)

add_executable(pixnab ${PROJECT_SOURCE_DIR}/src/cli/main.cpp)
target_compile_options(pixnab PRIVATE -fno-exceptions -g)
# Hardened as Debian builds its packages: relocations read-only, bound at start
# (and the program code compiled with fortified calls and stack protection).
target_link_options(pixnab PRIVATE -Wl,-z,relro,-z,now)
target_link_libraries(pixnab PRIVATE pixnab_program native_backend pixnab_warnings)
# The C++ runtime linked in, as pixnab.exe has it: loading the shared
# libstdc++, libm and libgcc_s costs each run about 1.6 MiB and a few ms
# (docs/benchmarks.md). The sanitizer builds keep them shared, as their
# runtimes expect.
if(PIXNAB_PORTABLE AND NOT PIXNAB_SANITIZE AND NOT PIXNAB_FUZZ)
  target_link_options(pixnab PRIVATE -static-libstdc++ -static-libgcc)
endif()

add_subdirectory(${PROJECT_SOURCE_DIR}/tests/x11 ${PROJECT_BINARY_DIR}/tests/x11)
add_subdirectory(${PROJECT_SOURCE_DIR}/tests/x11/unit ${PROJECT_BINARY_DIR}/tests/x11/unit)
add_subdirectory(${PROJECT_SOURCE_DIR}/tests/x11/text ${PROJECT_BINARY_DIR}/tests/x11/text)
if(PIXNAB_WAYLAND_TESTS)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/wayland ${PROJECT_BINARY_DIR}/tests/wayland)
endif()

# libFuzzer over the title texts (its own Xvfb): fuzz/run runs it after
# fuzz_pixnab.
if(PIXNAB_FUZZ)
  add_executable(fuzz_title_text ${PROJECT_SOURCE_DIR}/fuzz/fuzz_title_text.cpp)
  target_link_libraries(fuzz_title_text PRIVATE x11_desktop test_support pixnab_warnings)
  target_link_options(fuzz_title_text PRIVATE -fsanitize=fuzzer)
endif()

// Proves at compile time that the host declarations, which the fake desktop
// implements, have the same signatures and constants as the real Windows.
#include <type_traits>

#include "../platform.h"

// MinGW's va_list carries an attribute that a template argument drops; the
// types still compare as they should (FormatMessageA's va_list*).
#pragma GCC diagnostic ignored "-Wignored-attributes"

#define PIXNAB_CHECK_CALL(ret, name, params)                          \
  static_assert(std::is_same<decltype(&::name), ret(WINAPI*) params>::value, \
                #name " differs from <windows.h>");
PIXNAB_WIN32_CALLS(PIXNAB_CHECK_CALL)
#undef PIXNAB_CHECK_CALL

#define PIXNAB_CHECK_CONSTANT(type, name, value)                                   \
  static_assert(static_cast<type>(name) == static_cast<type>(value), \
                #name " differs from <windows.h>");
PIXNAB_WIN32_CONSTANTS(PIXNAB_CHECK_CONSTANT)
#undef PIXNAB_CHECK_CONSTANT

static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER is 14 bytes");
static_assert(sizeof(BY_HANDLE_FILE_INFORMATION) == 52, "BY_HANDLE_FILE_INFORMATION is 52 bytes");
static_assert(sizeof(INPUT) == 8 + 4 * sizeof(void*), "INPUT has the layout the host declares");

// Proves at compile time that the host declarations, which the fake desktop
// implements, have the same signatures as the real Windows calls.
#include <type_traits>

#include "../platform.h"

#define PIXNAB_CHECK_CALL(ret, name, params)                          \
  static_assert(std::is_same<decltype(&::name), ret(WINAPI*) params>::value, \
                #name " differs from <windows.h>");
PIXNAB_WIN32_CALLS(PIXNAB_CHECK_CALL)
#undef PIXNAB_CHECK_CALL

static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER is 14 bytes");

// The platform layer: the only header through which program code reaches
// Windows. On Windows it is the toolchain's <windows.h>; on the host it is our
// own declarations of the subset pixnab uses, which the fake desktop
// (platform/fake) implements for the unit tests.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// rand_s, declared where the build defines _CRT_RAND_S.
#include <stdlib.h>
// Declarations only: dwmapi is loaded at run time (windows/dwm.cpp), and a
// direct call would show in the import list, which a test checks.
#include <dwmapi.h>
#else
#include "host/win32_host.h"
#endif

#include "win32_api.h"

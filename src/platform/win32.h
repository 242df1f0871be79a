// The Win32 surface the library and its hosts use. On Windows it is the real API; elsewhere it is
// the in-process substitute, which declares the same names with the same meaning.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include "platform/win32_substitute.h"
#endif

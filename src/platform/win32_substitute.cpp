#include "platform/win32_substitute.h"

LRESULT CallNextHookEx(HHOOK, int, WPARAM, LPARAM) { return 0; }

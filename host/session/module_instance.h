// The program's own module, which window classes are registered for.
#pragma once

#include "platform/win32.h"

namespace kavrel::host {

inline HINSTANCE ProgramInstance() {
#ifdef _WIN32
    return GetModuleHandleA(nullptr);
#else
    return nullptr;
#endif
}

} // namespace kavrel::host

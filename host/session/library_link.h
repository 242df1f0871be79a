// Where the hook procedure comes from. On Linux the library is linked in and loaded by calling
// its attach function; on Windows it is kavrel.dll, loaded next to the program.
#pragma once

#include <string>

#include "platform/win32.h"

namespace kavrel::host {

// Loads the library (process attach) and returns its WndProc; nullptr if it cannot be loaded.
HOOKPROC LoadKavrel();
// The module to name when installing the hook: the DLL on Windows, none when linked in.
HINSTANCE KavrelModule();
// Unloads it again (process detach); nothing if it is not loaded.
void UnloadKavrel();
// Turns the library's line shortcuts on or off (they are on unless turned off); false where the
// library is a DLL, whose switch the host cannot reach.
bool SetLineShortcuts(bool on);
// Why the last LoadKavrel gave nothing ("" when it loaded, and always when linked in).
std::string KavrelLoadProblem();

} // namespace kavrel::host

#include "session/library_link.h"

#include "format/format_state.h"
#include "hook/hook.h"

namespace kavrel::host {

namespace {
bool loaded = false;
}

HOOKPROC LoadKavrel() {
    if (!loaded) kavrel::OnProcessAttach();
    loaded = true;
    return &WndProc;
}

HINSTANCE KavrelModule() {
    return nullptr;
}

bool SetLineShortcuts(bool on) {
    kavrel::formatSwitches.LineShortcuts = on;
    return true;
}

std::string KavrelLoadProblem() {
    return {};
}

void UnloadKavrel() {
    if (loaded) kavrel::OnProcessDetach();
    // Cleared so a later load attaches again.
    loaded = false;
}

} // namespace kavrel::host

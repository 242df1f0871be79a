// Load and unload. Loading never fails and unloading sends nothing: whatever goes wrong here is
// swallowed, since the host must not see it.
#include "editor/editor_layer.h"
#include "editor/patterns.h"
#include "format/reformat.h"
#include "highlight/highlight.h"
#include "hook/hook.h"

namespace kavrel {

namespace {

// Every subsystem's state as it is before the first call: at load, and again at unload, so that a
// library loaded anew (or linked statically and attached again) starts from the same.
void ResetAllState() {
    ResetPatternState();
    ResetHookState();
    ResetEditorLayerState();
    ResetHighlightState();
    ResetFormatState();
}

} // namespace

void OnProcessAttach() {
    try {
        ResetAllState();
    } catch (...) {
    }
}

void OnProcessDetach() {
    try {
        ResetAllState();
    } catch (...) {
    }
}

} // namespace kavrel

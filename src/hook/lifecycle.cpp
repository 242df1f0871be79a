// Load and unload. Loading never fails and unloading sends nothing: whatever goes wrong here is
// swallowed, since the host must not see it.
#include "editor/editor_layer.h"
#include "editor/patterns.h"
#include "format/reformat.h"
#include "highlight/highlight.h"
#include "hook/hook.h"

namespace kavrel {

void OnProcessAttach() {
    try {
        ResetPatternState(); // an empty pattern table and a zero-filled CaptureVector
        ResetHookState();
        ResetEditorLayerState();
        ResetHighlightState();
        ResetFormatState();
    } catch (...) {
    }
}

void OnProcessDetach() {
    try {
        ReleaseAllPatterns();
        ReleaseFormatState();
        patterns.CaptureVector = std::vector<int>();
        patterns.lastError = Text();
        hook = HookState{};
        editorLayer = EditorLayerState{};
        highlight = HighlightState{};
    } catch (...) {
    }
}

} // namespace kavrel

// The host IDE's window that parents the editor. What it does with the editor's notifications is
// the IDE's own, and it all happens before any hook sees them: its Enter indentation, its styling
// of the text with the PureBasic highlighter and its case correction of keywords, its highlight
// of a repeated selection, and, for an IDE of the Scintilla 3.x generation, the record in that
// generation's layout.
#pragma once

#include <cstdint>

#include "platform/win32.h"
#include "session/ide_editor.h"

namespace kavrel::host {

enum class NotificationLayout {
    Pointer64, // Scintilla 4.1.6 and later (the IDE from 6.03): positions pointer-sized
    Position32 // Scintilla 3.x (the IDE up to 6.02): positions 32-bit
};

struct IdeWindowOptions {
    IndentMode indentMode = IndentMode::Block;
    bool styling = true; // answers SCN_STYLENEEDED with the highlighter's styles
    // Keywords rewritten in the IDE's spelling while styling and when the caret leaves a line
    // it changed; after styling, an empty undo action.
    bool caseCorrection = false;
    bool repeatHighlight = false; // the IDE's own highlight of a repeated selection
    NotificationLayout notifications = NotificationLayout::Pointer64;
};

// What the IDE keeps between notifications of its editor. Written and read by the window alone.
struct IdeEditorState {
    std::int64_t caretLine = -1; // the caret's line at the last update-UI
    bool lineChanged = false;    // the text changed since the caret came to that line
    bool correcting = false;     // the IDE's own case correction is under way
};

struct IdeWindow {
    IdeWindowOptions options;
    IdeEditorState state;
};

// `ide` must outlive the window.
HWND CreateIdeWindow(IdeWindow& ide);

} // namespace kavrel::host

// The host IDE's window that parents the editor. What it does with the editor's notifications is
// the IDE's own, and it all happens before any hook sees them: its Enter indentation, its styling
// of the text with the PureBasic highlighter, and, for an IDE of the Scintilla 3.x generation,
// the record in that generation's layout.
#pragma once

#include "platform/win32.h"

namespace kavrel::host {

enum class NotificationLayout {
    Pointer64, // Scintilla 4.1.6 and later (the IDE from 6.03): positions pointer-sized
    Position32 // Scintilla 3.x (the IDE up to 6.02): positions 32-bit
};

struct IdeWindowOptions {
    bool hostIndent = true;
    bool styling = true; // answers SCN_STYLENEEDED with the highlighter's styles
    NotificationLayout notifications = NotificationLayout::Pointer64;
};

// options must outlive the window.
HWND CreateIdeWindow(const IdeWindowOptions& options);

} // namespace kavrel::host

// The host IDE's window that parents the editor. Its one piece of editing behaviour is its own
// Enter indentation, which runs before any hook sees the notification.
#pragma once

#include "platform/win32.h"

namespace kavrel::host {

struct IdeWindowOptions {
    bool hostIndent = true;
};

// options must outlive the window.
HWND CreateIdeWindow(const IdeWindowOptions& options);

} // namespace kavrel::host

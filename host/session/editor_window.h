// The window the host's editor control lives in: every editor message sent to it goes to the
// model, and the model's notifications go to the parent as WM_NOTIFY, as Scintilla sends them.
#pragma once

#include "model/editor_model.h"
#include "platform/win32.h"

namespace kavrel::host {

// A child of parent with the given control id, answering through model, which must outlive it.
HWND CreateEditorWindow(HWND parent, UINT_PTR id, EditorModel& model);

} // namespace kavrel::host

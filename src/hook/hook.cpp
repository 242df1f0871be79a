#include "hook/hook.h"

#include "editor/editor_layer.h"
#include "editor/scintilla.h"
#include "format/flags.h"
#include "format/reformat.h"
#include "highlight/highlight.h"
#include "hook/notification_record.h"

namespace kavrel {

HookState hook;

void ResetHookState() {
    hook = HookState{};
}

namespace {

using contract::ServedEditorProperty;
using contract::ToolWindowProperty;

// Insertions the user's edit performed, which includes the library's own edits; undo and redo
// carry other flags.
constexpr int UserInsertion = sci::SC_MOD_INSERTTEXT | sci::SC_PERFORMED_USER;

// Counts one of the library's own calls as open for as long as it runs, on every way out.
class OpenCall {
public:
    OpenCall() { ++hook.OpenCalls; }
    ~OpenCall() { --hook.OpenCalls; }
    OpenCall(const OpenCall&) = delete;
    OpenCall& operator=(const OpenCall&) = delete;
};

// The control asks for styling from inside its paint, and the host's styling there comes back as
// changes that touch no text (styles, fold levels, line states). Restyling the editor then frees
// drawing resources that the paint goes on to use (Scintilla 5 crashes on them), so the
// configuration waits for the next notification: SCN_PAINTED ends every paint.
bool MayComeFromInsidePaint(std::int64_t code, const void* notification) {
    constexpr int textChange = sci::SC_MOD_INSERTTEXT | sci::SC_MOD_DELETETEXT |
                               sci::SC_MOD_BEFOREINSERT | sci::SC_MOD_BEFOREDELETE |
                               sci::SC_MOD_INSERTCHECK;
    if (code == sci::SCN_STYLENEEDED) return true;
    return code == sci::SCN_MODIFIED && notification != nullptr &&
           (ReadNotificationFields(code, notification).modificationType & textChange) == 0;
}

// What a served editor's notification does beyond the configuration refresh.
void DispatchNotification(std::int64_t code, const void* notification) {
    switch (code) {
        case sci::SCN_UPDATEUI: HighlightSelection(); break;
        case sci::SCN_CHARADDED: OnCharAdded(ReadNotificationFields(code, notification).ch); break;
        case sci::SCN_MODIFIED: {
            const NotificationFields n = ReadNotificationFields(code, notification);
            if ((n.modificationType & UserInsertion) == UserInsertion) {
                hook.InsertPos = n.position;
                hook.InsertLines = n.linesAdded;
            }
            break;
        }
        default: break;
    }
}

// A notification of the bound editor to the bound parent while one of the library's own calls is
// open comes from the library's own edits. The editor's mark, the tool's window and both stamps
// are what that call found a moment ago, and the refresh it ran left nothing to do, so none of
// them is looked up again: only what the notification itself reports is taken.
bool IsOwnEditEcho(const NMHDR& header, HWND parent) {
    const EditorBinding& binding = hook.Binding;
    return hook.OpenCalls > 0 && binding.EditorWindow != nullptr &&
           header.hwndFrom == binding.EditorWindow && parent == binding.ParentWindow;
}

void HandleMessage(const CWPRETSTRUCT& message) {
    const auto number = static_cast<std::int32_t>(message.message);
    EditorBinding& binding = hook.Binding;

    if (number == static_cast<std::int32_t>(WM_NOTIFY) && message.lParam != 0) {
        const auto* header = reinterpret_cast<const NMHDR*>(message.lParam);
        if (IsOwnEditEcho(*header, message.hwnd)) {
            const OpenCall call;
            DispatchNotification(static_cast<std::int32_t>(header->code), header);
        } else if (GetPropA(header->hwndFrom, ServedEditorProperty) != nullptr) {
            binding.EditorWindow = header->hwndFrom;
            BindDirectAccess(binding.EditorWindow);
            binding.ToolWindow = static_cast<HWND>(GetPropA(message.hwnd, ToolWindowProperty));
            binding.ParentWindow = message.hwnd;
            const OpenCall call;
            OnEditorNotify(static_cast<std::int32_t>(header->code), header);
        }
    }
    if (message.hwnd == binding.EditorWindow && binding.EditorWindow != nullptr &&
        number == static_cast<std::int32_t>(sci::SCI_PASTE)) {
        const OpenCall call;
        OnPasteDone();
    }
    if (number == static_cast<std::int32_t>(WM_DESTROY)) ForgetDirectAccess(message.hwnd);
    if (message.hwnd == binding.ParentWindow && binding.ParentWindow != nullptr &&
        number == static_cast<std::int32_t>(WM_DESTROY) && IsWindow(binding.ToolWindow))
        PostMessageA(binding.ToolWindow, WM_CLOSE, 0, 0);
}

} // namespace

std::intptr_t OnEditorNotify(std::int64_t code, const void* notification) {
    if (!MayComeFromInsidePaint(code, notification)) RefreshSharedConfig();
    if (notification != nullptr) DispatchNotification(code, notification);
    return 0;
}

std::intptr_t OnPasteDone() {
    // A paste within one line, or ending in its only line break, is left alone.
    if (hook.InsertLines > 1) {
        SelectRange(PasteSelectFlags);
        ReformatLines(PasteReformatFlags);
    }
    return 0;
}

} // namespace kavrel

LRESULT CALLBACK WndProc(int code, WPARAM wParam, LPARAM lParam) {
    // Whatever the library does, the host's message goes on down the hook chain.
    if (code == HC_ACTION && lParam != 0) {
        try {
            kavrel::HandleMessage(*reinterpret_cast<const CWPRETSTRUCT*>(lParam));
        } catch (...) {
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

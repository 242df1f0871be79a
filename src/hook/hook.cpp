#include "hook/hook.h"

#include "editor/editor_layer.h"
#include "editor/scintilla.h"
#include "format/flags.h"
#include "format/reformat.h"
#include "format/regions.h"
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
            // Whoever made it (the user, the library, undo or redo), the regions follow it.
            if (n.modificationType & (sci::SC_MOD_INSERTTEXT | sci::SC_MOD_DELETETEXT))
                NoteTextModified(n.modificationType, n.position, n.length, n.linesAdded);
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

// Whether the library does anything with a served editor's notification: the configuration
// refresh and the highlight (update-UI), the typing triggers (char-added), and insertions and
// deletions (the paste's range, the regions). Everything else an editor reports (its styling
// being set, line by line, as the IDE styles a paste; paints; saves) it leaves alone.
bool ActsOn(std::int64_t code, const NMHDR& header) {
    if (code == sci::SCN_UPDATEUI || code == sci::SCN_CHARADDED) return true;
    if (code != sci::SCN_MODIFIED) return false;
    return (ReadNotificationFields(code, &header).modificationType &
            (sci::SC_MOD_INSERTTEXT | sci::SC_MOD_DELETETEXT)) != 0;
}

// A notification of the bound editor to the bound parent that the library does nothing with:
// binding again would find the same editor and parent, so no window property is looked up for
// it. The codes are Scintilla's only for the bound editor, which is one.
bool IsIgnoredOfBound(const NMHDR& header, HWND parent) {
    const EditorBinding& binding = hook.Binding;
    return binding.EditorWindow != nullptr && header.hwndFrom == binding.EditorWindow &&
           parent == binding.ParentWindow &&
           !ActsOn(static_cast<std::int32_t>(header.code), header);
}

void HandleMessage(const CWPRETSTRUCT& message) {
    const auto number = static_cast<std::int32_t>(message.message);
    EditorBinding& binding = hook.Binding;

    if (number == static_cast<std::int32_t>(WM_NOTIFY) && message.lParam != 0) {
        const auto* header = reinterpret_cast<const NMHDR*>(message.lParam);
        if (IsOwnEditEcho(*header, message.hwnd)) {
            const OpenCall call;
            DispatchNotification(static_cast<std::int32_t>(header->code), header);
        } else if (IsIgnoredOfBound(*header, message.hwnd)) {
            // Nothing to do, and nothing to look up.
        } else if (GetPropA(header->hwndFrom, ServedEditorProperty) != nullptr) {
            binding.EditorWindow = header->hwndFrom;
            BindDirectAccess(binding.EditorWindow);
            binding.ToolWindow = static_cast<HWND>(GetPropA(message.hwnd, ToolWindowProperty));
            binding.ParentWindow = message.hwnd;
            const OpenCall call;
            OnEditorNotify(static_cast<std::int32_t>(header->code), header);
        }
    }
    // The tool's command comes to the editor itself; the editor's parent is the window it
    // notifies, and the one the tool announced itself on.
    if (hook.FormatRequest != 0 && number == static_cast<std::int32_t>(hook.FormatRequest) &&
        message.hwnd != nullptr && GetPropA(message.hwnd, ServedEditorProperty) != nullptr) {
        binding.EditorWindow = message.hwnd;
        BindDirectAccess(binding.EditorWindow);
        binding.ParentWindow = GetParent(message.hwnd);
        binding.ToolWindow = static_cast<HWND>(GetPropA(binding.ParentWindow, ToolWindowProperty));
        const OpenCall call;
        OnFormatRequest(reinterpret_cast<HWND>(message.wParam));
    }
    if (message.hwnd == binding.EditorWindow && binding.EditorWindow != nullptr &&
        number == static_cast<std::int32_t>(sci::SCI_PASTE)) {
        const OpenCall call;
        OnPasteDone();
    }
    if (number == static_cast<std::int32_t>(WM_DESTROY)) {
        ForgetDirectAccess(message.hwnd);
        ForgetEditorRegions(message.hwnd);
    }
    if (message.hwnd == binding.ParentWindow && binding.ParentWindow != nullptr &&
        number == static_cast<std::int32_t>(WM_DESTROY) && IsWindow(binding.ToolWindow))
        PostMessageA(binding.ToolWindow, WM_CLOSE, 0, 0);
}

} // namespace

std::intptr_t OnEditorNotify(std::int64_t code, const void* notification) {
    // Modifications and styling requests can come from inside the control's styling (the IDE
    // corrects the case of keywords there), and styling inside a paint too: restyling the editor
    // then frees drawing resources that the paint goes on to use (Scintilla 5 crashes on them).
    // Update-UI comes from a paint only where the control reads its styles again afterwards, and
    // a typed character never comes from styling: the new configuration arrives with those.
    if (code == sci::SCN_UPDATEUI || code == sci::SCN_CHARADDED) RefreshSharedConfig();
    if (notification != nullptr) DispatchNotification(code, notification);
    return 0;
}

std::intptr_t OnPasteDone() {
    // A command the host sent, outside any styling: the reformat may want a new separator width.
    RefreshSharedConfig();
    // A paste within one line, or ending in its only line break, is left alone.
    if (hook.InsertLines > 1) {
        SelectRange(PasteSelectFlags);
        ReformatLines(PasteReformatFlags);
    }
    return 0;
}

std::intptr_t OnFormatRequest(HWND replyTo) {
    // No configuration refresh: the reformat reads none of it, and the next update brings it.
    ReformatWholeSource();
    // Posted, never sent: the tool may be waiting for this thread, and must not be waited for.
    if (replyTo != nullptr && IsWindow(replyTo))
        PostMessageA(replyTo, hook.FormatRequest,
                     reinterpret_cast<WPARAM>(hook.Binding.EditorWindow), 1);
    return 0;
}

} // namespace kavrel

LRESULT CALLBACK WndProc(int code, WPARAM wParam, LPARAM lParam) {
    // Whatever the library does, the host's message goes on down the hook chain.
    if (code == HC_ACTION && lParam != 0) {
        try {
            if (kavrel::hook.FormatRequest == 0)
                kavrel::hook.FormatRequest =
                    RegisterWindowMessageA(kavrel::contract::FormatRequestMessageName);
            kavrel::HandleMessage(*reinterpret_cast<const CWPRETSTRUCT*>(lParam));
        } catch (...) {
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

/*
 * Ties a child window to an EditorModel in both directions: the window procedure finds the model
 * through the window's user data and hands it the control's messages, and a sink given to the
 * model sends its notifications to the parent. Both links are made only once the window exists.
 */
#include "session/editor_window.h"

#include "session/module_instance.h"

namespace kavrel::host {

namespace {

constexpr char EditorClassName[] = "KavrelEditorStandIn";

LRESULT CALLBACK EditorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until CreateEditorWindow stores the pointer, so messages that arrive during
    // CreateWindowExA take the default path.
    auto* model = reinterpret_cast<EditorModel*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // The window manager's own messages (creation, destruction) are not the control's business;
    // Scintilla's start above WM_USER.
    if (model == nullptr || message < WM_USER)
        return DefWindowProcA(window, message, wParam, lParam);
    return model->Message(message, wParam, lParam);
}

void RegisterEditorClass() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = EditorWindowProc;
    windowClass.hInstance = ProgramInstance();
    windowClass.lpszClassName = EditorClassName;
    RegisterClassA(&windowClass); // fails harmlessly when an earlier session registered it
}

} // namespace

HWND CreateEditorWindow(HWND parent, UINT_PTR id, EditorModel& model) {
    RegisterEditorClass();
    HWND window = CreateWindowExA(0, EditorClassName, "", WS_CHILD, 0, 0, 640, 480, parent,
                                  reinterpret_cast<HMENU>(id), ProgramInstance(), nullptr);
    if (window == nullptr) return nullptr;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&model));
    // The handles and id are captured by value because the sink outlives this call. SendMessageA
    // returns only after the parent has handled the message, so the notification need only live
    // that long.
    model.SetNotificationSink([window, parent, id](sci::Notification32& notification) {
        notification.nmhdr.hwndFrom = window;
        notification.nmhdr.idFrom = id;
        SendMessageA(parent, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&notification));
    });
    return window;
}

} // namespace kavrel::host

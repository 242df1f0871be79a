#include "session/ide_window.h"

#include "editor/scintilla.h"
#include "session/module_instance.h"

namespace kavrel::host {

namespace {

constexpr char IdeClassName[] = "KavrelIdeStandIn";

// The last character Enter adds: '\n' for LF and CRLF, '\r' in CR mode.
bool IsLastLineEndCharacter(HWND editor, int ch) {
    const auto mode = SendMessageA(editor, sci::SCI_GETEOLMODE, 0, 0);
    return ch == (mode == sci::SC_EOL_CR ? '\r' : '\n');
}

// As the PureBasic IDE does: the new line takes the indentation of the line above, in columns,
// and the caret goes after it.
void IndentNewLine(HWND editor) {
    const auto caret = SendMessageA(editor, sci::SCI_GETCURRENTPOS, 0, 0);
    const auto line =
        SendMessageA(editor, sci::SCI_LINEFROMPOSITION, static_cast<WPARAM>(caret), 0);
    if (line <= 0) return;
    const auto above =
        SendMessageA(editor, sci::SCI_GETLINEINDENTATION, static_cast<WPARAM>(line - 1), 0);
    SendMessageA(editor, sci::SCI_SETLINEINDENTATION, static_cast<WPARAM>(line), above);
    const auto indentEnd =
        SendMessageA(editor, sci::SCI_GETLINEINDENTPOSITION, static_cast<WPARAM>(line), 0);
    SendMessageA(editor, sci::SCI_GOTOPOS, static_cast<WPARAM>(indentEnd), 0);
}

LRESULT CALLBACK IdeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto* options =
        reinterpret_cast<const IdeWindowOptions*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == WM_NOTIFY && options != nullptr && lParam != 0) {
        const auto& notification = *reinterpret_cast<const sci::Notification32*>(lParam);
        if (options->hostIndent && notification.nmhdr.code == sci::SCN_CHARADDED &&
            IsLastLineEndCharacter(notification.nmhdr.hwndFrom, notification.ch))
            IndentNewLine(notification.nmhdr.hwndFrom);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

HWND CreateIdeWindow(const IdeWindowOptions& options) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = IdeWindowProc;
    windowClass.hInstance = ProgramInstance();
    windowClass.lpszClassName = IdeClassName;
    RegisterClassA(&windowClass); // fails harmlessly when an earlier session registered it
    HWND window = CreateWindowExA(0, IdeClassName, "PureBasic", 0, 0, 0, 800, 600, nullptr, nullptr,
                                  ProgramInstance(), nullptr);
    if (window != nullptr)
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&options));
    return window;
}

} // namespace kavrel::host

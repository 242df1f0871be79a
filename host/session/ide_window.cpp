#include "session/ide_window.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "editor/scintilla.h"
#include "session/highlighter.h"
#include "session/module_instance.h"

namespace kavrel::host {

namespace {

constexpr char IdeClassName[] = "KavrelIdeStandIn";

LRESULT Ask(HWND editor, UINT message, std::int64_t wParam = 0, LPARAM lParam = 0) {
    return SendMessageA(editor, message, static_cast<WPARAM>(wParam), lParam);
}

// The last character Enter adds: '\n' for LF and CRLF, '\r' in CR mode.
bool IsLastLineEndCharacter(HWND editor, int ch) {
    const auto mode = Ask(editor, sci::SCI_GETEOLMODE);
    return ch == (mode == sci::SC_EOL_CR ? '\r' : '\n');
}

// As the PureBasic IDE does: the new line takes the indentation of the line above, in columns,
// and the caret goes after it.
void IndentNewLine(HWND editor) {
    const auto caret = Ask(editor, sci::SCI_GETCURRENTPOS);
    const auto line = Ask(editor, sci::SCI_LINEFROMPOSITION, caret);
    if (line <= 0) return;
    const auto above = Ask(editor, sci::SCI_GETLINEINDENTATION, line - 1);
    Ask(editor, sci::SCI_SETLINEINDENTATION, line, above);
    Ask(editor, sci::SCI_GOTOPOS, Ask(editor, sci::SCI_GETLINEINDENTPOSITION, line));
}

// Container styling: every line from the first one not yet styled to the one holding upTo gets
// the highlighter's styles; line ends take the default style.
void StyleLines(HWND editor, std::int64_t upTo) {
    const auto firstLine =
        Ask(editor, sci::SCI_LINEFROMPOSITION, Ask(editor, sci::SCI_GETENDSTYLED));
    const auto lastLine = Ask(editor, sci::SCI_LINEFROMPOSITION, upTo);
    std::string text;
    std::vector<unsigned char> styles;
    for (auto line = firstLine; line <= lastLine; ++line) {
        const auto start = Ask(editor, sci::SCI_POSITIONFROMLINE, line);
        const auto length = Ask(editor, sci::SCI_LINELENGTH, line);
        const auto contentLength = Ask(editor, sci::SCI_GETLINEENDPOSITION, line) - start;
        if (length <= 0) continue;
        text.assign(static_cast<std::size_t>(length), '\0');
        Ask(editor, sci::SCI_GETLINE, line, reinterpret_cast<LPARAM>(text.data()));
        styles.assign(static_cast<std::size_t>(length), StyleDefault);
        StyleLine(std::string_view(text).substr(0, static_cast<std::size_t>(contentLength)),
                  styles.data());
        Ask(editor, sci::SCI_STARTSTYLING, start);
        Ask(editor, sci::SCI_SETSTYLINGEX, length, reinterpret_cast<LPARAM>(styles.data()));
    }
}

// Rewrites the control's record in place into the layout of Scintilla 3.x, as an IDE of that
// generation would have sent it. The bytes past the shorter record are filled with a pattern: a
// reader that strays there sees nonsense, not the zeros of a fresh record.
void ToScintilla3Layout(void* record) {
    const auto& current = *static_cast<const sci::Notification64*>(record);
    sci::Notification32 older{};
    older.nmhdr = current.nmhdr;
    older.position = static_cast<std::int32_t>(current.position);
    older.ch = current.ch;
    older.modifiers = current.modifiers;
    older.modificationType = current.modificationType;
    older.text = current.text;
    older.length = static_cast<std::int32_t>(current.length);
    older.linesAdded = static_cast<std::int32_t>(current.linesAdded);
    older.message = current.message;
    older.wParam = current.wParam;
    older.lParam = current.lParam;
    older.line = static_cast<std::int32_t>(current.line);
    older.foldLevelNow = current.foldLevelNow;
    older.foldLevelPrev = current.foldLevelPrev;
    older.margin = current.margin;
    older.listType = current.listType;
    older.x = current.x;
    older.y = current.y;
    older.token = current.token;
    older.annotationLinesAdded = static_cast<std::int32_t>(current.annotationLinesAdded);
    older.updated = current.updated;
    older.listCompletionMethod = current.listCompletionMethod;
    auto* bytes = static_cast<unsigned char*>(record);
    std::memcpy(bytes, &older, sizeof older);
    std::memset(bytes + sizeof older, 0xCD, sizeof(sci::Notification64) - sizeof older);
}

LRESULT CALLBACK IdeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto* options =
        reinterpret_cast<const IdeWindowOptions*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message != WM_NOTIFY || options == nullptr || lParam == 0)
        return DefWindowProcA(window, message, wParam, lParam);
    auto* record = reinterpret_cast<sci::Notification64*>(lParam);
    HWND editor = record->nmhdr.hwndFrom;
    if (options->styling && record->nmhdr.code == sci::SCN_STYLENEEDED)
        StyleLines(editor, record->position);
    if (options->hostIndent && record->nmhdr.code == sci::SCN_CHARADDED &&
        IsLastLineEndCharacter(editor, record->ch))
        IndentNewLine(editor);
    if (options->notifications == NotificationLayout::Position32) ToScintilla3Layout(record);
    return 0;
}

} // namespace

HWND CreateIdeWindow(const IdeWindowOptions& options) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = IdeWindowProc;
    windowClass.hInstance = ProgramInstance();
    windowClass.lpszClassName = IdeClassName;
    RegisterClassA(&windowClass); // fails harmlessly when an earlier session registered it
    // Shown, as the IDE's window is: Windows paints only shown windows, and the control styles
    // its view as it paints.
    HWND window = CreateWindowExA(0, IdeClassName, "PureBasic", WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                  nullptr, ProgramInstance(), nullptr);
    if (window != nullptr)
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&options));
    return window;
}

} // namespace kavrel::host

#include "session/ide_window.h"

#include <algorithm>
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

// Container styling: every line from first to last gets the highlighter's styles; line ends take
// the default style. Each line is styled by its own call, as the IDE styles; their bytes are read
// in batches of whole lines, one copy each, where asking line by line would send four messages a
// line (the text does not change while styles are set).
void StyleLines(HWND editor, std::int64_t firstLine, std::int64_t lastLine) {
    constexpr std::int64_t BatchBytes = 1 << 16;
    std::vector<std::int64_t> starts; // a batch's line starts, and the start after its last line
    std::string text;
    std::vector<unsigned char> styles;
    std::int64_t next =
        firstLine > lastLine ? 0 : Ask(editor, sci::SCI_POSITIONFROMLINE, firstLine);
    for (auto line = firstLine; line <= lastLine;) {
        // The lines of the batch: at least one, then while they stay within the batch's size.
        starts.assign(1, next);
        auto batchEnd = line;
        while (batchEnd <= lastLine && (batchEnd == line || next - starts[0] < BatchBytes)) {
            // SCI_LINELENGTH is the next line's start less this one's.
            next = Ask(editor, sci::SCI_POSITIONFROMLINE, batchEnd + 1);
            starts.push_back(next);
            ++batchEnd;
        }
        const std::int64_t from = starts.front();
        const std::int64_t to = std::max(from, starts.back());
        text.assign(static_cast<std::size_t>(to - from) + 1, '\0');
        sci::TextRange range{};
        range.chrg.cpMin = static_cast<std::int32_t>(from);
        range.chrg.cpMax = static_cast<std::int32_t>(to);
        range.lpstrText = text.data();
        if (to > from) Ask(editor, sci::SCI_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
        for (std::size_t k = 0; line < batchEnd; ++line, ++k) {
            const std::int64_t start = starts[k];
            const std::int64_t length = starts[k + 1] - start;
            const auto contentLength = Ask(editor, sci::SCI_GETLINEENDPOSITION, line) - start;
            if (length <= 0) continue;
            styles.assign(static_cast<std::size_t>(length), StyleDefault);
            StyleLine(std::string_view(text).substr(static_cast<std::size_t>(start - from),
                                                    static_cast<std::size_t>(contentLength)),
                      styles.data());
            Ask(editor, sci::SCI_STARTSTYLING, start);
            Ask(editor, sci::SCI_SETSTYLINGEX, length, reinterpret_cast<LPARAM>(styles.data()));
        }
    }
}

// SCN_STYLENEEDED: from the first line not yet styled to the one holding upTo. The case correction
// comes first (it edits the text, inside the control's styling, as the IDE's does), sparing the
// word being typed.
void StyleNeeded(HWND editor, IdeWindow& ide, std::int64_t upTo) {
    const auto firstLine =
        Ask(editor, sci::SCI_LINEFROMPOSITION, Ask(editor, sci::SCI_GETENDSTYLED));
    const auto lastLine = Ask(editor, sci::SCI_LINEFROMPOSITION, upTo);
    if (ide.options.caseCorrection) {
        ide.state.correcting = true;
        CorrectKeywordCase(editor, firstLine, lastLine, true);
        ide.state.correcting = false;
    }
    StyleLines(editor, firstLine, lastLine);
    // So that typing never merges into one undo step across a repaint.
    if (ide.options.caseCorrection) {
        Ask(editor, sci::SCI_BEGINUNDOACTION);
        Ask(editor, sci::SCI_ENDUNDOACTION);
    }
}

// SCN_UPDATEUI: a line the caret left after a change is corrected and styled again; then the
// repeated-selection highlight.
void UpdateUi(HWND editor, IdeWindow& ide, int updated) {
    IdeEditorState& state = ide.state;
    const auto line = Ask(editor, sci::SCI_LINEFROMPOSITION, Ask(editor, sci::SCI_GETCURRENTPOS));
    if (ide.options.caseCorrection && line != state.caretLine) {
        if (state.lineChanged && state.caretLine >= 0 &&
            state.caretLine < Ask(editor, sci::SCI_GETLINECOUNT)) {
            state.correcting = true;
            if (CorrectKeywordCase(editor, state.caretLine, state.caretLine, false) &&
                ide.options.styling)
                StyleLines(editor, state.caretLine, state.caretLine);
            state.correcting = false;
        }
        state.lineChanged = false;
    }
    state.caretLine = line;
    if (ide.options.repeatHighlight &&
        (updated & (sci::SC_UPDATE_SELECTION | sci::SC_UPDATE_CONTENT)))
        HighlightRepeatedSelection(editor);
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
    auto* ide = reinterpret_cast<IdeWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message != WM_NOTIFY || ide == nullptr || lParam == 0)
        return DefWindowProcA(window, message, wParam, lParam);
    const IdeWindowOptions& options = ide->options;
    auto* record = reinterpret_cast<sci::Notification64*>(lParam);
    HWND editor = record->nmhdr.hwndFrom;
    switch (record->nmhdr.code) {
        case sci::SCN_STYLENEEDED:
            if (options.styling) StyleNeeded(editor, *ide, record->position);
            break;
        case sci::SCN_CHARADDED:
            if (!IsLastLineEndCharacter(editor, record->ch)) break;
            if (options.indentMode == IndentMode::Sensitive) IndentNewLineSensitive(editor);
            if (options.indentMode == IndentMode::Block) IndentNewLineAsBlock(editor);
            if (options.indentMode == IndentMode::Columns) IndentNewLineInColumns(editor);
            break;
        case sci::SCN_MODIFIED:
            if ((record->modificationType & (sci::SC_MOD_INSERTTEXT | sci::SC_MOD_DELETETEXT)) &&
                !ide->state.correcting)
                ide->state.lineChanged = true;
            break;
        case sci::SCN_UPDATEUI: UpdateUi(editor, *ide, record->updated); break;
        default: break;
    }
    if (options.notifications == NotificationLayout::Position32) ToScintilla3Layout(record);
    return 0;
}

} // namespace

HWND CreateIdeWindow(IdeWindow& ide) {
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
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&ide));
    return window;
}

} // namespace kavrel::host

#include "format/comment_box.h"

#include <algorithm>

#include "editor/editor_layer.h"
#include "format/format_state.h"
#include "hook/hook.h"

namespace kavrel {

namespace {

const Text CommentPrefix = R"(^\s*;\s*)";
const Text SeparatorLine = R"(^\s*;\s*[-=*]+[ ]*$)";

// A line before the first one is no comment; the editor is not asked about it.
bool LineMatches(const Text& pattern, std::int64_t line) {
    return line >= 0 && FindPattern(pattern, line, Ignore);
}

// The closing separator goes on a line of its own, ended as the document ends its lines: a lone
// line feed in a CRLF file would leave the user's file with mixed line ends.
Text LineBreak() {
    switch (SendEditor(sci::SCI_GETEOLMODE, 0, 0)) {
        case sci::SC_EOL_CRLF: return "\r\n";
        case sci::SC_EOL_CR: return "\r";
        default: return "\n";
    }
}

void PutCaret(std::int64_t pos) {
    format.CaretPos = pos;
    SendEditor(sci::SCI_GOTOPOS, static_cast<WPARAM>(pos), 0);
}

// Line A, just left by Enter, is a separator: even it out, give the caret line its prefix and
// close the box below it.
void BuildBox(const LineContext& caretLine) {
    const std::int64_t lineA = caretLine.CurrentLine - 1;
    Text separator = GetRangeText(lineA, Ignore);
    if (!editorLayer.TextIntact) return;
    Text prefix = GetMatchText(CommentPrefix, lineA, Ignore);
    if (prefix.empty() || !editorLayer.TextIntact) return;
    Text closing =
        BoxSeparator(DropTrailingSpaces(separator), prefix, hook.Binding.Config.SeparatorWidth());

    // What Enter moved down onto the caret line is dropped only when it is more of the
    // separator; anything else (a title typed after the dashes) stays, right after the prefix.
    Text moved;
    bool movedIntact = true;
    if (caretLine.LineEnd > caretLine.IndentPos) {
        moved = GetRangeText(caretLine.IndentPos, caretLine.LineEnd);
        movedIntact = editorLayer.TextIntact;
    }
    if (movedIntact && IsSeparatorFill(moved)) {
        ReplaceRange(prefix + LineBreak() + closing, caretLine.CurrentLine, Ignore);
    } else {
        ReplaceRange(LineBreak() + closing, caretLine.LineEnd, caretLine.LineEnd);
        ReplaceRange(prefix, caretLine.LineStart, caretLine.IndentPos);
    }
    PutCaret(caretLine.LineStart + TextLength(prefix));
    // Line A is above the caret: the editor moves the caret with its text.
    ReplaceRange(closing, lineA, Ignore);
}

// Inside a comment block: the new line gets the prefix of the line above in place of the blanks
// before the caret. Anything else the user has there is left alone.
void ContinueComment(const LineContext& caretLine) {
    Text prefix = GetMatchText(CommentPrefix, caretLine.CurrentLine - 1, Ignore);
    if (prefix.empty() || !editorLayer.TextIntact) return;
    if (format.CaretPos < caretLine.LineStart) return;
    if (format.CaretPos > caretLine.LineStart) {
        Text before = GetRangeText(caretLine.LineStart, format.CaretPos);
        if (!editorLayer.TextIntact || !std::all_of(before.begin(), before.end(), IsSpaceOrTab))
            return;
    }
    ReplaceRange(prefix, caretLine.LineStart, format.CaretPos);
    PutCaret(caretLine.LineStart + TextLength(prefix));
}

} // namespace

Text BoxSeparator(const Text& trimmed, const Text& prefix, std::int64_t configuredWidth) {
    std::int64_t width = std::max<std::int64_t>(TextLength(trimmed) - TextLength(prefix), 0);
    width = std::max(width, std::min(configuredWidth, MaxSeparatorWidth));
    Text fill = TextFrom(trimmed, TextLength(trimmed));
    return PadRight(prefix, TextLength(prefix) + width, fill);
}

bool IsSeparatorFill(const Text& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return IsSpaceOrTab(c) || c == '-' || c == '=' || c == '*'; });
}

void CompleteCommentBox() {
    const LineContext caretLine = editorLayer.Line;
    const std::int64_t line = caretLine.CurrentLine;
    if (LineMatches(SeparatorLine, line - 1) && !LineMatches(CommentPrefix, line - 2) &&
        !LineMatches(CommentPrefix, line + 1)) {
        BuildBox(caretLine);
    } else if (LineMatches(CommentPrefix, line - 1) && LineMatches(CommentPrefix, line + 1)) {
        ContinueComment(caretLine);
    }
}

} // namespace kavrel

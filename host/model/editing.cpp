// The model's compound edits (text, paste, selection and target replacement, indentation) and
// its column and indicator bookkeeping.
#include <algorithm>

#include "model/model_state.h"

namespace kavrel::host {
namespace {

constexpr std::int64_t maximumIndentation = 1 << 20;

} // namespace

// Any mode other than CR LF or CR, unknown values included, gives LF.
std::string EditorModel::Impl::EolText() const {
    switch (eolMode) {
        case sci::SC_EOL_CRLF: return "\r\n";
        case sci::SC_EOL_CR: return "\r";
        default: return "\n";
    }
}

// The delete and the insert share one undo action, so a single undo brings the old text back. The
// selection is emptied at 0 between them, while the document holds no text.
void EditorModel::Impl::SetText(std::string_view text) {
    BeginUndoAction();
    DeleteText(0, doc.Length());
    SetEmptySelection(0);
    InsertText(0, text);
    EndUndoAction();
}

void EditorModel::Impl::Paste() {
    BeginUndoAction();
    ClearSelection();
    // Every line end of the clipboard becomes the document's own.
    std::string converted;
    converted.reserve(clipboard.size());
    const std::string eol = EolText();
    for (std::size_t i = 0; i < clipboard.size(); ++i) {
        char c = clipboard[i];
        if (c == '\r' || c == '\n') {
            // CR LF counts as one line end, so its LF is skipped here. With LF as the document's
            // own, "a\r\nb\rc" becomes "a\nb\nc".
            if (c == '\r' && i + 1 < clipboard.size() && clipboard[i + 1] == '\n') ++i;
            converted += eol;
        } else {
            converted += c;
        }
    }
    // Read only after ClearSelection, which can move the caret. If InsertText returns false, the
    // caret stays where that left it.
    std::int64_t pos = caret;
    if (InsertText(pos, converted)) {
        SetEmptySelection(pos + static_cast<std::int64_t>(converted.size()));
    }
    EndUndoAction();
    EnsureCaretVisible();
}

void EditorModel::Impl::ReplaceSelection(std::string_view text) {
    BeginUndoAction();
    ClearSelection();
    std::int64_t pos = caret;
    if (InsertText(pos, text)) SetEmptySelection(pos + static_cast<std::int64_t>(text.size()));
    EndUndoAction();
    EnsureCaretVisible();
}

std::int64_t EditorModel::Impl::ReplaceTarget(std::string_view text) {
    BeginUndoAction();
    if (targetEnd > targetStart) DeleteText(targetStart, targetEnd - targetStart);
    // The target is collapsed before the insert, so it stays empty at its start if InsertText
    // returns false. On success it spans the new text.
    targetEnd = targetStart;
    if (InsertText(targetStart, text)) {
        targetEnd = targetStart + static_cast<std::int64_t>(text.size());
    }
    EndUndoAction();
    return static_cast<std::int64_t>(text.size());
}

std::int64_t EditorModel::Impl::LineIndentation(std::int64_t line) const {
    if (line < 0 || line >= doc.LineCount()) return 0;
    std::int64_t indent = 0;
    // No check for the line's end is needed: its CR or LF is neither blank nor tab and stops the
    // loop.
    for (std::int64_t pos = doc.LineStart(line); pos < doc.Length(); ++pos) {
        unsigned char c = doc.ByteAt(pos);
        if (c == ' ') {
            ++indent;
        } else if (c == '\t') {
            // A tab advances to the next multiple of tabWidth, which must be above zero. At width
            // 4, column 5 goes to 8, and so does column 4.
            indent = (indent / tabWidth + 1) * tabWidth;
        } else {
            break;
        }
    }
    return indent;
}

std::int64_t EditorModel::Impl::LineIndentPosition(std::int64_t line) const {
    if (line < 0) return 0;
    std::int64_t pos = doc.LineStart(line);
    while (pos < doc.Length() && (doc.ByteAt(pos) == ' ' || doc.ByteAt(pos) == '\t')) ++pos;
    return pos;
}

void EditorModel::Impl::SetLineIndentation(std::int64_t line, std::int64_t indent) {
    // The control takes a 32-bit column count; beyond a million columns is no indentation anyone
    // asks for, and would only exhaust memory.
    indent = std::clamp<std::int64_t>(static_cast<std::int32_t>(indent), 0, maximumIndentation);
    // Widths are compared, not bytes: a line already this wide keeps its mix of tabs and spaces
    // and gains no undo step.
    if (indent == LineIndentation(line)) return;
    std::string blanks;
    std::int64_t left = indent;
    // Tabs cover the whole multiples of tabWidth and spaces the rest: 10 columns at width 4 give
    // two tabs and two spaces. Without useTabs it is all spaces.
    if (useTabs) {
        for (; left >= tabWidth; left -= tabWidth) blanks += '\t';
    }
    blanks.append(static_cast<std::size_t>(left), ' ');
    // A line that does not exist is not refused: below 0 it is line 0, past the end the end.
    std::int64_t start = doc.LineStart(line);
    std::int64_t indentPos = LineIndentPosition(line);
    BeginUndoAction();
    DeleteText(start, indentPos - start);
    InsertText(start, blanks);
    EndUndoAction();
}

// Counts characters, not bytes, with tabs expanded. The count stops at the line end, so a position
// between CR and LF has the column of the CR.
std::int64_t EditorModel::Impl::Column(std::int64_t pos) const {
    std::int64_t column = 0;
    std::int64_t line = doc.LineFromPosition(pos);
    for (std::int64_t i = doc.LineStart(line); i < pos;) {
        unsigned char c = doc.ByteAt(i);
        if (c == '\t') {
            column = (column / tabWidth + 1) * tabWidth;
            ++i;
        } else if (c == '\r' || c == '\n' || i >= doc.Length()) {
            break;
        } else {
            ++column;
            i += doc.CharLength(i);
        }
    }
    return column;
}

std::int64_t EditorModel::Impl::PositionFromColumn(std::int64_t line, std::int64_t column) const {
    std::int64_t pos = doc.LineStart(line);
    std::int64_t end = doc.LineEnd(line);
    std::int64_t at = 0;
    while (pos < end) {
        unsigned char c = doc.ByteAt(pos);
        std::int64_t next = c == '\t' ? (at / tabWidth + 1) * tabWidth : at + 1;
        // With a tab of width 8 starting at column 0, column 3 gives the position before it (6 <
        // 8) and column 4 the one after it. A character one column wide always gives its front
        // edge.
        if (next > column) {
            // Inside this character: take the nearer of its two edges.
            return (column - at) * 2 < (next - at) ? pos : pos + doc.CharLength(pos);
        }
        at = next;
        pos += doc.CharLength(pos);
    }
    // A column beyond the line's text gives the line's end, before its line end characters.
    return std::min(pos, end);
}

// An indicator has an entry in the map only while some of its values are nonzero. Clearing an
// absent one therefore creates nothing, and a fill that leaves only zeros removes the entry.
void EditorModel::Impl::FillIndicator(std::int64_t pos, std::int64_t length, int value) {
    if (currentIndicator < 0 || currentIndicator >= indicatorCount) return;
    auto it = indicators.find(currentIndicator);
    if (it == indicators.end()) {
        if (value == 0) return;
        it = indicators.emplace(currentIndicator, RunStyles(doc.Length())).first;
    }
    it->second.Fill(pos, length, value);
    if (it->second.AllZero()) indicators.erase(it);
}

int EditorModel::Impl::IndicatorValueAt(int indicator, std::int64_t pos) const {
    auto it = indicators.find(indicator);
    return it == indicators.end() ? 0 : it->second.ValueAt(pos);
}

std::int64_t EditorModel::Impl::IndicatorStart(int indicator, std::int64_t pos) const {
    auto it = indicators.find(indicator);
    return it == indicators.end() ? 0 : it->second.StartRun(pos);
}

// An indicator without an entry gives 0 here as well as from IndicatorStart, not the document's
// length, so a caller walking runs must not expect the end to advance.
std::int64_t EditorModel::Impl::IndicatorEnd(int indicator, std::int64_t pos) const {
    auto it = indicators.find(indicator);
    return it == indicators.end() ? 0 : it->second.EndRun(pos);
}

} // namespace kavrel::host

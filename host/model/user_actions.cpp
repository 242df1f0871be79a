// What the user does at the keyboard and with the mouse. Each action ends by keeping the caret in
// view and sending the pending SCN_UPDATEUI, as the control does when it repaints.
#include <algorithm>

#include "model/model_state.h"

namespace kavrel::host {
namespace {

// Needs at least one byte. A lead byte that announces more bytes than the text holds is returned
// as it is, so the loop below never reads past the end.
std::int32_t FirstCodePoint(std::string_view utf8) {
    unsigned char lead = static_cast<unsigned char>(utf8[0]);
    int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1 || static_cast<int>(utf8.size()) < length) return lead;
    // Keeps the payload bits of the lead byte. For E2 82 AC the length is 3 and the mask 0x0F,
    // leaving 2; the two continuation bytes then add six bits each, giving 0x20AC.
    std::int32_t code = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i)
        code = (code << 6) | (utf8[static_cast<std::size_t>(i)] & 0x3F);
    return code;
}

} // namespace

void EditorModel::TypeCharacter(std::string_view utf8Character) {
    Impl& m = *impl_;
    if (utf8Character.empty()) return;
    // A typed line end takes the path of the Enter key, so the document gets its own end-of-line
    // text and not the bytes passed in.
    if (utf8Character == "\n" || utf8Character == "\r" || utf8Character == "\r\n") {
        PressEnter();
        return;
    }
    // Typing over a selection is one step: the deletion and the character.
    bool group = !m.SelectionEmpty();
    if (group) m.BeginUndoAction();
    m.ClearSelection();
    // Read only after ClearSelection, because deleting the selected text can move the caret.
    std::int64_t pos = m.caret;
    if (m.InsertText(pos, utf8Character)) {
        m.SetEmptySelection(pos + static_cast<std::int64_t>(utf8Character.size()));
    }
    if (group) m.EndUndoAction();
    m.EnsureCaretVisible();
    m.NotifyChar(FirstCodePoint(utf8Character));
    // Done a second time in case the code that receives the notification has moved the caret or
    // changed the text.
    m.EnsureCaretVisible();
    m.FlushUpdateUI();
}

// Same order as TypeCharacter: selection, insertion, end of the group, then notifications. The
// group is closed before the notifications, so edits made in answer to them are not drawn into it
// by this pair.
void EditorModel::PressEnter() {
    Impl& m = *impl_;
    bool group = !m.SelectionEmpty();
    if (group) m.BeginUndoAction();
    m.ClearSelection();
    const std::string eol = m.EolText();
    std::int64_t pos = m.caret;
    bool inserted = m.InsertText(pos, eol);
    if (inserted) m.SetEmptySelection(pos + static_cast<std::int64_t>(eol.size()));
    if (group) m.EndUndoAction();
    m.EnsureCaretVisible();
    // One notification per end-of-line byte, after the whole insertion.
    if (inserted) {
        // Under CR LF this sends two notifications, 13 and then 10, when both bytes are already in
        // the document.
        for (char c : eol) m.NotifyChar(static_cast<unsigned char>(c));
    }
    m.EnsureCaretVisible();
    m.FlushUpdateUI();
}

void EditorModel::Backspace() {
    Impl& m = *impl_;
    if (!m.SelectionEmpty()) {
        m.ClearSelection();
    } else if (m.caret > 0) {
        // PreviousCharacter steps over a whole UTF-8 character or a CR LF pair, so neither is left
        // half deleted.
        std::int64_t previous = m.doc.PreviousCharacter(m.caret);
        m.DeleteText(previous, m.caret - previous);
    }
    m.EnsureCaretVisible();
    m.FlushUpdateUI();
}

void EditorModel::Delete() {
    Impl& m = *impl_;
    if (!m.SelectionEmpty()) {
        m.ClearSelection();
    } else if (m.caret < m.doc.Length()) {
        m.DeleteText(m.caret, m.doc.NextCharacter(m.caret) - m.caret);
    }
    m.EnsureCaretVisible();
    m.FlushUpdateUI();
}

void EditorModel::MoveLeft() {
    Impl& m = *impl_;
    // With a selection the caret goes to its start without moving a further character; MoveRight
    // does the same with the end.
    m.SetEmptySelection(m.SelectionEmpty() ? m.doc.PreviousCharacter(m.caret) : m.SelectionStart());
    m.EnsureCaretVisible();
    m.FlushUpdateUI();
}

void EditorModel::MoveRight() {
    Impl& m = *impl_;
    m.SetEmptySelection(m.SelectionEmpty() ? m.doc.NextCharacter(m.caret) : m.SelectionEnd());
    m.EnsureCaretVisible();
    m.FlushUpdateUI();
}

namespace {

// The next shown line from `line` in `direction`, or `line` itself when there is none.
std::int64_t NextShownLine(const LineVisibility& visibility, std::int64_t line,
                           std::int64_t direction, std::int64_t lineCount) {
    // Hidden lines are stepped over one at a time. The direction is 1 or -1; a 0 would never leave
    // the loop on a hidden line.
    for (std::int64_t l = line + direction; l >= 0 && l < lineCount; l += direction) {
        if (visibility.Visible(l)) return l;
    }
    return line;
}

// Keeps the column where a run of vertical moves began: starting at column 20, each further move
// aims at 20 again, even after a shorter line has held the caret further left.
void MoveVertically(EditorModel::Impl& m, std::int64_t direction) {
    std::int64_t column = m.chosenColumn.value_or(m.Column(m.caret));
    std::int64_t line = m.doc.LineFromPosition(m.caret);
    std::int64_t target = NextShownLine(m.visibility, line, direction, m.doc.LineCount());
    // With no shown line to go to, an empty selection stays exactly where it is, while a real one
    // collapses to the wanted column on the caret's line.
    m.SetEmptySelection(
        target == line && m.SelectionEmpty() ? m.caret : m.PositionFromColumn(target, column));
    // Stored after the selection is set, so that the value survives whatever SetEmptySelection
    // does to it.
    m.chosenColumn = column;
    m.EnsureCaretVisible();
    m.FlushUpdateUI();
}

} // namespace

void EditorModel::MoveUp() {
    MoveVertically(*impl_, -1);
}
void EditorModel::MoveDown() {
    MoveVertically(*impl_, 1);
}

// The control's Home key: to the first non-blank character of the line, or, from there, to the
// line's start.
void EditorModel::MoveHome() {
    Impl& m = *impl_;
    const std::int64_t line = m.doc.LineFromPosition(m.caret);
    const std::int64_t firstNonBlank = m.LineIndentPosition(line);
    // On a line indented by four spaces, Home from the text goes to offset 4 and a second Home to
    // offset 0.
    m.SetEmptySelection(m.caret == firstNonBlank ? m.doc.LineStart(line) : firstNonBlank);
    m.EnsureCaretVisible();
    m.FlushUpdateUI();
}

void EditorModel::MoveEnd() {
    Impl& m = *impl_;
    m.SetEmptySelection(m.doc.LineEnd(m.doc.LineFromPosition(m.caret)));
    m.EnsureCaretVisible();
    m.FlushUpdateUI();
}

void EditorModel::PlaceCaret(std::int64_t pos) {
    Select(pos, pos);
}

void EditorModel::Select(std::int64_t anchor, std::int64_t caret) {
    Impl& m = *impl_;
    m.SetSelection(anchor, caret);
    m.EnsureCaretVisible();
    m.FlushUpdateUI();
}

void EditorModel::SetClipboard(std::string text) {
    impl_->clipboard = std::move(text);
}

void EditorModel::Undo() {
    Impl& m = *impl_;
    std::int64_t pos = m.PerformUndo();
    // A negative position means there is no place to move to, and the selection stays as it was.
    if (pos >= 0) m.SetEmptySelection(pos);
    m.EnsureCaretVisible();
    m.FlushUpdateUI();
}

void EditorModel::Redo() {
    Impl& m = *impl_;
    std::int64_t pos = m.PerformRedo();
    if (pos >= 0) m.SetEmptySelection(pos);
    m.EnsureCaretVisible();
    m.FlushUpdateUI();
}

void EditorModel::ScrollTo(std::int64_t documentLine) {
    Impl& m = *impl_;
    // The top line counts display lines, so the document line is converted first; lines hidden
    // above it make the two differ.
    m.SetTopLine(m.visibility.DisplayFromDoc(documentLine, m.doc.LineCount()));
    m.FlushUpdateUI();
}

void EditorModel::HideLines(std::int64_t first, std::int64_t last) {
    Message(sci::SCI_HIDELINES, static_cast<WPARAM>(first), static_cast<LPARAM>(last));
    impl_->FlushUpdateUI();
}

void EditorModel::ShowAllLines() {
    Impl& m = *impl_;
    m.visibility.ShowAll();
    // The top line is applied again because showing lines changes the display lines it is measured
    // in.
    m.SetTopLine(m.topLine);
    m.FlushUpdateUI();
}

void EditorModel::SetViewLines(std::int64_t lines) {
    // A view of zero or fewer lines is raised to one.
    impl_->viewLines = std::max<std::int64_t>(lines, 1);
}

std::int64_t EditorModel::FirstVisibleLine() const {
    return impl_->topLine;
}
std::int64_t EditorModel::ViewLines() const {
    return impl_->viewLines;
}
std::int64_t EditorModel::LineCount() const {
    return impl_->doc.LineCount();
}
int EditorModel::StyleAt(std::int64_t pos) const {
    return impl_->doc.StyleAt(pos);
}
const std::string& EditorModel::Clipboard() const {
    return impl_->clipboard;
}

} // namespace kavrel::host

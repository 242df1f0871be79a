/*
 * Carries edits, selection moves, scrolling and undo through the in-memory document and reports
 * them to the sink. InsertText and DeleteText share one order of work: announce, change the store,
 * bring undo history, indicators, hidden lines, anchor, caret, styles and scroll into line with
 * it, then announce the finished change. While that runs, the modifying counter makes nested edits
 * fail. Undo and redo replay recorded actions through the same two methods. Update flags gather in
 * pendingUpdate until FlushUpdateUI sends them, and the public methods at the end reach all this
 * through impl_.
 */
#include "model/editor_model.h"

#include <algorithm>

#include "model/model_state.h"
#include "session/highlighter.h"

namespace kavrel::host {
namespace {

int PerformedFlag(EditSource source) {
    switch (source) {
        case EditSource::User: return sci::SC_PERFORMED_USER;
        case EditSource::Undo: return sci::SC_PERFORMED_UNDO;
        case EditSource::Redo: return sci::SC_PERFORMED_REDO;
    }
    // Reached for a value outside the three enumerators, which then counts as a user edit.
    return sci::SC_PERFORMED_USER;
}

// Marks the model as inside a change for the lifetime of the object, even if a sink throws.
class ModifyingScope {
public:
    explicit ModifyingScope(int& counter) : counter_(counter) { ++counter_; }
    ~ModifyingScope() { --counter_; }
    // A copy would decrement the counter twice for a single increment, so copying is ruled out.
    ModifyingScope(const ModifyingScope&) = delete;
    ModifyingScope& operator=(const ModifyingScope&) = delete;

private:
    int& counter_;
};

// A position exactly at the insertion point stays in front of the new text. Inserting 3 bytes at 5
// leaves 5 alone and moves 6 to 9, so a caller that wants the caret behind its text has to move it
// there itself.
std::int64_t MoveForInsert(std::int64_t position, std::int64_t at, std::int64_t length) {
    return position > at ? position + length : position;
}

// Positions inside the deleted range collapse to its start. Deleting 4 bytes at 10 sends 12 and 14
// to 10, and 15 to 11.
std::int64_t MoveForDelete(std::int64_t position, std::int64_t at, std::int64_t length) {
    if (position <= at) return position;
    return position > at + length ? position - length : at;
}

} // namespace

std::array<IndicatorLook, indicatorCount> EditorModel::Impl::DefaultLooks() {
    std::array<IndicatorLook, indicatorCount> looks{};
    // The control's own defaults: a green squiggle, a blue "TT" and a red plain line.
    looks[0].style = 1;
    looks[0].fore = 0x007F00;
    looks[1].style = 2;
    // Colours are laid out as 0xBBGGRR, so the high byte is blue and the low byte is red.
    looks[1].fore = 0xFF0000;
    looks[2].style = 0;
    looks[2].fore = 0x0000FF;
    return looks;
}

void EditorModel::Impl::Notify(sci::Notification32& record) {
    // Without a sink edits still go ahead, just unannounced.
    if (!sink) return;
    // Keep the sink alive even if it replaces itself while it runs.
    std::shared_ptr<const NotificationSink> current = sink;
    (*current)(record);
}

void EditorModel::Impl::NotifyModified(int type, std::int64_t pos, std::int64_t length,
                                       std::int64_t linesAdded, const char* text) {
    sci::Notification32 record{};
    record.nmhdr.code = sci::SCN_MODIFIED;
    record.position = static_cast<std::int32_t>(pos);
    record.modificationType = type;
    // The pointer is borrowed from the edit in progress, so a sink that needs the text after it
    // returns must copy it.
    record.text = text;
    record.length = static_cast<std::int32_t>(length);
    record.linesAdded = static_cast<std::int32_t>(linesAdded);
    Notify(record);
}

void EditorModel::Impl::NotifyChar(std::int32_t ch) {
    sci::Notification32 record{};
    record.nmhdr.code = sci::SCN_CHARADDED;
    record.ch = ch;
    Notify(record);
}

void EditorModel::Impl::FlushUpdateUI() {
    // During a change the flags simply stay pending, to be sent by a later flush.
    if (modifying > 0) return;
    // A handler that moves the selection gets one more round, as a repaint would give it.
    for (int round = 0; round < 4 && pendingUpdate != 0; ++round) {
        sci::Notification32 record{};
        record.nmhdr.code = sci::SCN_UPDATEUI;
        record.updated = pendingUpdate;
        // Cleared before the call, so that flags raised by the handler survive and start the next
        // round. Whatever is still pending after four rounds waits for the next flush.
        pendingUpdate = 0;
        Notify(record);
    }
}

// Both line numbers are inclusive. Nothing is written while highlighting is off.
void EditorModel::Impl::Restyle(std::int64_t firstLine, std::int64_t lastLine) {
    if (!highlighting) return;
    std::string line;
    std::vector<unsigned char> styles;
    for (std::int64_t l = firstLine; l <= lastLine; ++l) {
        std::int64_t start = doc.LineStart(l);
        std::int64_t end = doc.LineEnd(l);
        std::int64_t next = doc.LineStart(l + 1);
        line = doc.Range(start, end);
        // Sized up to the next line's start, so the line-end bytes get StyleDefault although
        // StyleLine is not given them. For "ab" plus CR LF, line holds 2 bytes and styles 4.
        styles.assign(static_cast<std::size_t>(next - start), StyleDefault);
        StyleLine(line, styles.data());
        doc.SetStyles(start, styles.data(), next - start);
    }
}

bool EditorModel::Impl::InsertText(std::int64_t pos, std::string_view bytes, EditSource source,
                                   int lastStepFlags) {
    // A position equal to the length is valid and appends. Edits requested from inside a change
    // notification fail here, as modifying is already above zero.
    if (modifying > 0 || bytes.empty() || pos < 0 || pos > doc.Length()) return false;
    ModifyingScope scope(modifying);
    // Our own copy: the caller's buffer may be freed by a notification handler.
    const std::string text(bytes);
    const std::int64_t length = static_cast<std::int64_t>(text.size());
    const int performed = PerformedFlag(source);
    if (source == EditSource::User) {
        NotifyModified(sci::SC_MOD_INSERTCHECK, pos, length, 0, text.c_str());
    }
    NotifyModified(sci::SC_MOD_BEFOREINSERT | performed, pos, length, 0, text.c_str());

    // The top line's position is taken before the store changes, since it is compared with pos in
    // old coordinates further down.
    const std::int64_t topDocLine = visibility.DocFromDisplay(topLine, doc.LineCount());
    const std::int64_t topPosition = doc.LineStart(topDocLine);
    std::int64_t lineOfPos = doc.LineFromPosition(pos);
    if (pos > doc.LineStart(lineOfPos)) ++lineOfPos;

    const std::int64_t linesAdded = doc.Insert(pos, text);
    // Undo and redo replay actions taken from the history, so recording them again would duplicate
    // them.
    const bool startsStep =
        source == EditSource::User && undo.Record(UndoAction::Kind::Insert, pos, text);
    for (auto& [indicator, runs] : indicators) runs.InsertSpace(pos, length);
    if (linesAdded > 0) visibility.InsertLines(lineOfPos, linesAdded);
    if (linesAdded < 0) visibility.DeleteLines(lineOfPos, -linesAdded);
    anchor = MoveForInsert(anchor, pos, length);
    caret = MoveForInsert(caret, pos, length);
    Restyle(doc.LineFromPosition(pos), doc.LineFromPosition(pos + length));
    if (linesAdded != 0 && pos < topPosition) SetTopLine(topLine + linesAdded);
    pendingUpdate |= sci::SC_UPDATE_CONTENT;
    if (linesAdded != 0) undoMultiLine = true;

    int type = sci::SC_MOD_INSERTTEXT | performed | (startsStep ? sci::SC_STARTACTION : 0);
    type |= lastStepFlags;
    // undoMultiLine gathers over all the actions of an undo or redo, so the flag on the last one
    // speaks for the whole step.
    if ((lastStepFlags & sci::SC_LASTSTEPINUNDOREDO) && undoMultiLine) {
        type |= sci::SC_MULTILINEUNDOREDO;
    }
    // Sent once everything is consistent, so a sink that reads the model sees the new text, but
    // still inside the scope, so it cannot edit.
    NotifyModified(type, pos, length, linesAdded, text.c_str());
    return true;
}

bool EditorModel::Impl::DeleteText(std::int64_t pos, std::int64_t length, EditSource source,
                                   int lastStepFlags) {
    if (modifying > 0 || length <= 0 || pos < 0 || pos + length > doc.Length()) return false;
    ModifyingScope scope(modifying);
    const int performed = PerformedFlag(source);
    NotifyModified(sci::SC_MOD_BEFOREDELETE | performed, pos, length, 0, nullptr);

    // Copied before the deletion, because both the undo record and the closing notification need
    // the bytes after they have left the store.
    const std::string removed = doc.Range(pos, pos + length);
    const std::int64_t topDocLine = visibility.DocFromDisplay(topLine, doc.LineCount());
    const std::int64_t topPosition = doc.LineStart(topDocLine);
    std::int64_t lineOfPos = doc.LineFromPosition(pos);
    if (pos > doc.LineStart(lineOfPos)) ++lineOfPos;

    const std::int64_t linesAdded = doc.Delete(pos, length);
    const bool startsStep =
        source == EditSource::User && undo.Record(UndoAction::Kind::Delete, pos, removed);
    for (auto it = indicators.begin(); it != indicators.end();) {
        it->second.DeleteRange(pos, length);
        // Indicators left without a marked byte drop out of the map. Going on from what erase
        // returns keeps the iterator valid.
        it = it->second.AllZero() ? indicators.erase(it) : std::next(it);
    }
    if (linesAdded < 0) visibility.DeleteLines(lineOfPos, -linesAdded);
    if (linesAdded > 0) visibility.InsertLines(lineOfPos, linesAdded);
    anchor = MoveForDelete(anchor, pos, length);
    caret = MoveForDelete(caret, pos, length);
    std::int64_t line = doc.LineFromPosition(pos);
    // The cut closes to a single position, so one line is enough here, unlike after an insertion.
    Restyle(line, line);
    if (linesAdded != 0 && pos < topPosition) SetTopLine(topLine + linesAdded);
    SetTopLine(topLine); // the document may have become shorter than the view's top
    pendingUpdate |= sci::SC_UPDATE_CONTENT;
    if (linesAdded != 0) undoMultiLine = true;

    int type = sci::SC_MOD_DELETETEXT | performed | (startsStep ? sci::SC_STARTACTION : 0);
    type |= lastStepFlags;
    if ((lastStepFlags & sci::SC_LASTSTEPINUNDOREDO) && undoMultiLine) {
        type |= sci::SC_MULTILINEUNDOREDO;
    }
    NotifyModified(type, pos, length, linesAdded, removed.c_str());
    return true;
}

// Out-of-range ends are clamped, and an unchanged selection raises no update flag.
void EditorModel::Impl::SetSelection(std::int64_t newAnchor, std::int64_t newCaret) {
    newAnchor = std::clamp<std::int64_t>(newAnchor, 0, doc.Length());
    newCaret = std::clamp<std::int64_t>(newCaret, 0, doc.Length());
    if (newAnchor == anchor && newCaret == caret) return;
    // The chosen column outlives a move of the anchor alone, but not a move of the caret.
    if (newCaret != caret) chosenColumn.reset();
    anchor = newAnchor;
    caret = newCaret;
    pendingUpdate |= sci::SC_UPDATE_SELECTION;
}

void EditorModel::Impl::ClearSelection() {
    if (SelectionEmpty()) return;
    // Both ends are read first, since DeleteText moves the anchor and the caret.
    std::int64_t start = SelectionStart();
    std::int64_t end = SelectionEnd();
    BeginUndoAction();
    DeleteText(start, end - start);
    EndUndoAction();
    SetEmptySelection(start);
}

void EditorModel::Impl::SetTopLine(std::int64_t display) {
    // At least 0, so that the clamp below has a valid range. Passing topLine itself is a way to
    // clamp it again after lines have gone: with 30 display lines left, 40 becomes 29.
    std::int64_t highest = std::max<std::int64_t>(DisplayLines() - 1, 0);
    display = std::clamp<std::int64_t>(display, 0, highest);
    if (display == topLine) return;
    topLine = display;
    pendingUpdate |= sci::SC_UPDATE_V_SCROLL;
}

void EditorModel::Impl::EnsureCaretVisible() {
    std::int64_t line = doc.LineFromPosition(caret);
    std::int64_t display = visibility.DisplayFromDoc(line, doc.LineCount());
    if (display < topLine) {
        SetTopLine(display);
    } else if (display >= topLine + viewLines) {
        SetTopLine(display - viewLines + 1);
    }
}

// Returns where the caret belongs, or -1 when there was nothing to undo or a change is under way.
// Moving the caret is left to the caller.
std::int64_t EditorModel::Impl::PerformUndo() {
    if (modifying > 0 || !undo.CanUndo()) return -1;
    const UndoStep step = undo.TakeUndo();
    const std::size_t steps = step.size();
    undoMultiLine = false;
    std::int64_t newPos = -1;
    // Re-inserted runs (an undone backspace run) leave the caret after the whole run.
    std::int64_t runStart = -1;
    std::int64_t runLength = 0;
    std::int64_t previousPos = -1;
    std::int64_t previousLength = 0;
    // Runs backwards because each action's position presumes the ones recorded before it. The
    // decrement inside the test lets the unsigned index reach 0 without wrapping in the body.
    for (std::size_t i = steps; i-- > 0;) {
        const UndoAction& action = step[i];
        int flags =
            (steps > 1 ? sci::SC_MULTISTEPUNDOREDO : 0) | (i == 0 ? sci::SC_LASTSTEPINUNDOREDO : 0);
        const std::int64_t length = static_cast<std::int64_t>(action.bytes.size());
        if (action.kind == UndoAction::Kind::Insert) {
            DeleteText(action.position, length, EditSource::Undo, flags);
            newPos = action.position;
            runStart = -1;
            runLength = 0;
            previousPos = -1;
            previousLength = 0;
        } else {
            InsertText(action.position, action.bytes, EditSource::Undo, flags);
            newPos = action.position + length;
            // Backspacing over 10 to 13 records deletions at 12, 11 and 10. Undone, they go in at
            // 10, 11 and 12, each right after the previous one. Three forward deletions at 10 all
            // go back in at 10. Both count as one run and put the caret at 13.
            if (runLength > 0 && (action.position == previousPos ||
                                  action.position == previousPos + previousLength)) {
                runLength += length;
                newPos = runStart + runLength;
            } else {
                runStart = action.position;
                runLength = length;
            }
            previousPos = action.position;
            previousLength = length;
        }
    }
    return newPos;
}

// Replays forwards, in the recorded order, with the same return value convention as PerformUndo.
// The caret lands behind text put back and at the point of text removed.
std::int64_t EditorModel::Impl::PerformRedo() {
    if (modifying > 0 || !undo.CanRedo()) return -1;
    const UndoStep step = undo.TakeRedo();
    const std::size_t steps = step.size();
    undoMultiLine = false;
    std::int64_t newPos = -1;
    for (std::size_t i = 0; i < steps; ++i) {
        const UndoAction& action = step[i];
        int flags = (steps > 1 ? sci::SC_MULTISTEPUNDOREDO : 0) |
                    (i + 1 == steps ? sci::SC_LASTSTEPINUNDOREDO : 0);
        const std::int64_t length = static_cast<std::int64_t>(action.bytes.size());
        if (action.kind == UndoAction::Kind::Insert) {
            InsertText(action.position, action.bytes, EditSource::Redo, flags);
            newPos = action.position + length;
        } else {
            DeleteText(action.position, length, EditSource::Redo, flags);
            newPos = action.position;
        }
    }
    return newPos;
}

// --- the public face ---

EditorModel::EditorModel() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl type to destroy it.
EditorModel::~EditorModel() = default;

void EditorModel::SetNotificationSink(NotificationSink sink) {
    // An empty function is stored as null, which is what Notify tests for. Shared ownership lets
    // Notify hold the sink through a replacement.
    impl_->sink = sink ? std::make_shared<const NotificationSink>(std::move(sink)) : nullptr;
}

LRESULT EditorModel::Message(UINT message, WPARAM wParam, LPARAM lParam) {
    return impl_->Dispatch(message, wParam, lParam);
}

void EditorModel::SetHighlighting(bool on) {
    Impl& m = *impl_;
    if (on == m.highlighting) return;
    // Set before Restyle, which returns at once while the flag is off.
    m.highlighting = on;
    if (on) {
        m.Restyle(0, m.doc.LineCount() - 1);
    } else {
        // Switching off overwrites the styles already stored, which would otherwise still be read.
        const std::vector<unsigned char> plain(static_cast<std::size_t>(m.doc.Length()), 0);
        m.doc.SetStyles(0, plain.data(), m.doc.Length());
    }
}

void EditorModel::FlushUpdateUI() {
    impl_->FlushUpdateUI();
}

std::string EditorModel::Text() const {
    return impl_->doc.Range(0, impl_->doc.Length());
}
std::int64_t EditorModel::Length() const {
    return impl_->doc.Length();
}
std::int64_t EditorModel::Caret() const {
    return impl_->caret;
}
std::int64_t EditorModel::Anchor() const {
    return impl_->anchor;
}

// An indicator with no entry gives an empty list, and stretches with value 0 are left out.
std::vector<IndicatorRun> EditorModel::IndicatorRuns(int indicator) const {
    std::vector<IndicatorRun> runs;
    auto it = impl_->indicators.find(indicator);
    if (it == impl_->indicators.end()) return runs;
    for (const RunStyles::Run& run : it->second.NonZeroRuns()) {
        runs.push_back(IndicatorRun{run.start, run.end, run.value});
    }
    return runs;
}

} // namespace kavrel::host

// An in-memory editor that answers Scintilla's messages the way the host's control does, plus the
// user's own editing actions. It knows nothing of windows: notifications go to a sink, which the
// window wrapper turns into WM_NOTIFY to the parent.
//
// The sink may send messages back from inside a notification. As in the control, the document
// cannot change while a change is being announced (SCN_MODIFIED): edits asked for then are
// refused. From SCN_CHARADDED and SCN_UPDATEUI anything may be done. The view may scroll until
// the last line is the top line (the control's "end at last line" switched off), so that a short
// document can still be shown from any line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/scintilla.h"

namespace kavrel::host {

struct IndicatorRun {
    std::int64_t start;
    std::int64_t end;
    int value;
};

class EditorModel {
public:
    EditorModel();
    ~EditorModel();
    EditorModel(const EditorModel&) = delete;
    EditorModel& operator=(const EditorModel&) = delete;

    // A Scintilla message, answered as the real control answers it.
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam);

    // Receives every notification record (nmhdr left for the sink to fill in).
    using NotificationSink = std::function<void(sci::Notification32&)>;
    void SetNotificationSink(NotificationSink sink);

    // User actions. Each ends with one SCN_UPDATEUI when it changed the text, the selection or
    // the scroll.
    void TypeCharacter(std::string_view utf8Character); // one character, as a key press
    void PressEnter();
    void Backspace();
    void Delete();
    void MoveLeft();
    void MoveRight();
    void MoveUp();
    void MoveDown();
    void MoveHome(); // to the first non-blank; from there, to the line start
    void MoveEnd();
    void PlaceCaret(std::int64_t pos);                    // a click: caret there, nothing selected
    void Select(std::int64_t anchor, std::int64_t caret); // a drag from anchor to caret
    void SetClipboard(std::string text); // SCI_PASTE inserts it, line ends converted
    void Undo();
    void Redo();
    void ScrollTo(std::int64_t documentLine);
    void HideLines(std::int64_t first, std::int64_t last);
    void ShowAllLines();
    void SetViewLines(std::int64_t lines);
    // The host IDE's highlighting, on from the start: each edit restyles the lines it touched.
    // Off, the control is as bare as one without a lexer, and every style reads 0.
    void SetHighlighting(bool on);
    // Sends the pending SCN_UPDATEUI, if any; for actions that arrive as messages (SCI_PASTE).
    void FlushUpdateUI();

    // Direct reads for hosts and tests.
    std::string Text() const;
    std::int64_t Length() const;
    std::int64_t Caret() const;
    std::int64_t Anchor() const;
    std::vector<IndicatorRun> IndicatorRuns(int indicator) const;
    std::int64_t LineCount() const;
    std::int64_t FirstVisibleLine() const; // a display line, as SCI_GETFIRSTVISIBLELINE
    std::int64_t ViewLines() const;
    int StyleAt(std::int64_t pos) const;
    const std::string& Clipboard() const;

    struct Impl; // the implementation's files share it

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace kavrel::host

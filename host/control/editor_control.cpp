// What the control does the same on every platform: caret moves and views set by messages, and
// every read. The rest (the window, typing, keys, the clipboard, the message loop) is per platform.
#include <cstdint>
#include <string>
#include <vector>

#include "control/editor_control.h"
#include "editor/scintilla.h"

namespace kavrel::host {

void EditorControl::SetShortcut(ShortcutKey key, std::function<void()> action) {
    (key == ShortcutKey::Enter ? enterShortcut_ : tabShortcut_) = std::move(action);
}

bool EditorControl::RunShortcut(ShortcutKey key) {
    // An unset or emptied shortcut gives false, and PressEnter and PressTab then send the key
    // through the key map and pump themselves. On true they return at once, so the pump below is
    // the shortcut's own.
    const std::function<void()>& action = key == ShortcutKey::Enter ? enterShortcut_ : tabShortcut_;
    if (!action) return false;
    action();
    Pump();
    return true;
}

void EditorControl::PlaceCaret(std::int64_t pos) {
    Select(pos, pos);
}

// The ends keep their order: Select(9, 4) leaves the caret at 4, before its anchor.
void EditorControl::Select(std::int64_t anchor, std::int64_t caret) {
    Send(sci::SCI_SETSEL, static_cast<WPARAM>(anchor), static_cast<LPARAM>(caret));
    // The mouse leaves the caret where it points: Up and Down keep that column.
    Send(sci::SCI_CHOOSECARETX);
    Pump();
}

void EditorControl::ScrollTo(std::int64_t documentLine) {
    const LRESULT displayLine =
        Send(sci::SCI_VISIBLEFROMDOCLINE, static_cast<WPARAM>(documentLine));
    Send(sci::SCI_SETFIRSTVISIBLELINE, static_cast<WPARAM>(displayLine));
    Pump();
}

void EditorControl::HideLines(std::int64_t first, std::int64_t last) {
    Send(sci::SCI_HIDELINES, static_cast<WPARAM>(first), static_cast<LPARAM>(last));
    Pump();
}

void EditorControl::ShowAllLines() {
    // Lines count from 0 and even an empty document has one, so the last index is never below 0.
    Send(sci::SCI_SHOWLINES, 0, static_cast<LPARAM>(LineCount() - 1));
    Pump();
}

std::string EditorControl::Text() const {
    const std::int64_t length = Length();
    // One byte more than the text, for the terminating zero SCI_GETTEXT writes; the resize drops
    // it again.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    Send(sci::SCI_GETTEXT, static_cast<WPARAM>(length + 1), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::int64_t EditorControl::Length() const {
    return Send(sci::SCI_GETLENGTH);
}
std::int64_t EditorControl::Caret() const {
    return Send(sci::SCI_GETCURRENTPOS);
}
std::int64_t EditorControl::Anchor() const {
    return Send(sci::SCI_GETANCHOR);
}

std::vector<IndicatorRun> EditorControl::IndicatorRuns(int indicator) const {
    std::vector<IndicatorRun> runs;
    const std::int64_t length = Length();
    // Walks stretches of equal value, gaps included. With length 20 and value 1 on 5 to 9, start
    // goes 0, 5, 9, 20 and only {5, 9, 1} is kept.
    for (std::int64_t start = 0; start < length;) {
        const auto value = static_cast<int>(
            Send(sci::SCI_INDICATORVALUEAT, static_cast<WPARAM>(indicator), start));
        std::int64_t end = Send(sci::SCI_INDICATOREND, static_cast<WPARAM>(indicator), start);
        // An end that does not advance, as for an indicator set nowhere, would loop forever; the
        // rest of the document then counts as one stretch.
        if (end <= start || end > length) end = length;
        if (value != 0) runs.push_back(IndicatorRun{start, end, value});
        start = end;
    }
    return runs;
}

std::int64_t EditorControl::LineCount() const {
    return Send(sci::SCI_GETLINECOUNT);
}
std::int64_t EditorControl::FirstVisibleLine() const {
    return Send(sci::SCI_GETFIRSTVISIBLELINE);
}
std::int64_t EditorControl::ViewLines() const {
    return Send(sci::SCI_LINESONSCREEN);
}
int EditorControl::StyleAt(std::int64_t pos) const {
    return static_cast<int>(Send(sci::SCI_GETSTYLEAT, static_cast<WPARAM>(pos)));
}

} // namespace kavrel::host

#include "highlight/highlight.h"

#include "editor/editor_layer.h"
#include "editor/scintilla.h"
#include "hook/hook.h"
#include "hook/tool_contract.h"

namespace kavrel {

HighlightState highlight;

void ResetHighlightState() {
    highlight = HighlightState{};
}

namespace {

// The editor compares a search text at every position of the document, so a long selection over
// long runs of one character (a block of blanks, say) costs the document's length times the
// selection's: seconds of a frozen editor for a few kilobytes. Occurrences are wanted of words and
// short phrases; a longer selection is left unmarked.
constexpr std::int64_t LongestHighlightedSelection = 256;

} // namespace

void HighlightSelection() {
    // The IDE marks the selected word itself: not even the selection is asked for.
    if (hook.Binding.Config.HighlightOff()) return;
    // Update-UI comes for every scroll and repaint: an unchanged selection costs two queries.
    if (AskEditor(sci::SCI_GETSELECTIONSTART) == highlight.LastSelStart &&
        AskEditor(sci::SCI_GETSELECTIONEND) == highlight.LastSelEnd)
        return;
    highlight.LastSelStart = AskEditor(sci::SCI_GETSELECTIONSTART);
    highlight.LastSelEnd = AskEditor(sci::SCI_GETSELECTIONEND);

    SendEditor(sci::SCI_SETINDICATORCURRENT, contract::OccurrenceIndicator, 0);
    SendEditor(sci::SCI_INDICATORCLEARRANGE, 0, AskEditor(sci::SCI_GETTEXTLENGTH));
    if (highlight.LastSelStart == highlight.LastSelEnd) return;
    if (highlight.LastSelEnd - highlight.LastSelStart > LongestHighlightedSelection) return;

    const Text selected = GetRangeText(highlight.LastSelStart, highlight.LastSelEnd);
    // A selection that did not come through whole would be searched as some other text.
    if (selected.empty() || !editorLayer.TextIntact) return;

    const std::int64_t length = AskEditor(sci::SCI_GETTEXTLENGTH);
    SetFoundRange(0, length);
    while (FindWord(selected, Ignore, Ignore, true, false)) {
        const FoundRangeValue match = FoundRange();
        SendEditor(sci::SCI_INDICATORFILLRANGE, static_cast<WPARAM>(match.start),
                   static_cast<LPARAM>(match.end - match.start));
        // Resume behind the match; an editor that reported no progress would loop for ever.
        if (match.end <= match.start) break;
        SetFoundRange(match.end, length);
    }
}

void ApplyHighlightSwitch() {
    const bool off = hook.Binding.Config.HighlightOff();
    if (off) {
        SendEditor(sci::SCI_SETINDICATORCURRENT, contract::OccurrenceIndicator, 0);
        SendEditor(sci::SCI_INDICATORCLEARRANGE, 0, AskEditor(sci::SCI_GETTEXTLENGTH));
    }
    if (off != highlight.Off) {
        highlight.Off = off;
        // No selection ends here, so whatever is selected when the highlight comes back is new.
        highlight.LastSelStart = highlight.LastSelEnd = -1;
    }
}

} // namespace kavrel

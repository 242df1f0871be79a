// What the PureBasic IDE itself does to the text of its editors, in its own handlers of the
// editor's notifications (before any hook sees them): the indentation on Enter in its three modes,
// the correction of keywords' case, and its own highlight of a repeated selection.
#pragma once

#include <cstdint>

#include "platform/win32.h"

namespace kavrel::host {

enum class IndentMode {
    Sensitive, // the IDE's default: the line left and the new line re-indented by keywords
    Block,     // the new line starts with the leading blanks of the line above
    Columns,   // the new line takes the line above's indentation in columns (blanks that moved
               // down with the text are part of it), the caret after it: what scenario files
               // call host-indent, the host indentation every kavrel version was written against
    None       // the new line starts at column 0
};

// The indicator the IDE draws its repeated-selection highlight with.
constexpr int IdeRepeatIndicator = 2;

// Set up once per editor, as the IDE sets up each of its editors: its word characters (also what
// the control's whole-word searches call a word), and, when it draws the repeated-selection
// highlight, that indicator's look.
void PrepareIdeEditor(HWND editor, bool repeatHighlight);

// The indentation of the new line after a line end was added, in Block mode.
void IndentNewLineAsBlock(HWND editor);
// The same in Columns mode.
void IndentNewLineInColumns(HWND editor);
// Sensitive mode: the line left and the new line re-indented in one undo action, the caret at the
// new line's indentation.
void IndentNewLineSensitive(HWND editor);
// The re-indent of the lines first..last alone, each rewritten whole, changed or not.
void ReindentSensitive(HWND editor, std::int64_t first, std::int64_t last);

// Every keyword of the lines first..last not in the IDE's spelling is rewritten in it, with the
// control's undo collection off; `keepCaretWord` spares the word the caret is in or ends. Anchor
// and caret are put back. True when something was rewritten.
bool CorrectKeywordCase(HWND editor, std::int64_t first, std::int64_t last, bool keepCaretWord);

// The IDE's highlight of the selection: when exactly one whole word is selected, every other
// whole-word occurrence of it, in any case, on IdeRepeatIndicator; otherwise none.
void HighlightRepeatedSelection(HWND editor);

} // namespace kavrel::host

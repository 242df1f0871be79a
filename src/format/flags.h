// The bit sets that switch the effects of the formatting operations on and off, named once. The
// hook passes the literal values of the paste reformat; the checks below keep them in step.
#pragma once

namespace kavrel {

// SelectRange: what the reformat range is taken from.
namespace select_flags {
constexpr unsigned CaptureCaret = 1;  // CaretPos and CaretLine from the editor's caret
constexpr unsigned FromViewTop = 2;   // from the top of the view (or below a folded line)
constexpr unsigned FromInsertion = 4; // from the line of the last insertion
constexpr unsigned WholeDocument = 8; // every line, and no line is the caret's
} // namespace select_flags

// ReformatLines: what happens to the range and the caret line.
namespace reformat_flags {
constexpr unsigned CaretLineCode = 1; // the caret line's code before the caret is normalised
constexpr unsigned RangeSpacing = 2;  // the range's lines are normalised and trimmed
constexpr unsigned CommentBox = 4;    // a comment separator or comment block is completed first
constexpr unsigned Reindent = 8;      // every line, and the caret line, is re-indented
constexpr unsigned NoCaretLine = 16;  // the range alone: the caret line gets no pass of its own
} // namespace reformat_flags

// FormatLine: the pass over one line.
namespace line_flags {
constexpr unsigned CaretLinePass = 1;     // the caret line: the line ends at the caret
constexpr unsigned NormaliseSegments = 2; // its code segments go to the spacing normaliser
constexpr unsigned TrimTrailing = 4;      // trailing blanks go
constexpr unsigned Reindent = 8;          // its indentation is set
} // namespace line_flags

// The whole source on the user's command: every line as a pasted line above the caret is.
constexpr unsigned WholeSourceReformatFlags =
    reformat_flags::RangeSpacing | reformat_flags::Reindent | reformat_flags::NoCaretLine;

// The paste reformat as the hook asks for it: SelectRange (5), ReformatLines (11).
constexpr unsigned PasteSelectFlags = 5;
constexpr unsigned PasteReformatFlags = 11;
static_assert(PasteSelectFlags == (select_flags::CaptureCaret | select_flags::FromInsertion));
static_assert(PasteReformatFlags == (reformat_flags::CaretLineCode | reformat_flags::RangeSpacing |
                                     reformat_flags::Reindent));

} // namespace kavrel

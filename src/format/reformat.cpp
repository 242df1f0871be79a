// Typing triggers and the reformat driver: which lines a reformat covers, and running it as one
// undo step of the editor.
#include "format/reformat.h"

#include <algorithm>
#include <cstdint>

#include "editor/editor_layer.h"
#include "format/flags.h"
#include "format/format_state.h"
#include "format/regions.h"
#include "hook/hook.h"

namespace kavrel {

FormatState format;
FormatCounts formatCounts;
FormatSwitches formatSwitches;

namespace {

using namespace select_flags;
using namespace reformat_flags;
using line_flags::CaretLinePass;
using line_flags::NormaliseSegments;
using line_flags::TrimTrailing;

// The style the host's highlighter gives keywords; a blank after one may close a block.
constexpr LRESULT KeywordStyle = 2;

std::int64_t LineOf(std::int64_t pos) {
    return AskEditor(sci::SCI_LINEFROMPOSITION, static_cast<WPARAM>(pos));
}

// Keeps the undo action balanced on every way out of a reformat.
class UndoAction {
public:
    UndoAction() { SendEditor(sci::SCI_BEGINUNDOACTION, 0, 0); }
    ~UndoAction() { SendEditor(sci::SCI_ENDUNDOACTION, 0, 0); }
    UndoAction(const UndoAction&) = delete;
    UndoAction& operator=(const UndoAction&) = delete;
};

// The regions of the editor the reformat works in, found before its first line and let go after
// its last, on every way out.
class RegionsInUse {
public:
    RegionsInUse() { PrepareRegions(); }
    ~RegionsInUse() {
        regions.current = nullptr;
        DropLineView(); // nothing after the reformat may read it
    }
    RegionsInUse(const RegionsInUse&) = delete;
    RegionsInUse& operator=(const RegionsInUse&) = delete;
};

bool BlankFollowsKeyword() {
    const std::int64_t before = format.CaretPos - 2; // the byte before the typed blank
    if (before < 0) return false;
    if (SendEditor(sci::SCI_GETSTYLEAT, static_cast<WPARAM>(before), 0) != KeywordStyle)
        return false;
    return FindPattern("\\w", before, before + 1);
}

bool IsBlankByte(unsigned char c) {
    return c == ' ' || c == '\t';
}

// A place in the text told by the code around it, not by its position: a reformat moves blanks
// only, so the same code stands on the same line afterwards, wherever its blanks went.
struct CodePlace {
    std::int64_t line = 0;
    std::int64_t codeBefore = 0; // bytes between the line's start and the place that are no blank
    bool beforeCode = false;     // the byte after it is no blank (nor the line's end)
    std::int64_t column = 0;     // bytes from the line's start: among blanks with no code before
};

CodePlace PlaceOf(std::int64_t pos) {
    CodePlace place;
    place.line = LineOf(pos);
    const std::int64_t start = AskEditor(sci::SCI_POSITIONFROMLINE, place.line);
    const std::int64_t end = AskEditor(sci::SCI_GETLINEENDPOSITION, place.line);
    pos = std::clamp(pos, start, std::max(start, end));
    DocumentBytes bytes = DocumentBytesOf(start, end);
    for (std::int64_t i = start; i < pos; ++i)
        if (!IsBlankByte(ByteAt(bytes, i))) ++place.codeBefore;
    place.beforeCode = pos < end && !IsBlankByte(ByteAt(bytes, pos));
    place.column = pos - start;
    return place;
}

std::int64_t PositionOf(const CodePlace& place) {
    // An editor that answers no lines at all still gets a line to look at.
    const std::int64_t lastLine = std::max<std::int64_t>(0, AskEditor(sci::SCI_GETLINECOUNT) - 1);
    const std::int64_t line = std::clamp<std::int64_t>(place.line, 0, lastLine);
    const std::int64_t start = AskEditor(sci::SCI_POSITIONFROMLINE, line);
    const std::int64_t end = std::max(start, AskEditor(sci::SCI_GETLINEENDPOSITION, line));
    if (place.codeBefore == 0 && !place.beforeCode) return std::min(start + place.column, end);
    DocumentBytes bytes = DocumentBytesOf(start, end);
    std::int64_t pos = start;
    for (std::int64_t seen = 0; pos < end && seen < place.codeBefore; ++pos)
        if (!IsBlankByte(ByteAt(bytes, pos))) ++seen;
    if (place.beforeCode)
        while (pos < end && IsBlankByte(ByteAt(bytes, pos))) ++pos;
    return pos;
}

} // namespace

void OnCharAdded(std::int64_t ch) {
    switch (ch) {
        case ' ':
        case '\t':
            SelectRange(CaptureCaret);
            if (BlankFollowsKeyword()) {
                SelectRange(FromViewTop);
                ReformatLines(RangeSpacing | Reindent);
            }
            return;
        case '\n':
            SelectRange(CaptureCaret | FromViewTop);
            ReformatLines(RangeSpacing | CommentBox | Reindent);
            return;
        case '(':
        case ')':
        case ',':
        case ':':
        case ';':
        case '=':
            SelectRange(CaptureCaret);
            ReformatLines(CaretLineCode);
            return;
        default: return;
    }
}

void SelectRange(unsigned flags) {
    if (flags & CaptureCaret) {
        format.CaretPos = AskEditor(sci::SCI_GETCURRENTPOS);
        format.CaretLine = LineOf(format.CaretPos);
    }
    if (flags & WholeDocument) {
        // The first line is the reference as it is for a paste, and nothing lies above it.
        format.CaretLine = -1;
        format.RangeFromInsertion = true;
        format.RangeFirst = 0;
        format.RangeLast = AskEditor(sci::SCI_GETLINECOUNT) - 1;
        return;
    }
    if (flags & (FromInsertion | FromViewTop)) format.RangeFromInsertion = flags & FromInsertion;
    if (flags & FromInsertion) {
        format.RangeFirst = LineOf(hook.InsertPos);
        format.RangeLast = format.CaretLine - 1;
    } else if (flags & FromViewTop) {
        // The editor reports the top of the view as a display line; it is taken as a document
        // line as it stands, and folded lines above the caret cut the range short instead.
        format.RangeFirst = AskEditor(sci::SCI_GETFIRSTVISIBLELINE);
        format.RangeLast = format.CaretLine - 1;
        for (std::int64_t i = format.RangeLast; i >= format.RangeFirst; --i) {
            if (SendEditor(sci::SCI_GETLINEVISIBLE, static_cast<WPARAM>(i), 0) == 0) {
                format.RangeFirst = i + 1;
                break;
            }
        }
    } else {
        return;
    }
    // The first line of a range is the indentation reference of the lines below it, so it must
    // not end in a continuation marker: the line below it would be a continuation of it.
    while (format.RangeFirst >= 0 && EndsInContinuationMarker(format.RangeFirst))
        --format.RangeFirst;
}

void ReformatLines(unsigned flags) {
    LineContext& line = editorLayer.Line;
    const UndoAction undo;
    const RegionsInUse regionsInUse;
    format.IndentSettingsKnown = false;
    format.WordBytesAsked = false;
    format.PrevLineColumns = -1;
    // A comment box is not built or continued in a region left alone, nor from its last line.
    if ((flags & CommentBox) && !LineLeftAlone(format.CaretLine) &&
        !LineLeftAlone(format.CaretLine - 1)) {
        LoadLineContext(format.CaretLine, formatSwitches.LineShortcuts);
        CompleteCommentBox();
    }
    unsigned lineFlags = (flags & RangeSpacing) ? (NormaliseSegments | TrimTrailing) : 0;
    if (flags & Reindent) {
        format.AlignActive = false;
        format.AlignFromThisLine = false;
        format.AlignColumn = 0;
        format.AlignPointOffset = 0;
        format.PendingAlign = 0;
        lineFlags |= line_flags::Reindent;
    }
    // A pass with no effects changes nothing, and what it leaves is cleared before it matters.
    if (lineFlags != 0) {
        for (std::int64_t i = format.RangeFirst; i <= format.RangeLast; ++i) {
            LoadLineContext(i, formatSwitches.LineShortcuts);
            FormatLine(lineFlags);
        }
    }
    if (flags & NoCaretLine) return;
    LoadLineContext(format.CaretLine, formatSwitches.LineShortcuts);
    format.CaretPos = AskEditor(sci::SCI_GETCURRENTPOS); // the edits above moved it
    unsigned caretFlags = CaretLinePass;
    if ((flags & CaretLineCode) && format.CaretPos > line.IndentPos)
        caretFlags |= NormaliseSegments;
    if (flags & Reindent) caretFlags |= line_flags::Reindent;
    FormatLine(caretFlags);
}

void ReformatWholeSource() {
    const std::int64_t firstVisible = AskEditor(sci::SCI_GETFIRSTVISIBLELINE);
    const std::int64_t xOffset = AskEditor(sci::SCI_GETXOFFSET);
    const CodePlace anchor = PlaceOf(AskEditor(sci::SCI_GETANCHOR));
    const CodePlace caret = PlaceOf(AskEditor(sci::SCI_GETCURRENTPOS));
    SelectRange(WholeDocument);
    ReformatLines(WholeSourceReformatFlags);
    // Setting the selection scrolls to the caret; the view is put back after it.
    SendEditor(sci::SCI_SETSEL, static_cast<WPARAM>(PositionOf(anchor)),
               static_cast<LPARAM>(PositionOf(caret)));
    SendEditor(sci::SCI_SETFIRSTVISIBLELINE, static_cast<WPARAM>(firstVisible), 0);
    SendEditor(sci::SCI_SETXOFFSET, static_cast<WPARAM>(xOffset), 0);
}

void ResetFormatState() {
    format = FormatState{};
    ResetRegionState();
}

} // namespace kavrel

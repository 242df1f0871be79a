// The pass over one line: its code segments (the stretches outside literals and the comment) go
// to the spacing normaliser, then the line is counted, aligned and indented, the caret is put
// back and trailing blanks go. Positions still needed after an edit are shifted by its delta.
#include <cstring>
#include <string_view>

#include "editor/editor_layer.h"
#include "format/flags.h"
#include "format/format_state.h"
#include "format/regions.h"

namespace kavrel {
namespace {

using namespace line_flags;

// The line's bytes as they stand since the pass's last edit, taken when first needed.
struct LineBytes {
    DocumentBytes view;
    bool taken = false;
};

DocumentBytes& CurrentBytes(LineBytes& bytes) {
    if (!bytes.taken) {
        const LineContext& line = editorLayer.Line;
        if (const LineView* view = LoadedView()) {
            bytes.view = view->bytes;
        } else {
            bytes.view = DocumentBytesOf(line.LineStart - 1, line.LineEnd + 1);
            TakeDocumentView(bytes.view);
        }
        bytes.taken = true;
    }
    return bytes.view;
}

// The text of FoundRange as GetRangeText reads it, from the line's view where it holds it.
Text FoundText() {
    const FoundRangeValue found = FoundRange();
    Text text;
    const LineView* view = LoadedView();
    if (view && ViewText(*view, found.start, found.end, text)) return text;
    return GetRangeText(Ignore, Ignore);
}

// The editor's search for `pattern`, or the scan that finds the same from the bytes; the
// registers are left as that search leaves them.
bool FindAsPattern(const DocumentBytes& bytes, const Text& pattern, std::int64_t start,
                   std::int64_t end, std::string_view stops, bool runBefore) {
    switch (ScanAsSearch(bytes, start, end, stops, runBefore)) {
        case ScanAnswer::NotFound: return false;
        case ScanAnswer::Found: return true;
        case ScanAnswer::AskTheEditor: break;
    }
    return FindPattern(pattern, start, end);
}

// Finds the quote that closes the literal opened by the quote at openPos; FoundRange holds it on
// success. In a literal opened by ~" a backslash escapes the quote after it; plain "…" and '…'
// literals have no escapes. Only searches run here: the bytes stay valid.
bool FindClosingQuote(DocumentBytes& bytes, char quote, std::int64_t openPos) {
    const Text pattern(1, quote);
    const std::int64_t lineEnd = editorLayer.Line.LineEnd;
    const bool escapes =
        quote == '"' && openPos > editorLayer.Line.LineStart && ByteAt(bytes, openPos - 1) == '~';
    std::int64_t from = openPos + 1;
    while (FindAsPattern(bytes, pattern, from, lineEnd, pattern, false)) {
        const std::int64_t quotePos = FoundRange().start;
        if (!escapes || !FollowsOddBackslashRun(bytes, quotePos, openPos + 1)) return true;
        from = quotePos + 1;
    }
    return false;
}

void PassSegments(unsigned flags) {
    LineContext& line = editorLayer.Line;
    format.SegmentStart = line.IndentPos;
    // Without normalising, walking the segments would change nothing.
    if (!(flags & NormaliseSegments)) return;
    static const Text segmentPattern = "[^\"';]*";
    LineBytes bytes;
    for (;;) {
        if (!FindAsPattern(CurrentBytes(bytes), segmentPattern, format.SegmentStart, line.LineEnd,
                           "\"';", true))
            return;
        const std::int64_t stop = FoundRange().end;
        const auto stopChar = ByteAt(CurrentBytes(bytes), stop);
        // The ";" that opens a comment ends the segment before it and belongs to it.
        if (stopChar == ';') SetFoundRange(FoundRange().start, stop + 1);
        format.SegmentText = FoundText();
        ++formatCounts.SegmentsMet;
        // The code of a "!" line is inline assembler or C, passed on verbatim: a blank there can
        // change what it means («!JZ .EndIf»), so none is moved.
        if (format.SegmentStart == line.IndentPos && !format.SegmentText.empty() &&
            format.SegmentText[0] == '!') {
            ++formatCounts.SegmentsSkipped;
            return;
        }
        std::int64_t segmentDelta = 0;
        // A segment that lost characters on the way in is never written back: it stays as it is.
        if (format.SegmentText.empty() || !editorLayer.TextIntact) ++formatCounts.SegmentsSkipped;
        if (!format.SegmentText.empty() && editorLayer.TextIntact) {
            format.EditDelta = 0;
            NormaliseSpacing();
            bytes.taken = false; // it may have edited the line
            line.LineEnd += format.EditDelta;
            segmentDelta = format.EditDelta;
        }
        if (stopChar != '"' && stopChar != '\'') return;
        // A literal left open runs to the end of the line: nothing after it is code.
        if (!FindClosingQuote(CurrentBytes(bytes), stopChar, stop + segmentDelta)) return;
        format.SegmentStart = FoundRange().end;
    }
}

} // namespace

namespace {

// Most lines hold no ";" at all, and their bytes, read in place, say so without a message more.
bool HoldsSemicolon(const LineContext& line) {
    DocumentBytes bytes = formatSwitches.LineShortcuts
                              ? BytesFor(line.LineStart, line.LineEnd)
                              : DocumentBytesOf(line.LineStart, line.LineEnd);
    if (bytes.bytes && bytes.start <= line.LineStart && bytes.end >= line.LineEnd)
        return line.LineEnd > line.LineStart &&
               std::memchr(bytes.bytes + (line.LineStart - bytes.start), ';',
                           static_cast<std::size_t>(line.LineEnd - line.LineStart)) != nullptr;
    for (Position p = line.LineStart; p < line.LineEnd; ++p)
        if (ByteAt(bytes, p) == ';') return true;
    return false;
}

} // namespace

void FormatLine(unsigned flags) {
    LineContext& line = editorLayer.Line;
    // Where the line's trailing comment stands before the pass, for a comment-only line below it
    // that stands under it; the first line of a range has none above it to follow.
    const bool reindent = (flags & Reindent) != 0;
    if (reindent && line.CurrentLine <= format.RangeFirst) format.CommentAnchorLine = -1;
    const Column commentBefore = reindent && line.CurrentLine >= 0 && HoldsSemicolon(line) &&
                                         IsCommentOnlyLine(line.CurrentLine + 1)
                                     ? TrailingCommentColumn(line.CurrentLine)
                                     : -1;
    if (flags & CaretLinePass) line.LineEnd = format.CaretPos;
    // A line in a region left alone is neither spaced nor trimmed nor re-indented, but its
    // keywords and its indentation still lead the lines after it.
    format.LeaveLineAlone = LineLeftAlone(line.CurrentLine);
    if (format.LeaveLineAlone) flags &= ~(NormaliseSegments | TrimTrailing);
    PassSegments(flags);

    format.WordCount = 0;
    const LineView* view = LoadedView();
    if (!view || !ViewText(*view, view->start, view->end, format.LineText))
        format.LineText = GetRangeText(line.CurrentLine, Ignore);
    CountBlockKeywords();
    ComputeContinuation();

    if (flags & Reindent) {
        format.EditDelta = 0;
        ApplyIndentation();
        line.IndentPos += format.EditDelta;
        line.LineEnd += format.EditDelta;
    }
    if (flags & CaretLinePass) {
        // A caret inside indentation that shrank by more than the caret's distance from the line
        // start would land on the line above; it stays on its line, at the start.
        format.CaretPos = line.LineEnd < line.LineStart ? line.LineStart : line.LineEnd;
        SendEditor(sci::SCI_GOTOPOS, static_cast<WPARAM>(format.CaretPos), 0);
    }
    if (flags & TrimTrailing) TrimTrailingBlanks();
    if (commentBefore >= 0) {
        format.CommentAnchorLine = line.CurrentLine;
        format.CommentAnchorBefore = commentBefore;
        format.CommentAnchorAfter = TrailingCommentColumn(line.CurrentLine);
    }
}

bool FollowsOddBackslashRun(DocumentBytes& bytes, Position pos, Position from) {
    Position backslashes = 0;
    for (Position p = pos - 1; p >= from && ByteAt(bytes, p) == '\\'; --p) ++backslashes;
    return backslashes % 2 == 1;
}

void TrimTrailingBlanks() {
    LineContext& line = editorLayer.Line;
    if (line.CurrentLine < 0) return; // the empty line before the document
    // What the editor's search for "\s+$" over the line finds: the run of blanks that reaches the
    // line's end. Its engine would try the pattern at every byte of every run of blanks on the
    // line, reading the rest of the run each time; walking back from the end reads each byte of
    // the trailing run once, and a line without trailing blanks costs one read, as the search did.
    // The line's start has not moved since it was loaded: every edit of the pass lies after it.
    const LineView* view = LoadedView();
    const std::int64_t end =
        view ? view->end
             : SendEditor(sci::SCI_GETLINEENDPOSITION, static_cast<WPARAM>(line.CurrentLine), 0);
    std::int64_t runStart = end;
    DocumentBytes bytes = view ? view->bytes : DocumentBytesOf(line.LineStart, end);
    while (runStart > line.LineStart &&
           IsSpaceOrTab(static_cast<char>(ByteAt(bytes, runStart - 1))))
        --runStart;
    // None, or a line of nothing but blanks, which keeps them.
    if (runStart == end || runStart <= line.LineStart) return;
    SetFoundRange(runStart, end);
    ReplaceRange("", Ignore, Ignore);
    if (line.LineEnd > runStart) line.LineEnd = runStart;
}

} // namespace kavrel

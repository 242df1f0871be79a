#include <algorithm>

#include "editor/editor_layer.h"
#include "format/format_state.h"

namespace kavrel {

namespace {

// The editor's tab width, asked once per reformat when the shortcuts are on (nothing in a
// reformat sets it).
std::int64_t TabWidth() {
    if (!formatSwitches.LineShortcuts) return AskEditor(sci::SCI_GETTABWIDTH);
    if (!format.IndentSettingsKnown) {
        format.TabWidth = AskEditor(sci::SCI_GETTABWIDTH);
        format.UseTabs = AskEditor(sci::SCI_GETUSETABS) != 0;
        format.IndentSettingsKnown = true;
    }
    return format.TabWidth;
}

bool UseTabs() {
    if (!formatSwitches.LineShortcuts) return AskEditor(sci::SCI_GETUSETABS) != 0;
    TabWidth();
    return format.UseTabs;
}

// Line −1 stands before the document when a reformat range starts above line 0: an empty line at
// column 0. The editor is never asked about it.
Column IndentationOf(Line line) {
    if (line < 0) return 0;
    if (formatSwitches.LineShortcuts && line == format.PrevLine && format.PrevLineColumns >= 0)
        return format.PrevLineColumns;
    const LineView* view = LoadedView();
    if (view && view->line == line) return ViewIndentation(*view, TabWidth());
    return AskEditor(sci::SCI_GETLINEINDENTATION, line);
}

// The indentation the editor writes for a width of `columns` under its setting: spaces, or tabs
// then the spaces of a remainder.
Text IndentationFor(std::int64_t columns) {
    columns = std::max<std::int64_t>(columns, 0);
    if (!UseTabs()) return Text(static_cast<std::size_t>(columns), ' ');
    const std::int64_t tabWidth = std::max<std::int64_t>(TabWidth(), 1);
    return Text(static_cast<std::size_t>(columns / tabWidth), '\t') +
           Text(static_cast<std::size_t>(columns % tabWidth), ' ');
}

// Whether the viewed line's indentation is `wanted`, byte for byte; the view holds the line.
bool ViewHoldsIndentation(const LineView& view, const Text& wanted) {
    const Position indentEnd = ViewIndentPosition(view);
    return indentEnd - view.start == TextLength(wanted) &&
           std::equal(wanted.begin(), wanted.end(),
                      view.bytes.bytes + (view.start - view.bytes.start));
}

// Whether the document holds `wanted` at `start`, read with one copy.
bool HoldsAt(std::int64_t start, const Text& wanted) {
    const std::int64_t end = start + TextLength(wanted);
    if (start < 0 || end > INT32_MAX) return false;
    std::string bytes(wanted.size() + 1, '\0');
    sci::TextRange request{};
    request.chrg.cpMin = static_cast<std::int32_t>(start);
    request.chrg.cpMax = static_cast<std::int32_t>(end);
    request.lpstrText = bytes.data();
    SendEditor(sci::SCI_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&request));
    return bytes.compare(0, wanted.size(), wanted) == 0;
}

// The editor leaves an indentation of the right width alone, whatever it is made of; a tab under
// "spaces" (or spaces under "tabs") is rewritten here into what the editor would have written.
// `indentEnd`: where the line's indentation ends now. Returns where it ends afterwards.
std::int64_t WriteIndentationCharacters(std::int64_t indentEnd) {
    const LineContext& ctx = editorLayer.Line;
    const std::int64_t columns = IndentationOf(ctx.CurrentLine);
    const Text wanted = IndentationFor(columns);
    const LineView* view = LoadedView();
    if (view && view->line == ctx.CurrentLine && ViewIndentPosition(*view) == indentEnd &&
        ViewHoldsIndentation(*view, wanted))
        return indentEnd;
    const std::int64_t length = indentEnd - ctx.LineStart;
    if (length == TextLength(wanted) && (length == 0 || HoldsAt(ctx.LineStart, wanted)))
        return indentEnd;
    ReplaceRange(wanted, ctx.LineStart, indentEnd);
    return ctx.LineStart + TextLength(wanted);
}

// The loaded line's width, where its view tells it; −1 where it does not.
Column ViewedColumns() {
    const LineView* view = LoadedView();
    return view && view->line == editorLayer.Line.CurrentLine ? ViewIndentation(*view, TabWidth())
                                                              : -1;
}

// Whether taking every blank off the loaded line would join the line ends either side of it: a
// line of blanks alone after a CR and before an LF, whose CR and LF would then be one CR LF, and
// the line would be gone with its line end.
bool BlanksHoldLineEndsApart() {
    const LineContext& ctx = editorLayer.Line;
    if (ctx.CurrentLine < 0 || ctx.LineStart <= 0) return false;
    const LineView* view = LoadedView();
    if (view && view->line == ctx.CurrentLine) {
        // The view holds the byte before the line, and the one after it unless the document ends.
        const DocumentBytes& bytes = view->bytes;
        return ViewIndentPosition(*view) == view->end && view->end > view->start &&
               bytes.bytes[view->start - 1 - bytes.start] == '\r' && view->end < bytes.end &&
               bytes.bytes[view->end - bytes.start] == '\n';
    }
    const Position end = AskEditor(sci::SCI_GETLINEENDPOSITION, ctx.CurrentLine);
    return AskEditor(sci::SCI_GETLINEINDENTPOSITION, ctx.CurrentLine) == end &&
           end > ctx.LineStart && EditorByteAt(ctx.LineStart - 1) == '\r' &&
           EditorByteAt(end) == '\n';
}

// Returns the line's width as it stands afterwards where the view tells it, else −1.
Column SetIndentation(Column columns) {
    const LineContext& ctx = editorLayer.Line;
    if (columns <= 0 && BlanksHoldLineEndsApart()) {
        format.EditDelta = 0;
        return -1;
    }
    // Already that wide and made of the characters the editor would write: setting it and
    // rewriting its characters would change nothing.
    const LineView* view = LoadedView();
    if (view && view->line == ctx.CurrentLine) {
        const Column wanted = std::max<Column>(columns, 0);
        if (ViewIndentation(*view, TabWidth()) == wanted &&
            ViewHoldsIndentation(*view, IndentationFor(wanted))) {
            format.EditDelta = ViewIndentPosition(*view) - ctx.IndentPos;
            return wanted;
        }
    }
    AskEditor(sci::SCI_SETLINEINDENTATION, ctx.CurrentLine, columns);
    view = LoadedView(); // taken again after the edit
    if (view && view->line != ctx.CurrentLine) view = nullptr;
    const std::int64_t indentEnd = WriteIndentationCharacters(
        view ? ViewIndentPosition(*view)
             : AskEditor(sci::SCI_GETLINEINDENTPOSITION, ctx.CurrentLine));
    format.EditDelta = indentEnd - ctx.IndentPos;
    // The width as the next line will find it, where the view tells it.
    return ViewedColumns();
}

// The loaded line's byte at pos, from its view where it holds one.
unsigned char ByteOfLine(Position pos) {
    const LineView* view = LoadedView();
    if (view && pos >= view->start && pos < view->end)
        return static_cast<unsigned char>(view->bytes.bytes[pos - view->bytes.start]);
    return EditorByteAt(pos);
}

// A comment-only line whose ";" stands under the comment after the code of the line above (as
// that line was loaded), or under a comment-only line kept so, was put there by the user or by
// the IDE: it keeps standing under it, moved as far as that comment moved, and is no reference
// for the lines after it. It carries the comment anchor on to the line below.
bool KeepsCommentColumn(const LineContext& ctx) {
    // No anchor is −1, which is also the line before the document: a range from there has none.
    if (ctx.CurrentLine <= format.RangeFirst || format.CommentAnchorLine < 0 ||
        format.CommentAnchorLine != ctx.CurrentLine - 1 || ctx.IndentPos >= ctx.LineEnd ||
        ByteOfLine(ctx.IndentPos) != ';' ||
        IndentationOf(ctx.CurrentLine) != format.CommentAnchorBefore)
        return false;
    if (format.CommentAnchorAfter != format.CommentAnchorBefore)
        SetIndentation(format.CommentAnchorAfter);
    format.CommentAnchorLine = ctx.CurrentLine;
    return true;
}

} // namespace

// Reads the line's bytes in place, from its view where it is the loaded line.
Column TrailingCommentColumn(Line line) {
    const LineView* view = LoadedView();
    if (view && view->line != line) view = nullptr;
    const Position start =
        view ? ViewIndentPosition(*view) : AskEditor(sci::SCI_GETLINEINDENTPOSITION, line);
    const Position end = view ? view->end : AskEditor(sci::SCI_GETLINEENDPOSITION, line);
    DocumentBytes bytes = view ? view->bytes : DocumentBytesOf(start, end);
    bool code = false;
    for (Position p = start; p < end; ++p) {
        const unsigned char c = ByteAt(bytes, p);
        if (c == ';') return code ? AskEditor(sci::SCI_GETCOLUMN, p) : -1;
        if (c == '"' || c == '\'') {
            // In ~"…" a backslash escapes the character after it.
            const bool escapes = c == '"' && p > start && ByteAt(bytes, p - 1) == '~';
            for (++p; p < end && ByteAt(bytes, p) != c; ++p)
                if (escapes && ByteAt(bytes, p) == '\\') ++p;
        }
        code = true;
    }
    return -1;
}

bool IsCommentOnlyLine(Line line) {
    if (line < 0) return false;
    // The line after the loaded one, told by its view.
    const LineView* view = LoadedView();
    Position start = 0;
    Position end = 0;
    if (view && view->line == line - 1 && ViewedNextLine(start, end)) {
        const auto byte = [&](Position pos) { return view->bytes.bytes[pos - view->bytes.start]; };
        while (start < end && IsSpaceOrTab(byte(start))) ++start;
        return start < end && byte(start) == ';';
    }
    // Past the last line both positions are the document's end.
    const Position indent = AskEditor(sci::SCI_GETLINEINDENTPOSITION, line);
    return indent < AskEditor(sci::SCI_GETLINEENDPOSITION, line) && EditorByteAt(indent) == ';';
}

void ApplyIndentation() {
    const LineContext& ctx = editorLayer.Line;
    if (format.AlignActive) {
        // A continuation line is no reference for the lines below it, but its keywords still
        // count for them.
        if (!format.LeaveLineAlone) SetIndentation(format.AlignColumn);
        format.CarriedAfter += ctx.LineBefore + ctx.LineAfter;
    } else if (!format.LeaveLineAlone && KeepsCommentColumn(ctx)) {
        format.CarriedAfter += ctx.LineBefore + ctx.LineAfter;
    } else {
        // The first line of a range keeps its indentation: it is the reference for the rest. A
        // pasted one still gets the editor's characters for its width, as the lines below it do.
        // The reference's width as the next line will find it, where told without asking: no
        // edit of a later line reaches this one.
        Column columns = -1;
        if (format.LeaveLineAlone) {
            // In a region left alone: the line stays as it is, and is the reference below it.
            columns = ViewedColumns();
        } else if (ctx.CurrentLine > format.RangeFirst) {
            std::int64_t step = TabWidth();
            columns = SetIndentation(IndentationOf(format.PrevLine) +
                                     (ctx.LineBefore + format.CarriedAfter) * step);
        } else {
            // Its characters may be rewritten, for the same width.
            columns = ctx.CurrentLine < 0 ? 0 : ViewedColumns();
            if (format.RangeFromInsertion && ctx.CurrentLine >= 0)
                format.EditDelta = WriteIndentationCharacters(ctx.IndentPos) - ctx.IndentPos;
        }
        format.CarriedAfter = ctx.LineAfter;
        format.PrevLine = ctx.CurrentLine;
        format.PrevLineColumns = formatSwitches.LineShortcuts ? columns : -1;
    }
    if (format.AlignFromThisLine) {
        format.AlignFromThisLine = false;
        // The alignment point was found as a byte offset from the line's indentation; only now,
        // with the line's own indentation in place, does its screen column stand still. Tabs and
        // multi-byte characters before the point make that column differ from the offset.
        const Position point =
            AskEditor(sci::SCI_GETLINEINDENTPOSITION, ctx.CurrentLine) + format.AlignPointOffset;
        format.PendingAlign = AskEditor(sci::SCI_GETCOLUMN, point);
    }
}

} // namespace kavrel

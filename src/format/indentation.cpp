#include "editor/editor_layer.h"
#include "format/format_state.h"

namespace kavrel {

namespace {

// Line −1 stands before the document when a reformat range starts above line 0: an empty line at
// column 0. The editor is never asked about it.
Column IndentationOf(Line line) {
    return line < 0 ? 0 : AskEditor(sci::SCI_GETLINEINDENTATION, line);
}

void SetIndentation(Column columns) {
    const LineContext& ctx = editorLayer.Line;
    AskEditor(sci::SCI_SETLINEINDENTATION, ctx.CurrentLine, columns);
    format.EditDelta = AskEditor(sci::SCI_GETLINEINDENTPOSITION, ctx.CurrentLine) - ctx.IndentPos;
}

} // namespace

void ApplyIndentation() {
    const LineContext& ctx = editorLayer.Line;
    if (format.AlignActive) {
        // A continuation line is no reference for the lines below it, but its keywords still
        // count for them.
        SetIndentation(format.AlignColumn);
        format.CarriedAfter += ctx.LineBefore + ctx.LineAfter;
    } else {
        // The first line of a range keeps its indentation: it is the reference for the rest.
        if (ctx.CurrentLine > format.RangeFirst) {
            std::int64_t step = AskEditor(sci::SCI_GETTABWIDTH, 0);
            SetIndentation(IndentationOf(format.PrevLine) +
                           (ctx.LineBefore + format.CarriedAfter) * step);
        }
        format.CarriedAfter = ctx.LineAfter;
        format.PrevLine = ctx.CurrentLine;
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

/*
 * Converts between plain text with byte positions and text in which marks show a caret, a
 * selection or runs. Both decoders take the marks out through Strip and then check their order,
 * throwing a MarkError that carries the offset in the marked text. The encoders do the reverse,
 * copying the text piece by piece and putting marks between the pieces. The remaining functions
 * translate line ends, with "\n" as the plain form, and prepare texts and runs for comparison and
 * display.
 */
#include "replay/marked_text.h"

#include <algorithm>

#include "editor/scintilla.h"

namespace kavrel::replay {

namespace {

enum class Mark { Caret, Anchor, SelectionEnd, RunStart, RunEnd };

struct FoundMark {
    Mark mark;
    std::size_t markedOffset; // where it stands in the marked text
    std::int64_t position;    // where it stands in the text without marks
};

// Each mark needs a text that is not empty: Strip would match an empty one at every offset and
// never advance.
std::string_view MarkText(Mark mark) {
    switch (mark) {
        case Mark::Caret: return CaretMark;
        case Mark::Anchor: return AnchorMark;
        case Mark::SelectionEnd: return SelectionEnd;
        case Mark::RunStart: return RunStartMark;
        case Mark::RunEnd: return RunEndMark;
    }
    return {};
}

// Splits the marked text into its plain text and the marks found in it.
std::vector<FoundMark> Strip(std::string_view marked, std::string& text) {
    // A new mark must be added here as well as in MarkText, or Strip leaves it in the plain text.
    constexpr Mark all[] = {Mark::Caret, Mark::Anchor, Mark::SelectionEnd, Mark::RunStart,
                            Mark::RunEnd};
    std::vector<FoundMark> marks;
    std::size_t i = 0;
    while (i < marked.size()) {
        bool matched = false;
        for (Mark mark : all) {
            const std::string_view m = MarkText(mark);
            if (marked.substr(i, m.size()) == m) {
                // The position is the size of the plain text so far, so earlier marks do not
                // count. With a caret mark of three bytes after "ab" and then "c", the position is
                // 2 and the text "abc".
                marks.push_back({mark, i, static_cast<std::int64_t>(text.size())});
                i += m.size();
                matched = true;
                break;
            }
        }
        if (!matched) text.push_back(marked[i++]);
    }
    return marks;
}

} // namespace

// Accepts either one caret mark or one pair of selection marks. The result has no selection when
// there are no marks and none is required.
MarkedText DecodeCaretMarks(std::string_view marked, bool required) {
    MarkedText result;
    std::optional<FoundMark> caret, anchor, end;
    for (const FoundMark& found : Strip(marked, result.text)) {
        std::optional<FoundMark>* slot = nullptr;
        switch (found.mark) {
            case Mark::Caret: slot = &caret; break;
            case Mark::Anchor: slot = &anchor; break;
            case Mark::SelectionEnd: slot = &end; break;
            case Mark::RunStart:
            case Mark::RunEnd:
                throw MarkError(found.markedOffset, "indicator marks belong in a marks section");
        }
        // Refuses a repeated mark and a caret mixed with selection marks in either order. The two
        // selection marks may come in any order: with the end mark first, the caret lies before
        // the anchor, as in a selection made backwards.
        if (slot->has_value() || (found.mark == Mark::Caret && (anchor || end)) ||
            (found.mark != Mark::Caret && caret))
            throw MarkError(found.markedOffset, "a second caret or selection mark");
        *slot = found;
    }
    if (anchor.has_value() != end.has_value()) {
        const FoundMark& lone = anchor ? *anchor : *end;
        throw MarkError(lone.markedOffset, "a selection needs both \u27E8 and \u27E9");
    }
    if (caret) result.selection = Selection{caret->position, caret->position};
    if (anchor) result.selection = Selection{anchor->position, end->position};
    // npos says that the error belongs to no particular offset.
    if (required && !result.selection)
        throw MarkError(std::string_view::npos,
                        "no caret mark (\u2038) or selection (\u27E8 \u27E9)");
    return result;
}

// Runs come out in text order and cannot nest or overlap, since each must close before the next
// opens. A run closed at once is kept as an empty one.
MarkedText DecodeRunMarks(std::string_view marked) {
    MarkedText result;
    bool open = false;
    FoundMark start{Mark::RunStart, 0, 0};
    for (const FoundMark& found : Strip(marked, result.text)) {
        switch (found.mark) {
            case Mark::RunStart:
                if (open) throw MarkError(found.markedOffset, "\u27E6 inside a run");
                open = true;
                start = found;
                break;
            case Mark::RunEnd:
                if (!open) throw MarkError(found.markedOffset, "\u27E7 without \u27E6");
                result.runs.push_back({start.position, found.position});
                open = false;
                break;
            default:
                throw MarkError(found.markedOffset, "a marks section has no caret or selection");
        }
    }
    if (open) throw MarkError(start.markedOffset, "\u27E6 without \u27E7");
    return result;
}

std::string EncodeCaretMarks(std::string_view text, const std::optional<Selection>& selection) {
    if (!selection) return std::string(text);
    struct Insert {
        std::int64_t position;
        std::string_view mark;
    };
    std::vector<Insert> inserts;
    // An empty selection is written as a single caret mark, the form DecodeCaretMarks reads back
    // as equal anchor and caret.
    if (selection->anchor == selection->caret) {
        inserts.push_back({selection->caret, CaretMark});
    } else {
        inserts.push_back({selection->anchor, AnchorMark});
        inserts.push_back({selection->caret, SelectionEnd});
    }
    // The copying below only moves forward, so the marks must be in text order, which a backward
    // selection does not give.
    std::stable_sort(inserts.begin(), inserts.end(),
                     [](const Insert& a, const Insert& b) { return a.position < b.position; });
    std::string out;
    std::size_t copied = 0;
    for (const Insert& insert : inserts) {
        const auto at = static_cast<std::size_t>(
            std::clamp<std::int64_t>(insert.position, 0, static_cast<std::int64_t>(text.size())));
        out.append(text.substr(copied, at - copied));
        out.append(insert.mark);
        copied = at;
    }
    out.append(text.substr(copied));
    return out;
}

std::string EncodeRunMarks(std::string_view text, const std::vector<MarkedRun>& runs) {
    std::string out;
    std::size_t copied = 0;
    // Keeps positions inside the text and not before `low`, which stays within the text's size as
    // std::clamp requires.
    const auto clampTo = [&text](std::int64_t position, std::size_t low) {
        return std::clamp<std::size_t>(
            static_cast<std::size_t>(std::max<std::int64_t>(position, 0)), low, text.size());
    };
    for (const MarkedRun& run : runs) {
        // Expects runs in ascending order. An overlap is cut off at the end of the previous run: 0
        // to 4 and 2 to 6 in "abcdef" are marked as "abcd" and "ef".
        const std::size_t start = clampTo(run.start, copied);
        const std::size_t end = clampTo(run.end, start);
        out.append(text.substr(copied, start - copied));
        out.append(RunStartMark);
        out.append(text.substr(start, end - start));
        out.append(RunEndMark);
        copied = end;
    }
    out.append(text.substr(copied));
    return out;
}

// Sorting by start lets each run be compared with the last merged one alone. Runs 0 to 2 and 2 to
// 5 become 0 to 5.
std::vector<MarkedRun> MergeTouchingRuns(std::vector<MarkedRun> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const MarkedRun& a, const MarkedRun& b) { return a.start < b.start; });
    std::vector<MarkedRun> merged;
    for (const MarkedRun& run : runs) {
        if (run.end <= run.start) continue;
        // The larger end is kept because a run may lie wholly inside the one before it.
        if (!merged.empty() && run.start <= merged.back().end)
            merged.back().end = std::max(merged.back().end, run.end);
        else
            merged.push_back(run);
    }
    return merged;
}

// Expects "\n" line ends; a mode that is neither LF nor CR writes "\r\n".
std::string ToLineEnds(std::string_view plain, int eolMode) {
    if (eolMode == sci::SC_EOL_LF) return std::string(plain);
    std::string out;
    out.reserve(plain.size());
    for (char c : plain) {
        if (c != '\n') {
            out.push_back(c);
        } else if (eolMode == sci::SC_EOL_CR) {
            out.push_back('\r');
        } else {
            out.append("\r\n");
        }
    }
    return out;
}

// Only CR LF changes the length, by one byte for each line end before the position: in "a\nb",
// position 2 becomes 3 while position 1 stays.
std::int64_t ToLineEndsPosition(std::string_view plain, std::int64_t position, int eolMode) {
    if (eolMode != sci::SC_EOL_CRLF) return position;
    const auto end = static_cast<std::size_t>(
        std::clamp<std::int64_t>(position, 0, static_cast<std::int64_t>(plain.size())));
    return position +
           std::count(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(end), '\n');
}

std::string ToPlainLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out.push_back(text[i]);
            continue;
        }
        out.push_back('\n');
        // Skips the "\n" of a pair, so "\r\n" and a lone "\r" each give one line end, and "\r\r\n"
        // gives two.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

// Writes each line between bars with its line end spelled out, so trailing blanks and mixed line
// ends can be seen. Text that ends in a line end gets a last, empty "||" line.
std::string VisibleListing(std::string_view text, std::string_view indent) {
    std::string out(indent);
    out.push_back('|');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\t': out.append("\\t"); break;
            // Doubled, so that a backslash in the text cannot be taken for one of the escapes
            // written here.
            case '\\': out.append("\\\\"); break;
            case '\r':
            case '\n': {
                const bool crlf = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
                out.append(crlf ? "\\r\\n" : (c == '\r' ? "\\r" : "\\n"));
                if (crlf) ++i;
                out.append("|\n");
                out.append(indent);
                out.push_back('|');
                break;
            }
            default: out.push_back(c);
        }
    }
    out.append("|\n");
    return out;
}

// Counts lines from 1 and keeps 0 for equal texts.
std::size_t FirstDifferingLine(std::string_view expected, std::string_view actual) {
    if (expected == actual) return 0;
    std::size_t line = 1;
    for (std::size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
        if (expected[i] != actual[i]) return line;
        if (expected[i] == '\n') ++line;
    }
    // One text is the beginning of the other, and they part on the line where the shorter one
    // ends: "a\nb" and "a\nbc" give 2.
    return line;
}

} // namespace kavrel::replay

// Documents as scenario files write them: the text with the caret, a selection or indicator runs
// marked in it, and plain line breaks standing for the document's line ends.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kavrel::replay {

inline constexpr std::string_view CaretMark = "\u2038";    // ‸
inline constexpr std::string_view AnchorMark = "\u27E8";   // ⟨
inline constexpr std::string_view SelectionEnd = "\u27E9"; // ⟩
inline constexpr std::string_view RunStartMark = "\u27E6"; // ⟦
inline constexpr std::string_view RunEndMark = "\u27E7";   // ⟧

struct Selection {
    std::int64_t anchor = 0;
    std::int64_t caret = 0;
    bool operator==(const Selection&) const = default;
};

// A half-open byte range of the document.
struct MarkedRun {
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool operator==(const MarkedRun&) const = default;
};

struct MarkedText {
    std::string text; // without the marks
    std::optional<Selection> selection;
    std::vector<MarkedRun> runs;
};

// A mark that is misplaced; offset is its byte offset in the marked text, npos for one missing.
struct MarkError : std::runtime_error {
    MarkError(std::size_t offset, const std::string& message)
        : std::runtime_error(message), offset(offset) {}
    std::size_t offset;
};

// The caret (‸) or one selection (⟨ anchor, ⟩ caret, either order); required says whether one
// must be there. MarkedRun marks are errors here.
MarkedText DecodeCaretMarks(std::string_view marked, bool required);
// Runs of ⟦ … ⟧, in order, not nested; caret marks are errors here.
MarkedText DecodeRunMarks(std::string_view marked);

std::string EncodeCaretMarks(std::string_view text, const std::optional<Selection>& selection);
std::string EncodeRunMarks(std::string_view text, const std::vector<MarkedRun>& runs);

// Touching runs become one, as the indicator shows them.
std::vector<MarkedRun> MergeTouchingRuns(std::vector<MarkedRun> runs);

// Plain line breaks to the line ends of an editor end-of-line mode, and a position with them.
std::string ToLineEnds(std::string_view plain, int eolMode);
std::int64_t ToLineEndsPosition(std::string_view plain, std::int64_t position, int eolMode);
// Any line end back to a plain line break.
std::string ToPlainLineEnds(std::string_view text);

// The text one line per row, between bars, with line ends, tabs and backslashes written as
// escapes so that nothing that differs is invisible.
std::string VisibleListing(std::string_view text, std::string_view indent);
// 1-based line of the first difference between two texts; 0 when they are equal.
std::size_t FirstDifferingLine(std::string_view expected, std::string_view actual);

} // namespace kavrel::replay

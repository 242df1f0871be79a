// The marks the runner writes into its listings and --print output read back as what they show,
// and the listing leaves no difference invisible.
#include <gtest/gtest.h>

#include "replay/marked_text.h"

namespace kavrel::replay {
namespace {

TEST(MarkedText, WrittenMarksReadBackAsTheSameSelectionAndRuns) {
    const std::string text = "If a\nEndIf";
    const Selection selections[] = {{0, 0}, {10, 10}, {3, 7}, {7, 3}};
    for (const Selection& selection : selections) {
        const MarkedText read = DecodeCaretMarks(EncodeCaretMarks(text, selection), true);
        EXPECT_EQ(read.text, text);
        EXPECT_EQ(read.selection, selection) << selection.anchor << "," << selection.caret;
    }
    const std::vector<MarkedRun> runs = {{0, 2}, {5, 10}};
    const std::string written = EncodeRunMarks(text, runs);
    EXPECT_EQ(written, "⟦If⟧ a\n⟦EndIf⟧");
    EXPECT_EQ(DecodeRunMarks(written).runs, runs);
}

TEST(MarkedText, ListingShowsLineEndsTabsAndTrailingBlanks) {
    EXPECT_EQ(VisibleListing("a\tb \r\nc\\\rd\n", "  "), "  |a\\tb \\r\\n|\n"
                                                         "  |c\\\\\\r|\n"
                                                         "  |d\\n|\n"
                                                         "  ||\n");
    EXPECT_EQ(FirstDifferingLine("a\nb\nc", "a\nb\nc"), 0u);
    EXPECT_EQ(FirstDifferingLine("a\nb\nc", "a\nb \nc"), 2u);
    EXPECT_EQ(FirstDifferingLine("a\n", "a"), 1u);
}

} // namespace
} // namespace kavrel::replay

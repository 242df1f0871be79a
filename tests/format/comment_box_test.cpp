// The separator a comment box is built with, and what the box may drop from the caret line.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "format/comment_box.h"

namespace kavrel {
namespace {

struct SeparatorCase {
    std::string trimmed;
    std::string prefix;
    std::int64_t width;
    std::string expected;
};

class Separator : public testing::TestWithParam<SeparatorCase> {};

TEST_P(Separator, EvensOutTheRunToAtLeastTheWidth) {
    const SeparatorCase& c = GetParam();
    EXPECT_EQ(BoxSeparator(c.trimmed, c.prefix, c.width), c.expected);
}

const std::int64_t Huge = std::numeric_limits<std::int64_t>::max();
const std::int64_t MostNegative = std::numeric_limits<std::int64_t>::min();

INSTANTIATE_TEST_SUITE_P(
    CommentBox, Separator,
    testing::Values(
        SeparatorCase{"; ----", "; ", 20, "; " + std::string(20, '-')},
        SeparatorCase{"; " + std::string(25, '='), "; ", 20, "; " + std::string(25, '=')},
        // A mixed run takes its last character; the prefix is copied as it stands.
        SeparatorCase{"  ;-=*", "  ;", 20, "  ;" + std::string(20, '*')},
        SeparatorCase{"\t;  ==", "\t;  ", 4, "\t;  ===="},
        // No width configured, or a nonsensical one: the run keeps its length.
        SeparatorCase{";====", ";", 0, ";===="}, SeparatorCase{"; --", "; ", -5, "; --"},
        SeparatorCase{"; --", "; ", MostNegative, "; --"},
        // A width from another process is bounded.
        SeparatorCase{"; -", "; ", MaxSeparatorWidth, "; " + std::string(MaxSeparatorWidth, '-')},
        SeparatorCase{"; -", "; ", MaxSeparatorWidth + 1,
                      "; " + std::string(MaxSeparatorWidth, '-')},
        SeparatorCase{"; -", "; ", Huge, "; " + std::string(MaxSeparatorWidth, '-')},
        // A run the user made longer than the bound is not cut.
        SeparatorCase{"; " + std::string(1500, '-'), "; ", Huge, "; " + std::string(1500, '-')}));

TEST(CommentBox, DropsOnlySeparatorCharactersAndBlanks) {
    for (const char* fill : {"", "--", " - = *\t", "***   "})
        EXPECT_TRUE(IsSeparatorFill(fill)) << fill;
    for (const char* text : {"Title", " Title", "-- x", "--?", ";"})
        EXPECT_FALSE(IsSeparatorFill(text)) << text;
}

} // namespace
} // namespace kavrel

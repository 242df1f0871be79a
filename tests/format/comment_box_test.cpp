// The separator a comment box is built with, and what the box may drop from the caret line.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "editor/editor_layer.h"
#include "format/comment_box.h"
#include "format/format_state.h"
#include "session/session.h"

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

// A title that does not read back intact (here a NUL inside it) may look like more of the
// separator; it is kept all the same, byte for byte.
TEST(CommentBox, KeepsATitleThatDoesNotReadBackIntact) {
    using namespace std::string_literals;
    host::SessionSettings settings;
    settings.separatorWidth = 20;
    const std::string text = "; ----\0Title"s;
    host::Session session(settings, "");
    session.Control().Send(sci::SCI_ADDTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    session.Control().Send(sci::SCI_GOTOPOS, 4, 0);
    session.Control().PressEnter();
    const std::string separator = "; " + std::string(20, '-');
    EXPECT_EQ(session.Control().Text(), separator + "\n; --\0Title"s + "\n" + separator);
}

// No host puts anything but blanks before the caret on the line Enter opened; should one do so,
// the comment continuation leaves what the user has there.
TEST(CommentBox, ContinuesACommentOnlyOverBlanks) {
    struct Case {
        std::string text;
        std::int64_t caret;
        std::string expected;
    };
    const Case cases[] = {{"; a\n  z\n; b", 6, "; a\n; z\n; b"},
                          {"; a\nxy z\n; b", 6, "; a\nxy z\n; b"}};
    for (const Case& c : cases) {
        host::Session session(host::SessionSettings{}, c.text);
        session.Control().PlaceCaret(c.caret); // the editor notifies, and the library binds to it
        LoadLineContext(1);
        format.CaretPos = c.caret;
        CompleteCommentBox();
        EXPECT_EQ(session.Control().Text(), c.expected) << c.text;
    }
}

} // namespace
} // namespace kavrel

/*
 * Checks the conversions between Text, which holds one byte per character up to U+00FF, and UTF-8.
 * One test writes, one writes and reads back, and a table feeds the reader well-formed and broken
 * bytes. Reading also fills a flag that tells whether anything was replaced, dropped or cut.
 */
#include <gtest/gtest.h>

#include "editor/editor_layer.h"

namespace kavrel {
namespace {

TEST(TextToUtf8, BytesFrom0x80BecomeTwo) {
    EXPECT_EQ(TextToUtf8("a~"), "a~");
    EXPECT_EQ(TextToUtf8("\x80"), "\xC2\x80");
    // The top two bits go into the first byte and the low six into the second: 0xC0 | 3 is C3,
    // 0x80 | 0x29 is A9.
    EXPECT_EQ(TextToUtf8("\xE9"), "\xC3\xA9");
    EXPECT_EQ(TextToUtf8("\xFF"), "\xC3\xBF");
    EXPECT_EQ(TextToUtf8(""), "");
}

TEST(Utf8ToText, EveryByteSurvivesTheRoundTrip) {
    Text all;
    // Starts at 1 because a NUL would end the read.
    for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
    const std::string utf8 = TextToUtf8(all);
    bool intact = false;
    EXPECT_EQ(Utf8ToText(utf8.data(), utf8.size(), &intact), all);
    EXPECT_TRUE(intact);
}

struct ConversionCase {
    const char* name;
    std::string input;
    std::size_t length;
    Text expected;
    bool intact;
};

// A character above U+00FF or a broken sequence becomes one "?", and plain bytes after it are
// kept. A lead byte whose sequence would run past the length ends the text without a "?", and
// stray continuations are dropped.
TEST(Utf8ToText, ScansAsTabledAndTellsWhatWasLost) {
    const ConversionCase cases[] = {
        {"ascii", "abc", 3, "abc", true},
        {"two bytes below U+0100", "\xC3\xA9!", 3, "\xE9!", true},
        {"a question mark of the document", "?", 1, "?", true},
        {"two bytes above U+00FF", "\xC4\x80", 2, "?", false},
        {"two-byte lead, then no continuation",
         "\xC3"
         "a",
         2, "?a", false},
        {"two-byte lead at the end", "a\xC3", 2, "a", false},
        {"three bytes", "\xE2\x82\xAC", 3, "?", false},
        {"three-byte lead, one continuation",
         "\xE2\x82"
         "a",
         3, "?a", false},
        {"three-byte lead, none",
         "\xE2"
         "ab",
         3, "?ab", false},
        {"three-byte lead too near the end", "\xE2\x82", 2, "", false},
        {"four bytes", "\xF0\x9F\x98\x80", 4, "?", false},
        {"four-byte lead, two continuations",
         "\xF0\x9F\x98"
         "a",
         4, "?a", false},
        {"four-byte lead, one continuation",
         "\xF0\x9F"
         "ab",
         4, "?ab", false},
        {"continuation out of place",
         "a\x80"
         "b",
         3, "ab", false},
        {"byte 0xF8 and above",
         "\xF8\xFF"
         "a",
         3, "a", false},
        {"overlong form", "\xC1\xBF", 2, "\x7F", false},
        {"NUL cuts the range", std::string("a\0b", 3), 3, "a", false},
        {"at most the given length", "abc", 2, "ab", true},
        {"mixed", "x\xC3\xA9\xE2\x82\xACy", 7, "x\xE9?y", false},
    };
    for (const auto& c : cases) {
        // Starts at the wrong answer, so a call that leaves the flag unset fails.
        bool intact = !c.intact;
        EXPECT_EQ(Utf8ToText(c.input.data(), c.length, &intact), c.expected) << c.name;
        EXPECT_EQ(intact, c.intact) << c.name;
    }
}

} // namespace
} // namespace kavrel

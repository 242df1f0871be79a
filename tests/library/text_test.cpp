/*
 * Pins down the contract of the byte-string helpers by passing literals in and comparing the
 * results that come out. Positions count from 1 and a search that finds nothing gives 0, while
 * starts and counts outside the text are clamped instead of failing. Lengths and cuts work on
 * bytes, so a code page letter such as \xE9 counts as one. The tests share no state and can run in
 * any order.
 */
#include "editor/text.h"

#include <gtest/gtest.h>

#include <climits>

namespace kavrel {
namespace {

struct FindCase {
    Text text, sought;
    std::int64_t start, expected;
};

TEST(FindInText, PositionsCountFromOneAndStartIsClamped) {
    const FindCase cases[] = {
        {"abc", "c", 3, 3},    {"abc", "c", -5, 3}, {"abc", "c", 4, 0},   {"abc", "", 1, 0},
        {"", "a", 1, 0},       {"ABC", "b", 1, 0},  {"abab", "ab", 2, 3}, {"abab", "ab", 1, 1},
        {"abc", "abcd", 1, 0}, {"abc", "c", 0, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindInText(c.text, c.sought, c.start), c.expected)
            << c.text << " / " << c.sought << " from " << c.start;
    EXPECT_EQ(FindInText("xyz", "z"), 3) << "start defaults to 1";
}

// In "aaa" the first match takes bytes 1 and 2, and the search goes on at byte 3, which leaves a
// lone "a". Inserted text is not searched again, or "." to ".." would never end. Backslashes in
// the replacement are plain bytes, not group references.
TEST(ReplaceText, LeftToRightWithoutOverlapAndNoRescan) {
    struct Case {
        Text text, sought, replacement, expected;
    } const cases[] = {
        {"aaa", "aa", "b", "ba"}, {"x\\1y", "\\1", "\\1\\1", "x\\1\\1y"},
        {"abc", "", "z", "abc"},  {"abcabc", "bc", "", "aa"},
        {"", "a", "b", ""},       {"a.b.c", ".", "..", "a..b..c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceText(c.text, c.sought, c.replacement), c.expected) << c.text;
}

TEST(TextParts, CountsAndStartsBeyondTheEdges) {
    EXPECT_EQ(LeftPart("abc", 5), "abc");
    EXPECT_EQ(LeftPart("abc", -1), "");
    EXPECT_EQ(LeftPart("abc", 2), "ab");
    EXPECT_EQ(RightPart("abc", 2), "bc");
    EXPECT_EQ(RightPart("abc", -3), "");
    EXPECT_EQ(RightPart("abc", INT64_MAX), "abc");
    EXPECT_EQ(TextFrom("abc", 0), "abc");
    EXPECT_EQ(TextFrom("abc", 1), "abc");
    EXPECT_EQ(TextFrom("abc", 3), "c");
    EXPECT_EQ(TextFrom("abc", 4), "");
    EXPECT_EQ(TextLength(""), 0);
    EXPECT_EQ(TextLength("\xE9x"), 2);
}

TEST(PadRight, CutsOrFillsWithTheFirstFillByte) {
    EXPECT_EQ(PadRight("; ", 6, "-"), "; ----");
    EXPECT_EQ(PadRight("abcdef", 3), "abc");
    EXPECT_EQ(PadRight("ab", 4, ""), "ab");
    EXPECT_EQ(PadRight("ab", 4), "ab  ");
    EXPECT_EQ(PadRight("ab", 5, "=+"), "ab===");
    EXPECT_EQ(PadRight("ab", -2, "-"), "");
}

TEST(DropSpaces, OnlySpacesCountNotTabs) {
    EXPECT_EQ(DropTrailingSpaces("a \t "), "a \t");
    EXPECT_EQ(DropTrailingSpaces("   "), "");
    EXPECT_EQ(DropTrailingSpaces("a"), "a");
    EXPECT_EQ(DropLeadingSpaces("\t a"), "\t a");
    EXPECT_EQ(DropLeadingSpaces("  a "), "a ");
    EXPECT_EQ(DropLeadingSpaces(""), "");
}

TEST(SmallTexts, CharDecimalAndEquality) {
    EXPECT_EQ(CharText(39), "'");
    EXPECT_EQ(CharText(0), "");
    // 0x1E9 keeps only 0xE9.
    EXPECT_EQ(CharText(0x1E9), "\xE9") << "low 8 bits only";
    EXPECT_EQ(CharText(256), "") << "a low byte of 0 would be a NUL";
    EXPECT_EQ(DecimalText(0), "0");
    EXPECT_EQ(DecimalText(-42), "-42");
    // The smallest value has no positive counterpart in 64 bits, so its digits cannot be had by
    // simply negating it.
    EXPECT_EQ(DecimalText(INT64_MIN), "-9223372036854775808");
    EXPECT_TRUE(TextEquals("", Text()));
    EXPECT_FALSE(TextEquals("If", "if"));
}

TEST(LowerText, LowersAsciiAndTheCodePageLettersAndCopies) {
    // \xD7 is the multiplication sign, which sits among the capitals of the code page; adding 0x20
    // to it as for a letter would give \xF7, the division sign.
    const Text upper = "EndIf \xC9\xD7Z";
    EXPECT_EQ(LowerText(upper), "endif \xE9\xD7z");
    EXPECT_EQ(upper, "EndIf \xC9\xD7Z") << "the argument stays as it was";
    EXPECT_EQ(LowerText(""), "");
}

} // namespace
} // namespace kavrel

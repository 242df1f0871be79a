// Searches the recorded cases leave out but the library and the model rely on: the rest of the
// syntax, tags over CRLF and CR-only documents, backward searches, ranges outside the document,
// rejected patterns, and the word classes of the literal search beyond ASCII.
#include <gtest/gtest.h>

#include <string>

#include "editor/scintilla.h"
#include "search/search.h"
#include "string_text_view.h"

namespace kavrel::host::test {
namespace {

// With this pair of flags bare parentheses form groups and \( \) match the characters themselves,
// the reverse of kClassic.
constexpr int kPosix = sci::SCFIND_REGEXP | sci::SCFIND_POSIX;
constexpr int kClassic = sci::SCFIND_REGEXP; // \( \) are the groups
constexpr int kCase = sci::SCFIND_MATCHCASE;
constexpr int kWord = sci::SCFIND_WHOLEWORD;
// FindText reports this for both start and end when nothing matches.
constexpr int kNone = -1;

// One search and its expected outcome. Positions are byte offsets, so a two-byte character such as
// \xC3\xA9 moves what follows by two. A min greater than max asks for a backward search, from min
// down to max, and either may lie outside the document.
struct SearchCase {
    const char* name;
    std::string doc;
    int flags;
    std::int64_t min;
    std::int64_t max;
    std::string pattern;
    std::int64_t start; // kNone: nothing found
    // Not compared when start is kNone; those rows carry 0 here as a filler.
    std::int64_t end;
    // A row that names no tags still asserts something: both tags must then come back empty, as
    // they must after a failed search.
    std::string tag1 = {};
    std::string tag2 = {};
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in failure
// messages instead of the bytes of the struct.
void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.name;
}

class SearchCaseTest : public testing::TestWithParam<SearchCase> {};

TEST_P(SearchCaseTest, FindsWhatTheControlFinds) {
    const SearchCase& c = GetParam();
    // Every row runs over both ways of reading the document, and both must give the same positions
    // and tags.
    for (const bool contiguous : {true, false}) {
        SCOPED_TRACE(contiguous ? "contiguous store" : "byte-by-byte store");
        const StringTextView view(c.doc, contiguous);
        const FoundText found = FindText(view, c.min, c.max, c.pattern, c.flags);
        EXPECT_EQ(found.start, c.start);
        // A failed search has to set the end to -1 as well, whatever the row says.
        EXPECT_EQ(found.end, c.start == kNone ? kNone : c.end);
        EXPECT_EQ(found.tags[1], c.tag1);
        EXPECT_EQ(found.tags[2], c.tag2);
    }
}

// The name is used unchanged, so names in the tables below must be made of letters, digits or
// underscores and be unique within their suite.
std::string CaseName(const testing::TestParamInfo<SearchCase>& info) {
    return info.param.name;
}

// Several rows place a decoy before the real match, so a wrong reading of the syntax shows up as a
// wrong position. In "aa a{2}" a repeat count would match at 0, but the literal text stands at 3
// to 7; in "b a|b" an alternation would match at 0, the literal at 2. The end of the range counts
// as a word end, so "ab\>" matches in "abc" cut at 2, but not as a line end: with "ab\ncd" cut at
// 4, "\w$" passes over the c and finds the b at 1.
INSTANTIATE_TEST_SUITE_P(
    Syntax, SearchCaseTest,
    testing::Values(
        SearchCase{"Digits", "ab 123 c", kPosix, 0, 8, "\\d+", 3, 6},
        SearchCase{"NonDigits", "12ab3", kPosix, 0, 5, "\\D+", 2, 4},
        SearchCase{"NonSpace", "  ab  ", kPosix, 0, 6, "\\S+", 2, 4},
        SearchCase{"NonWord", "ab, cd", kPosix, 0, 6, "\\W+", 2, 4},
        SearchCase{"NegatedClassWithEscapes", " \tab c", kPosix, 0, 6, "[^\\t ]+", 2, 4},
        SearchCase{"ClassEscapeInsideClass", "a_12b", kPosix, 0, 5, "[\\d_]+", 1, 4},
        SearchCase{"RangeIgnoresCase", "xBCay", kPosix, 0, 5, "[a-c]+", 1, 4},
        SearchCase{"RangeWithMatchCase", "xBCay", kPosix | kCase, 0, 5, "[a-c]+", 3, 4},
        SearchCase{"ClosingBracketFirstInClass", "x]", kPosix, 0, 2, "[]a]", 1, 2},
        SearchCase{"ClosingBracketFirstInNegatedClass", "]ab", kPosix, 0, 3, "[^]a]", 2, 3},
        SearchCase{"HexEscape", "xAy", kPosix | kCase, 0, 3, "\\x41", 1, 2},
        SearchCase{"BackslashBIsTheBackspaceByte", "a\bb", kPosix, 0, 3, "\\b", 1, 2},
        SearchCase{"BackslashBIsNoWordBoundary", "ab cd", kPosix, 0, 5, "b\\b", kNone, 0},
        SearchCase{"LazyStar", "\"a\" \"b\"", kPosix, 0, 7, "\".*?\"", 0, 3},
        SearchCase{"GreedyStar", "\"a\" \"b\"", kPosix, 0, 7, "\".*\"", 0, 7},
        SearchCase{"LazyPlus", "aaa", kPosix, 0, 3, "a+?", 0, 1},
        SearchCase{"BracesAreLiteral", "aa a{2}", kPosix, 0, 7, "a{2}", 3, 7},
        SearchCase{"BarIsLiteral", "b a|b", kPosix, 0, 5, "a|b", 2, 5},
        SearchCase{"CaretInsideIsLiteral", "xa^b", kPosix, 0, 4, "a^b", 1, 4},
        SearchCase{"DollarInsideIsLiteral", "xa$b", kPosix, 0, 4, "a$b", 1, 4},
        SearchCase{"NoCaseFoldingBeyondAscii", "\xC3\x89", kPosix, 0, 2, "\xC3\xA9", kNone, 0},
        SearchCase{"WordEndAtTheRangeEnd", "abc", kPosix, 0, 2, "ab\\>", 0, 2},
        SearchCase{"BareDollarOnTheFirstLine", "ab\ncd", kPosix, 0, 5, "$", 2, 2},
        SearchCase{"EmptyLine", "a\n\nb", kPosix, 0, 4, "^$", 2, 2},
        SearchCase{"DollarSkipsOnlyACutLastLine", "ab\ncd", kPosix, 0, 4, "\\w$", 1, 2},
        SearchCase{"EmptyRegexMatchesAtMin", "abc", kPosix, 2, 3, "", 2, 2},
        SearchCase{"EscapedDollarIsLiteral", "a$b", kPosix, 0, 3, "\\$", 1, 2}),
    CaseName);

// A caret needs a true line start, not merely the start of the range. In "If a\r\n  Else\r\n" the
// search begins at 4, inside the first line, so the match starts at 6, the next line's start, and
// ends at 12 with the tag "Else". The dollar stands before the whole line ending, so no CR gets
// into a tag: "(.+)$" on "ab\r\ncd" gives "ab". In the backward row the last line wins, and both
// tags belong to that match at 4 to 8, not to the "a=1" above it.
INSTANTIATE_TEST_SUITE_P(
    Tags, SearchCaseTest,
    testing::Values(
        SearchCase{"NestedGroups", "xabc", kPosix, 0, 4, "((a)b)c", 1, 4, "ab", "a"},
        SearchCase{"EmptyGroup", "a", kPosix, 0, 1, "(x*)a", 0, 1, ""},
        SearchCase{"BackReference", "ab ab", kPosix, 0, 5, "(\\w+) \\1", 0, 5, "ab"},
        SearchCase{"BackReferenceMismatch", "ab ac", kPosix, 0, 5, "(\\w+) \\1$", kNone, 0},
        SearchCase{"ClassicGroups", "xaab", kClassic, 0, 4, "\\(a+\\)b", 1, 4, "aa"},
        SearchCase{"ClassicBareParenthesesAreLiteral", "(a)", kClassic, 0, 3, "(a)", 0, 3},
        SearchCase{"PosixEscapedParenthesesAreLiteral", "(a)", kPosix, 0, 3, "\\(a\\)", 0, 3},
        SearchCase{"FirstWordOnACrlfLine", "If a\r\n  Else\r\n", kPosix, 4, 14, "^\\s*(\\w+)", 6,
                   12, "Else"},
        SearchCase{"TagStopsBeforeCrlf", "ab\r\ncd", kPosix, 0, 6, "(.+)$", 0, 2, "ab"},
        SearchCase{"TagStopsBeforeCr", "ab\rcd", kPosix, 0, 5, "(.+)$", 0, 2, "ab"},
        SearchCase{"ContinuationOnACrOnlyLine", "a,\rb +\r", kPosix, 3, 7, "([,+|])\\s*$", 5, 6,
                   "+"},
        SearchCase{"FirstWordOnTheSecondCrOnlyLine", "  ab\r\tcd\r", kPosix, 1, 9, "^\\s*(\\w+)", 5,
                   8, "cd"},
        SearchCase{"TagsOfTheBackwardMatch", "a=1\rb=22", kPosix, 8, 0, "(\\w)=(\\d+)$", 4, 8, "b",
                   "22"}),
    CaseName);

// In these rows min is the upper end. A backward regex goes through the lines from the last to the
// first and takes the last start that matches within a line, so "\w+" on "ab cd" gives 4 to 5, not
// the whole word at 3. Starting at 4 in "a;b\nc;d", a line start, leaves nothing of that line to
// search, and the match comes from the line above. A literal must end at or before min: in "abab"
// from 3 the occurrence at 2 would end at 4, so the one at 0 is found.
INSTANTIATE_TEST_SUITE_P(
    Backward, SearchCaseTest,
    testing::Values(
        SearchCase{"RegexLastLineFirst", "a;b\nc;d", kPosix, 7, 0, ";", 5, 6},
        SearchCase{"RegexFromALineStartGoesToTheLineAbove", "a;b\nc;d", kPosix, 4, 0, ";", 1, 2},
        SearchCase{"RegexLastStartOfTheLine", "ab cd", kPosix, 5, 0, "\\w+", 4, 5},
        SearchCase{"CaretPatternOnTheLastLine", "a\n  b\nc", kPosix, 7, 0, "^\\s*(\\w+)", 6, 7,
                   "c"},
        SearchCase{"CaretPatternSkipsACutFirstLine", "xa\nxb", kPosix, 2, 1, "^x", kNone, 0},
        SearchCase{"CaretPatternOnAFullLine", "xa\nxb", kPosix, 5, 0, "^x", 3, 4},
        SearchCase{"LiteralIgnoringCase", "foo Foo", 0, 7, 0, "foo", 4, 7},
        SearchCase{"LiteralWithMatchCase", "foo Foo", kCase, 7, 0, "foo", 0, 3},
        SearchCase{"LiteralFromInsideACharacter", "\xC3\xA9x \xC3\xA9", 0, 5, 0, "\xC3\xA9", 0, 2},
        SearchCase{"LiteralMustEndByMin", "abab", 0, 3, 0, "ab", 0, 2},
        SearchCase{"EmptyPatternBackward", "abc", kPosix, 3, 1, "", 3, 3}),
    CaseName);

// Ends outside the document act as if they were moved to its nearest edge. Every row therefore
// finds the "a" of "ba" at 1 to 2, as a search over 0 to 2 would, in both directions and for both
// kinds of search.
INSTANTIATE_TEST_SUITE_P(
    RangesOutsideTheDocument, SearchCaseTest,
    testing::Values(SearchCase{"RegexPastTheEnd", "ba", kPosix, 0, 100, "a", 1, 2},
                    SearchCase{"RegexBeforeTheStart", "ba", kPosix, -5, 2, "a", 1, 2},
                    SearchCase{"RegexBackwardFromPastTheEnd", "ba", kPosix, 100, 0, "a", 1, 2},
                    SearchCase{"LiteralPastTheEnd", "ba", 0, 0, 100, "a", 1, 2},
                    SearchCase{"LiteralBackwardFromPastTheEnd", "ba", 0, 100, -3, "a", 1, 2}),
    CaseName);

// The control rejects these patterns and finds nothing, though the document holds their text.
INSTANTIATE_TEST_SUITE_P(
    RejectedPatterns, SearchCaseTest,
    testing::Values(SearchCase{"UnclosedGroup", "(a", kPosix, 0, 2, "(a", kNone, 0},
                    SearchCase{"UnopenedGroup", "a)", kPosix, 0, 2, "a)", kNone, 0},
                    SearchCase{"ClassicUnclosedGroup", "a", kClassic, 0, 1, "\\(a", kNone, 0},
                    SearchCase{"UnclosedClass", "[ab", kPosix, 0, 3, "[ab", kNone, 0},
                    SearchCase{"EmptyClass", "[]", kPosix, 0, 2, "[]", kNone, 0},
                    SearchCase{"ReversedRange", "b", kPosix, 0, 1, "[b-a]", kNone, 0},
                    SearchCase{"RepeatOfNothing", "*a", kPosix, 0, 2, "*a", kNone, 0},
                    SearchCase{"RepeatOfAGroup", "aa", kPosix, 0, 2, "(a)*", kNone, 0},
                    SearchCase{"RepeatOfTheLineStart", "a", kPosix, 0, 1, "^*a", kNone, 0},
                    SearchCase{"RepeatOfAWordStart", "a", kPosix, 0, 1, "\\<*a", kNone, 0},
                    SearchCase{"RepeatOfAnOptional", "a", kPosix | kCase, 0, 1, "a??", kNone, 0},
                    SearchCase{"TrailingBackslash", "a\\", kPosix, 0, 2, "a\\", kNone, 0},
                    SearchCase{"ReferenceBeforeItsGroup", "aa", kPosix, 0, 2, "\\1(a)", kNone, 0},
                    SearchCase{"TenGroups", "abcdefghij", kPosix, 0, 10,
                               "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", kNone, 0},
                    SearchCase{"NineGroupsAreFine", "abcdefghi", kPosix, 0, 9,
                               "(a)(b)(c)(d)(e)(f)(g)(h)(i)", 0, 9, "a", "b"},
                    SearchCase{"RepeatOfARepeatIsTheRepeat", "aab", kPosix, 0, 3, "a**b", 0, 3}),
    CaseName);

// Whole words by the characters' classes: invalid bytes, punctuation and symbols beyond ASCII
// separate words; letters beyond ASCII do not.
INSTANTIATE_TEST_SUITE_P(
    LiteralWords, SearchCaseTest,
    testing::Values(SearchCase{"PunctuationWord", "a;b ;; c", kWord, 0, 8, ";", 1, 2},
                    SearchCase{"PunctuationRun", "a;b ;; c", kWord, 2, 8, ";;", 4, 6},
                    SearchCase{"LeadingBlankIsNoWordStart", "a b", kWord, 0, 3, " b", kNone, 0},
                    SearchCase{"ArrowSeparates",
                               "\xE2\x86\x92"
                               "foo",
                               kWord, 0, 6, "foo", 3, 6},
                    SearchCase{"EuroSeparates",
                               "\xE2\x82\xAC"
                               "foo",
                               kWord, 0, 6, "foo", 3, 6},
                    SearchCase{"EmojiSeparates",
                               "\xF0\x9F\x98\x80"
                               "foo",
                               kWord, 0, 7, "foo", 4, 7},
                    SearchCase{"NoBreakSpaceSeparates",
                               "\xC2\xA0"
                               "foo",
                               kWord, 0, 5, "foo", 2, 5},
                    SearchCase{"SharpSJoins",
                               "\xC3\x9F"
                               "foo",
                               kWord, 0, 5, "foo", kNone, 0},
                    SearchCase{"CyrillicJoins", "foo\xD0\xB6", kWord, 0, 5, "foo", kNone, 0},
                    SearchCase{"StartInsideACharacterMovesOn",
                               "a\xC3\xA9"
                               "b",
                               0, 2, 4, "b", 3, 4},
                    SearchCase{"NoMatchInsideACharacter", "\xC3\xA9\xA9", kCase, 0, 3, "\xA9", 2,
                               3},
                    SearchCase{"AcrossACrlf", "a\r\nb", 0, 0, 4, "\r\nb", 1, 4}),
    CaseName);

} // namespace
} // namespace kavrel::host::test

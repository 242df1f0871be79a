// Taking a file apart for the engine and putting it back: every byte the engine does not format
// must come back as it was.
#include <gtest/gtest.h>

#include "formatter/source_text.h"

namespace kavrel::formatter {
namespace {

// The vectors lines and ends run in parallel, with one end for each line. LineEnd::None can stand
// only at the last position, for text that stops without a break, and an empty file has no lines
// at all rather than one empty line.
struct SplitCase {
    const char* name;
    std::string bytes;
    bool bom;
    Encoding encoding;
    std::vector<std::string> lines; // as the engine gets them
    std::vector<LineEnd> ends;
};

class SplitSourceTest : public ::testing::TestWithParam<SplitCase> {};

// The split parts are compared first, so a failure shows which half is wrong. The join then has to
// give back the input bytes, mark and mixed line ends included. JoinSource returns an optional, so
// the ASSERT has to come before the dereference.
TEST_P(SplitSourceTest, SplitsAndJoinsBackByteForByte) {
    const SplitCase& c = GetParam();
    const SourceText source = SplitSource(c.bytes);
    EXPECT_EQ(source.byteOrderMark, c.bom);
    EXPECT_EQ(source.encoding, c.encoding);
    EXPECT_EQ(source.lines, c.lines);
    EXPECT_EQ(source.ends, c.ends);
    const auto joined = JoinSource(source, EolChoice::Keep);
    ASSERT_TRUE(joined.has_value());
    EXPECT_EQ(*joined, c.bytes);
}

using LE = LineEnd;
// A break closes the line before it, so "a\n\n\n" gives "a" and two empty lines, not three. In
// "\r\r\n" the first CR has no LF straight after it and ends an empty line alone, while the second
// pairs with the LF. The last argument turns the name field into the test's name, so names must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Files, SplitSourceTest,
    ::testing::Values(
        SplitCase{"Empty", "", false, Encoding::Utf8, {}, {}},
        SplitCase{"OneLineNoBreak", "x = 1", false, Encoding::Utf8, {"x = 1"}, {LE::None}},
        SplitCase{"FinalBreak", "a\nb\n", false, Encoding::Utf8, {"a", "b"}, {LE::Lf, LE::Lf}},
        SplitCase{"NoFinalBreak", "a\nb", false, Encoding::Utf8, {"a", "b"}, {LE::Lf, LE::None}},
        SplitCase{"EmptyLastLines",
                  "a\n\n\n",
                  false,
                  Encoding::Utf8,
                  {"a", "", ""},
                  {LE::Lf, LE::Lf, LE::Lf}},
        SplitCase{"Crlf", "a\r\nb\r\n", false, Encoding::Utf8, {"a", "b"}, {LE::CrLf, LE::CrLf}},
        SplitCase{"MixedEnds",
                  "a\r\nb\nc\rd",
                  false,
                  Encoding::Utf8,
                  {"a", "b", "c", "d"},
                  {LE::CrLf, LE::Lf, LE::Cr, LE::None}},
        SplitCase{"CrThenCrlf", "\r\r\n", false, Encoding::Utf8, {"", ""}, {LE::Cr, LE::CrLf}},
        SplitCase{"TrailingCr", "a\r", false, Encoding::Utf8, {"a"}, {LE::Cr}},
        SplitCase{"ByteOrderMark", "\xEF\xBB\xBFx\n", true, Encoding::Utf8, {"x"}, {LE::Lf}},
        SplitCase{"OnlyByteOrderMark", "\xEF\xBB\xBF", true, Encoding::Utf8, {}, {}},
        SplitCase{"Utf8Kept",
                  "s$ = \"\xC3\xA9\xE2\x82\xAC\"\n",
                  false,
                  Encoding::Utf8,
                  {"s$ = \"\xC3\xA9\xE2\x82\xAC\""},
                  {LE::Lf}},
        // A single stray byte makes the whole file a legacy one, valid sequences included: each
        // byte is carried on its own and comes back unchanged.
        SplitCase{"Latin1",
                  "; caf\xE9\r\nx\xA0=1",
                  false,
                  Encoding::Legacy,
                  {"; caf\xC3\xA9", "x\xC2\xA0=1"},
                  {LE::CrLf, LE::None}},
        SplitCase{"MixedUtf8AndLatin1",
                  "\xC3\xA9\xE9",
                  false,
                  Encoding::Legacy,
                  {"\xC3\x83\xC2\xA9\xC3\xA9"},
                  {LE::None}},
        SplitCase{
            "BomThenLatin1", "\xEF\xBB\xBF\xFF\n", true, Encoding::Legacy, {"\xC3\xBF"}, {LE::Lf}}),
    [](const auto& info) { return std::string(info.param.name); });

// The last line "d" has LineEnd::None, and it stays without a break under either choice. The other
// three ends, CRLF, CR and LF, all become the chosen one.
TEST(JoinSourceTest, ChosenLineEndsReplaceEveryBreakButAddNone) {
    const SourceText source = SplitSource("a\r\nb\rc\nd");
    EXPECT_EQ(JoinSource(source, EolChoice::Lf), "a\nb\nc\nd");
    EXPECT_EQ(JoinSource(source, EolChoice::CrLf), "a\r\nb\r\nc\r\nd");
    // The literal is cut in two because a hex escape takes in as many hex digits as follow, and
    // the "a" would become part of \xBF.
    EXPECT_EQ(JoinSource(SplitSource("\xEF\xBB\xBF"
                                     "a\n"),
                         EolChoice::CrLf),
              "\xEF\xBB\xBF"
              "a\r\n");
}

TEST(JoinSourceTest, LegacyLineThatGainedAWideCharacterCannotBeWritten) {
    // The lone E9 makes this a legacy source, so lines[0] holds the text as UTF-8, "caf\xC3\xA9",
    // until the join turns it back into single bytes.
    SourceText source = SplitSource("caf\xE9\n");
    source.lines[0] += "\xE2\x82\xAC"; // U+20AC has no single byte
    EXPECT_FALSE(JoinSource(source, EolChoice::Keep).has_value());
}

TEST(Utf8Test, OnlyWellFormedSequencesAreValid) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"plain", true},
        {"\xC3\xA9", true},              // U+00E9
        {"\xE2\x82\xAC", true},          // U+20AC
        {"\xF0\x9F\x98\x80", true},      // U+1F600
        {"\xE9", false},                 // Latin-1 e acute
        {"\xC3", false},                 // cut short
        {"\xC0\xAF", false},             // overlong "/"
        {"\xE0\x80\xAF", false},         // overlong "/"
        {"\xED\xA0\x80", false},         // a surrogate
        {"\xF4\x90\x80\x80", false},     // above U+10FFFF
        {"\x80", false},                 // a continuation byte alone
        {"\xF8\x88\x80\x80\x80", false}, // five-byte form
    };
    // PrintToString writes unprintable bytes as escapes, so a failing case can be told from its
    // message.
    for (const auto& c : cases)
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
}

TEST(Utf8Test, EveryByteSurvivesTheLegacyRoundTrip) {
    std::string all;
    // The counter is an int because an eight-bit one would wrap before it reached 256 and the loop
    // would not end.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = LegacyToUtf8(all);
    EXPECT_TRUE(IsValidUtf8(utf8));
    // An optional without a value compares unequal to the string, so this also fails if the
    // conversion back is refused.
    EXPECT_EQ(Utf8ToLegacy(utf8), all);
    EXPECT_FALSE(Utf8ToLegacy("\xE2\x82\xAC").has_value());
    // A lead byte without its continuation is refused too: the way back needs well-formed UTF-8 as
    // well as characters that fit one byte.
    EXPECT_FALSE(Utf8ToLegacy("\xC3").has_value());
}

// Lines are scanned eight bytes at a time: whatever is found must be found at every place in
// the line, on either side of a word's edge, and nothing may be found in the bytes around it.
TEST(Utf8Test, LineBytesAreFoundWhereverTheyStand) {
    struct Case {
        std::string inserted;
        bool nul, utf8;
    };
    const Case cases[] = {
        {std::string(1, '\0'), true, true},
        {"\xE9", false, false},    // a stray byte
        {"\xC3\xA9", false, true}, // a sequence that may straddle two words
        {"\xF0\x9F\x98\x80", false, true},
        {"\x7F\x01", false, true},               // next to the limits of the word tests
        {"\xC3", false, false},                  // cut short by the ASCII behind it
        {std::string("\xE9\0", 2), true, false}, // a NUL after the text stopped being UTF-8
    };
    for (const auto& c : cases)
        for (std::size_t at = 0; at <= 17; ++at) {
            std::string line(24, 'a');
            line.insert(at, c.inserted);
            const LineBytes found = CheckLineBytes(line);
            EXPECT_EQ(found.nul, c.nul) << ::testing::PrintToString(line);
            EXPECT_EQ(found.utf8, c.utf8) << ::testing::PrintToString(line);
            EXPECT_EQ(IsValidUtf8(line), c.utf8);
        }
}

TEST(LineWalkTest, LineEndsAreFoundWhereverTheyStand) {
    for (const std::string end : {"\n", "\r", "\r\n"})
        for (std::size_t at = 0; at <= 20; ++at) {
            const std::string text = std::string(at, 'x') + end + std::string(19, 'y');
            LineWalk walk(text);
            std::string_view content;
            LineEnd found;
            ASSERT_TRUE(walk.Next(content, found));
            EXPECT_EQ(content, std::string(at, 'x'));
            EXPECT_EQ(found, end == "\n" ? LineEnd::Lf : end == "\r" ? LineEnd::Cr : LineEnd::CrLf);
            ASSERT_TRUE(walk.Next(content, found));
            EXPECT_EQ(content, std::string(19, 'y'));
            EXPECT_EQ(found, LineEnd::None);
            EXPECT_FALSE(walk.Next(content, found));
        }
}

// What guards the file against an engine that loses, adds or changes a character.
TEST(SameApartFromBlanksTest, OnlyBlanksMayDiffer) {
    struct Case {
        std::string original, formatted;
        bool legacy, same;
    };
    const Case cases[] = {
        {"a=b+c", "a = b + c", false, true},
        {"\t  If a", "If a", false, true},
        {"x  ; note", "x ; note", false, true},
        {"a b", "ab", false, true}, // blanks alone, even between words
        {"", "    ", false, true},
        {"a=b", "a=", false, false},   // lost
        {"a=b", "a=bb", false, false}, // added
        {"a=b", "a=c", false, false},  // changed
        {"a", "a\r", false, false},    // a line end is no blank
        // The bytes both share at their start and end, over more than a word of eight, and
        // overlapping where one line is the other with a character more.
        {"Procedure  LongName(a,b)  ; same", "Procedure LongName(a, b) ; same", false, true},
        {"ProcedureReturn a", "ProcedureReturn b", false, false},
        {"Procedure.i x", "Procedure.i  xx", false, false},
        {"aXa", "aXXa", false, false},
        {"abab", "ab", false, false},
        {"a  a", "a a", false, true},
        {"caf\xE9", "caf\xC3\xA9", true, true}, // a legacy byte as the editor carries it
        {"caf\xE9 x", "caf\xC3\xA9x", true, true},
        {"caf\xE9", "caf\xC3\xA8", true, false},
        {"caf\xE9", "caf\xC3", true, false},
        {"caf\xE9", "caf\xE9", true, false},
        {"caf\xC3\xA9", "caf\xC3\xA9", false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameApartFromBlanks(c.original, c.formatted, c.legacy), c.same)
            << ::testing::PrintToString(c.original) << " / "
            << ::testing::PrintToString(c.formatted);
}

} // namespace
} // namespace kavrel::formatter

#include "settings.h"

#include <gtest/gtest.h>

namespace kavrel::tool {
namespace {

// Red is the lowest byte of the number, so the RGB order comes out reversed: RGB(255, 200, 0)
// gives 0xFF + (200 << 8) + (0 << 16) = 0x00C8FF.
TEST(ColourSyntax, AcceptsBothNotationsAndRefusesTheRest) {
    struct Case {
        const char* text;
        // Refusal is nullopt and not 0, because 0 is a valid colour, black, as "  $0  " shows.
        std::optional<std::int64_t> colour;
    };
    const Case cases[] = {
        {"$C0FFEE", 0xC0FFEE},
        {"$c0ffee", 0xC0FFEE},
        {"$FF", 0xFF},
        {"  $0  ", 0},
        {"RGB(255, 200, 0)", 0x00C8FF},
        {"rgb(1,2,3)", 0x030201},
        {"Rgb ( 0 , $10 , 255 )", 0xFF1000},
        {"$1000000", std::nullopt}, // seven digits: past $BBGGRR
        {"$", std::nullopt},
        {"$GG0000", std::nullopt},
        {"C0FFEE", std::nullopt},
        {"#C0FFEE", std::nullopt},
        {"RGB(256, 0, 0)", std::nullopt},
        {"RGB(-1, 0, 0)", std::nullopt},
        {"RGB(1, 2)", std::nullopt},
        {"RGB(1, 2, 3, 4)", std::nullopt},
        {"RGB(1, , 3)", std::nullopt},
        {"RGB 1, 2, 3", std::nullopt},
        {"RGB(1.5, 2, 3)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseColour(c.text), c.colour) << c.text;
}

TEST(ColourSyntax, FormattedColoursReadBack) {
    // 0x00C8FF and 0x123456 change when red and blue are swapped, so a swap in just one of the two
    // functions fails here; 0x000000 and 0xFFFFFF are the ends of the range.
    for (std::int64_t colour : {0x000000, 0x00C8FF, 0xFFFFFF, 0x123456})
        EXPECT_EQ(ParseColour(FormatColour(colour)), colour);
    EXPECT_EQ(FormatColour(0x00C8FF), "RGB(255, 200, 0)");
}

TEST(SettingsFile, TheWrittenDefaultsReadBackWithoutProblems) {
    const std::string file = SettingsFileText(Settings{});
    EXPECT_TRUE(file.starts_with("\xEF\xBB\xBF;"));
    for (std::size_t at = file.find('\n'); at != std::string::npos; at = file.find('\n', at + 1))
        EXPECT_EQ(file[at - 1], '\r') << at;
    ParsedSettings parsed = ParseSettings(file);
    EXPECT_EQ(parsed.settings, Settings{});
    EXPECT_TRUE(parsed.problems.empty());

    for (HighlightMode mode : {HighlightMode::Auto, HighlightMode::On, HighlightMode::Off}) {
        Settings own{80, 0x112233, mode};
        parsed = ParseSettings(SettingsFileText(own));
        EXPECT_EQ(parsed.settings, own) << HighlightModeName(mode);
        EXPECT_TRUE(parsed.problems.empty());
    }
}

TEST(SettingsFile, ReadsWhatAUserWrites) {
    ParsedSettings parsed = ParseSettings("\xEF\xBB\xBF; mine\r\n"
                                          "\r\n"
                                          "[Kavrel]\r\n"
                                          "  separatorwidth=72   ; wide boxes\r\n"
                                          "HighlightColor = $00FF00\r\n"
                                          "highlight = OFF ; the IDE's is enough\r\n"
                                          "# done");
    EXPECT_EQ(parsed.settings, (Settings{72, 0x00FF00, HighlightMode::Off}));
    EXPECT_TRUE(parsed.problems.empty());

    // Without any line every setting is its default; the last of two lines wins.
    EXPECT_EQ(ParseSettings("").settings, Settings{});
    EXPECT_EQ(ParseSettings("SeparatorWidth = 1\nSeparatorWidth = 2\n").settings.separatorWidth, 2);
}

TEST(SettingsFile, EachUnusableLineIsReportedAndItsSettingKeepsTheDefault) {
    struct Case {
        const char* text;
        int line;
        const char* mentions;
    };
    const Case cases[] = {
        {"SeparatorWidth = wide", 1, "SeparatorWidth must be a whole number"},
        {"SeparatorWidth = -5", 1, "from 0 to 1000"},
        {"SeparatorWidth = 1001", 1, "\"1001\""},
        {"SeparatorWidth =", 1, "not \"\""},
        {"\nHighlightColour = blue", 2, "HighlightColour must be $BBGGRR or RGB(r, g, b)"},
        {"Colour = $FF", 1, "unknown setting \"Colour\""},
        {"Highlight = yes", 1, "Highlight must be auto, on or off, not \"yes\""},
        {"Highlight =", 1, "Highlight must be auto, on or off"},
        {"[Colours]", 1, "unknown group \"[Colours]\""},
        {"; fine\n\nSeparatorWidth 40", 3, "expected \"Name = value\""},
    };
    for (const Case& c : cases) {
        ParsedSettings parsed = ParseSettings(c.text);
        EXPECT_EQ(parsed.settings, Settings{}) << c.text;
        ASSERT_EQ(parsed.problems.size(), 1u) << c.text;
        EXPECT_EQ(parsed.problems[0].line, c.line) << c.text;
        EXPECT_NE(parsed.problems[0].message.find(c.mentions), std::string::npos)
            << c.text << " gave: " << parsed.problems[0].message;
    }
}

TEST(SettingsFile, AGoodLineStillCountsBesideABadOne) {
    ParsedSettings parsed =
        ParseSettings("SeparatorWidth = 90\nHighlightColour = RGB(300, 0, 0)\n");
    EXPECT_EQ(parsed.settings, (Settings{90, Settings{}.highlightColour}));
    ASSERT_EQ(parsed.problems.size(), 1u);
    std::string message = DescribeProblems("C:\\prefs\\kavrel.ini", parsed.problems);
    EXPECT_NE(message.find("C:\\prefs\\kavrel.ini"), std::string::npos);
    EXPECT_NE(message.find("line 2: HighlightColour"), std::string::npos);
    EXPECT_NE(message.find("default"), std::string::npos);
}

TEST(SettingsFile, BinaryOrHugeLinesAreQuotedShort) {
    // Without a line break the 5000 bytes are one line and so one problem, whose message has no
    // room to quote them all.
    std::string junk(5000, '\x01');
    ParsedSettings parsed = ParseSettings(junk);
    ASSERT_EQ(parsed.problems.size(), 1u);
    EXPECT_LT(parsed.problems[0].message.size(), 120u);
}

std::string Utf16(std::string_view ascii, bool bigEndian) {
    std::string out;
    for (char c : ascii) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
}

// Notepad's "Unicode" (UTF-16 with or without its mark, either byte order) and old Mac line
// ends are read as the same settings; what is no text is refused with one clear problem.
TEST(SettingsFile, OtherEncodingsAndLineEndsAreReadOrRefusedClearly) {
    const std::string text = "[kavrel]\r\nSeparatorWidth = 72\r\nHighlightColour = $00FF00\r\n";
    const Settings expected{72, 0x00FF00};
    struct Read {
        const char* what;
        std::string bytes;
    };
    const Read readable[] = {
        {"UTF-16 LE with its mark", "\xFF\xFE" + Utf16(text, false)},
        {"UTF-16 BE with its mark", "\xFE\xFF" + Utf16(text, true)},
        {"UTF-16 LE without a mark", Utf16(text, false)},
        {"UTF-16 BE without a mark", Utf16(text, true)},
        {"CR only", "[kavrel]\rSeparatorWidth = 72\rHighlightColour = $00FF00\r"},
        {"CR only, no final end", "SeparatorWidth = 72\rHighlightColour = $00FF00"},
        {"mixed", "SeparatorWidth = 72\n\rHighlightColour = $00FF00\r\n"},
    };
    for (const Read& r : readable) {
        ParsedSettings parsed = ParseSettings(r.bytes);
        EXPECT_EQ(parsed.settings, expected) << r.what;
        EXPECT_TRUE(parsed.problems.empty())
            << r.what << ": " << DescribeProblems("kavrel.ini", parsed.problems);
    }
    // Line numbers count a lone CR as a line end too.
    ParsedSettings cr = ParseSettings("; one\r; two\rColour = 1\r");
    ASSERT_EQ(cr.problems.size(), 1u);
    EXPECT_EQ(cr.problems[0].line, 3);

    const Read refused[] = {
        {"an unpaired surrogate",
         "\xFF\xFE" + Utf16("Separator", false) + std::string("\x00\xD8", 2)},
        {"an odd length", "\xFF\xFE" + Utf16("SeparatorWidth = 1", false) + "x"},
        {"NUL bytes here and there", std::string("SeparatorWidth = 7\0\0\0\n", 22)},
    };
    for (const Read& r : refused) {
        ParsedSettings parsed = ParseSettings(r.bytes);
        EXPECT_EQ(parsed.settings, Settings{}) << r.what;
        ASSERT_EQ(parsed.problems.size(), 1u) << r.what;
        EXPECT_EQ(parsed.problems[0].message.find('\0'), std::string::npos) << r.what;
        EXPECT_NE(parsed.problems[0].message.find("UTF-"), std::string::npos) << r.what;
    }
}

TEST(SettingsFile, AMessageAboutManyBadLinesStaysShort) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "Colour = $" + std::to_string(i) + "\n";
    ParsedSettings parsed = ParseSettings(text);
    ASSERT_EQ(parsed.problems.size(), 5000u);
    std::string message = DescribeProblems("C:\\prefs\\kavrel.ini", parsed.problems);
    EXPECT_LT(message.size(), 2000u);
    EXPECT_NE(message.find("line 10: "), std::string::npos);
    EXPECT_EQ(message.find("line 11: "), std::string::npos);
    EXPECT_NE(message.find("and 4990 more"), std::string::npos);
    // Up to the limit every line is shown and nothing is counted.
    parsed.problems.resize(MaxProblemsShown);
    EXPECT_EQ(DescribeProblems("kavrel.ini", parsed.problems).find("more"), std::string::npos);
}

} // namespace
} // namespace kavrel::tool

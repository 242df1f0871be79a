// One file's bytes through the whole pipeline: split, pasted through the engine, joined. What the
// engine formats is the engine's business (the golden cases show it); here each file must format
// exactly like its plain twin (LF, UTF-8, no mark, final break) with its own bytes kept.
#include <gtest/gtest.h>

#include "formatter/engine_paste.h"
#include "formatter/format_source.h"

namespace kavrel::formatter {
namespace {

std::string Format(const std::string& bytes, const FormatOptions& options = {}) {
    const FormatOutcome outcome = FormatSource(bytes, options);
    EXPECT_TRUE(outcome.ok) << outcome.error;
    return outcome.text;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

const std::string kMessy = "Procedure Foo ( a ,b )  \n"
                           "If a:b=1   \n"
                           "  x$ = \"caf\xC3\xA9 ,\"  ; \xC3\xA9t\xC3\xA9  \n"
                           "EndIf\n"
                           "\t\t\n"
                           "EndProcedure\n";

TEST(FormatSourceTest, ShortFilesAndTheLastLineAreFormattedLikeAnyOther) {
    struct Case {
        const char* name;
        std::string in, out;
    };
    const Case cases[] = {
        {"empty file", "", ""},
        {"one line", "Foo ( a ,b )   \n", "Foo(a, b)\n"},
        {"one line without a break", "x = 1   ", "x = 1"},
        {"two lines", "If a\nx = 1  \n", "If a\n  x = 1\n"},
        {"last line without a break", "If a\n    x = 1  ", "If a\n  x = 1"},
        {"blank lines only", "\n\n", "\n\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Format(c.in), c.out) << c.name;
}

TEST(FormatSourceTest, IndentationSettingsReachTheEditor) {
    EXPECT_EQ(Format("If a\nx = 1\n", {4, true, EolChoice::Keep}), "If a\n\tx = 1\n");
    EXPECT_EQ(Format("If a\nx = 1\n", {8, false, EolChoice::Keep}), "If a\n        x = 1\n");
}

TEST(FormatSourceTest, FileFormatsLikeItsPlainTwinWithItsOwnBytesKept) {
    const std::string plain = Format(kMessy);
    ASSERT_NE(plain, kMessy);
    auto latin1 = [](std::string text) { return ReplaceAll(text, "\xC3\xA9", "\xE9"); };
    auto crlf = [](std::string text) { return ReplaceAll(text, "\n", "\r\n"); };
    const std::string bom = "\xEF\xBB\xBF";

    EXPECT_EQ(Format(crlf(kMessy)), crlf(plain));
    EXPECT_EQ(Format(bom + kMessy), bom + plain);
    EXPECT_EQ(Format(kMessy.substr(0, kMessy.size() - 1)), plain.substr(0, plain.size() - 1));
    // Latin-1: é is the single byte 0xE9, which is not UTF-8.
    EXPECT_EQ(Format(latin1(kMessy)), latin1(plain));
    EXPECT_EQ(Format(bom + crlf(latin1(kMessy))), bom + crlf(latin1(plain)));
    // Mixed line ends stay mixed.
    const std::string mixed = ReplaceAll(kMessy, "EndIf\n", "EndIf\r\n");
    EXPECT_EQ(Format(mixed), ReplaceAll(plain, "EndIf\n", "EndIf\r\n"));
}

TEST(FormatSourceTest, LineEndsCanBeChosen) {
    const std::string plain = Format(kMessy);
    const std::string mixed = ReplaceAll(kMessy, "EndIf\n", "EndIf\r\n");
    EXPECT_EQ(Format(mixed, {2, false, EolChoice::Lf}), plain);
    EXPECT_EQ(Format(kMessy, {2, false, EolChoice::CrLf}), ReplaceAll(plain, "\n", "\r\n"));
    EXPECT_EQ(Format("x = 1  ", {2, false, EolChoice::CrLf}), "x = 1");
}

TEST(FormatSourceTest, LegacyBytesInCodeSurviveTheEditorAndItsRewrites) {
    // The segment holding 0xE9 is rewritten by the spacing rules, so the byte makes the whole
    // trip: into the editor as UTF-8, into the library's text and back.
    EXPECT_EQ(Format("caf\xE9 = Foo( 1 ,2 )\n"), "caf\xE9 = Foo(1, 2)\n");
    std::string every;
    for (int b = 0x80; b < 0x100; ++b) every += static_cast<char>(b);
    EXPECT_EQ(Format("x = 1 ; " + every + "  \ny$ = \"" + every + "\"\n"),
              "x = 1 ; " + every + "\ny$ = \"" + every + "\"\n");
}

TEST(FormatSourceTest, CharacterTheLibraryCannotHoldIsNeverReplaced) {
    // The library reads U+03C0 as "?"; the line may stay unformatted, or the file be refused,
    // but π must never turn into "?".
    const std::string source = "\xCF\x80 = Foo( 1 ,2 )\nx = 1  \n";
    const FormatOutcome outcome = FormatSource(source, {});
    if (outcome.ok) {
        EXPECT_EQ(outcome.text.substr(0, 2), "\xCF\x80");
        EXPECT_EQ(outcome.text.find('?'), std::string::npos) << outcome.text;
    } else {
        EXPECT_NE(outcome.error.find("line 1"), std::string::npos) << outcome.error;
    }
}

TEST(FormatSourceTest, TheIdeOptionBlockAtTheEndIsKeptAsItIs) {
    const std::string block = "; IDE Options = PureBasic 6.04 LTS (Windows - x64)\n"
                              "; CursorPosition = 3\n"
                              "; Folding = -\n"
                              "; Executable = a , b.exe\n";
    struct Case {
        const char* name;
        std::string in, out;
    };
    const Case cases[] = {
        // Inside an unclosed block, the comments would otherwise be indented.
        {"after an open procedure", "Procedure Foo( a )\nx = 1\n" + block,
         "Procedure Foo(a)\n  x = 1\n" + block},
        {"after a blank line", "If a ,b\nEndIf\n\n" + block, "If a, b\nEndIf\n\n" + block},
        {"the whole file", block, block},
        {"with CRLF and no final break", "If a\r\nx\r\n; IDE Options = PB\r\n;  EnableXP",
         "If a\r\n  x\r\n; IDE Options = PB\r\n;  EnableXP"},
        // The code is pasted from where it lies, the block's own line ends notwithstanding.
        {"code with LF, the block with CRLF", "If a\nx\n; IDE Options = PB\r\n; Folding = -",
         "If a\n  x\n; IDE Options = PB\r\n; Folding = -"},
        // Comments before the block are code like any other.
        {"comments before it", "If a\n; note\n" + block, "If a\n  ; note\n" + block},
    };
    for (const auto& c : cases) EXPECT_EQ(Format(c.in), c.out) << c.name;
    // A block that code follows is no option block.
    EXPECT_EQ(Format("If a\n; IDE Options = PB\nx\n"), "If a\n  ; IDE Options = PB\n  x\n");
}

TEST(FormatSourceTest, BinaryFileIsRefused) {
    const FormatOutcome outcome = FormatSource(std::string("x = 1\n\0\x01\x02", 9), {});
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.error.find("binary"), std::string::npos);
}

TEST(FormatSourceTest, EachFileStartsFromAFreshLibrary) {
    // An open continuation at the end of one file must not reach the next one.
    const std::string second = "y = 1\nz = 2\n";
    const std::string alone = Format(second);
    Format("x = Foo(a,\n");
    EXPECT_EQ(Format(second), alone);
}

// kavrel-format keeps one engine for all its files: each must still come out as from a new one,
// whatever the file before left open (a block, a continuation, a comment box, a literal) and
// whatever settings either had.
TEST(FormatSourceTest, AKeptEngineFormatsEachFileAsANewOneWould) {
    struct Case {
        const char* name;
        std::string text;
        FormatOptions options;
    };
    const Case cases[] = {
        {"messy", kMessy, {}},
        {"blocks left open", "Procedure p()\nIf a\nFor i = 1 To 3\nx=1\n", {}},
        {"an open continuation", "x = Foo(a,\n", {}},
        {"a comment box begun", ";----\n; title\n", {}},
        {"a literal left open", "s$ = \"abc ,d\n", {}},
        {"inline code", "!JZ .EndIf\nIf a\n!  mov eax , 1\nEndIf\n", {}},
        {"tabs of 4", "If a\nx = 1 ,2\nEndIf\n", {4, true, EolChoice::Keep}},
        {"spaces of 8", "If a\nx = 1 ,2\nEndIf\n", {8, false, EolChoice::Keep}},
        {"CR LF", "If a\r\nx=1\r\nEndIf\r\n", {2, false, EolChoice::CrLf}},
        {"one line", "y = 1   \n", {}},
    };
    std::vector<std::string> alone;
    for (const Case& c : cases) alone.push_back(Format(c.text, c.options));

    struct Kept {
        Kept() { ReuseEngineBetweenTexts(true); }
        ~Kept() { ReuseEngineBetweenTexts(false); }
    } const kept;
    const std::size_t count = std::size(cases);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round == 0 ? "in order" : round == 1 ? "backwards" : "each twice");
        for (std::size_t n = 0; n < (round == 2 ? 2 * count : count); ++n) {
            const std::size_t i = round == 0 ? n : round == 1 ? count - 1 - n : n / 2;
            EXPECT_EQ(Format(cases[i].text, cases[i].options), alone[i]) << cases[i].name;
        }
    }
}

} // namespace
} // namespace kavrel::formatter

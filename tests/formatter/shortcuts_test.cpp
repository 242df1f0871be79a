// The engine's line shortcuts (one view per line, segments found normal in place, an indentation
// already right left alone) against the full path, on every golden case, input and expected output
// alike, and every example: both must format each file to the same bytes, under each of the
// indentation settings the cases use.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "format/format_state.h"
#include "formatter/format_source.h"

namespace kavrel::formatter {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> Files() {
    std::vector<fs::path> files;
    for (const char* dir : {KAVREL_FORMATTER_CASES_DIR, KAVREL_EXAMPLES_DIR})
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".pb" || ext == ".pbi" || ext == ".pbf") files.push_back(entry.path());
        }
    return files;
}

FormatOutcome Formatted(const std::string& bytes, const FormatOptions& options, bool shortcuts) {
    formatSwitches.LineShortcuts = shortcuts;
    FormatOutcome outcome = FormatSource(bytes, options);
    formatSwitches.LineShortcuts = true;
    return outcome;
}

TEST(LineShortcutsTest, EveryCaseAndExampleFormatsTheSameWithoutThem) {
    FormatOptions spaces2;
    FormatOptions spaces4;
    spaces4.tabWidth = 4;
    FormatOptions tabs4 = spaces4;
    tabs4.useTabs = true;
    FormatOptions tabs8Trimmed;
    tabs8Trimmed.tabWidth = 8;
    tabs8Trimmed.useTabs = true;
    tabs8Trimmed.trimTrailingWhitespace = true;
    const std::vector<fs::path> files = Files();
    ASSERT_GT(files.size(), 10u);
    for (const fs::path& file : files) {
        const std::string bytes = ReadFile(file);
        for (const FormatOptions* options : {&spaces2, &spaces4, &tabs4, &tabs8Trimmed}) {
            SCOPED_TRACE(file.filename().string() + ", tab width " +
                         std::to_string(options->tabWidth) + (options->useTabs ? " tabs" : ""));
            const FormatOutcome with = Formatted(bytes, *options, true);
            const FormatOutcome without = Formatted(bytes, *options, false);
            EXPECT_EQ(with.ok, without.ok);
            EXPECT_EQ(with.error, without.error);
            EXPECT_EQ(with.text, without.text);
            // Formatted once, the text goes through the shortcuts nearly untouched: the second
            // pass is where most segments are skipped.
            const FormatOutcome again = Formatted(with.text, *options, true);
            const FormatOutcome againWithout = Formatted(with.text, *options, false);
            EXPECT_EQ(again.text, againWithout.text);
        }
    }
}

// Where a continued line aligns (after an open bracket, a "=", a ":", a statement keyword), the
// blanks after the point are counted from the bytes: every kind of blank, a character of several
// bytes or a line end right after them, and the document's end. The word operators that continue
// a line and the block keyword a condition aligns after are read from the bytes too: in any case,
// after a word character or not, at the line's start, after bytes of other characters.
TEST(LineShortcutsTest, ContinuedLinesFormatTheSameWithoutThem) {
    const char* const inputs[] = {
        "x = Foo(a,\n1)\n",
        "x = Foo( \t a,\n1)\n",
        "x = Foo(\f\va,\n1)\n",
        "x = Foo(\xc3\xa9,\n1)\n",
        "x = Foo(  \xc3\xa9,\n1)\n",
        "\xc3\xa9 = Foo(a,\nb)\n",
        "Protected.i a,\nb\n",
        "Protected  a,\r\nb\r\n",
        "Define.s\ta,\n\tb\n",
        "If a And\rb\rEndIf\r",
        "If a Or  \n b\nEndIf\n",
        "y = a +\nb\n",
        "y = a | \t\nb\n",
        "Case 1,\n2\n",
        "a: x = Foo(b,\nc)\n",
        "x = Foo(a,",
        "x = Foo(",
        "x = (\n",
        "If a aNd \t\nb\nEndIf\n",
        "If a XoR\nb\nEndIf\n",
        "If axor\nb\nEndIf\n",
        "If a xXOr\nb\nEndIf\n", // «x?or» takes every x
        "If a xxxor\nb\nEndIf\n",
        "If axXor\nb\nEndIf\n",
        "If a_Or\nb\nEndIf\n",
        "If a.Or\nb\nEndIf\n",
        "If \xc3\xa9Or\nb\nEndIf\n",
        "If \xc3\xa9 Or\nb\nEndIf\n",
        "Or\nb\n",
        "  xor\fb\n  c\n",
        "While #x Or\nb\nWend\n",
        "\xc3\xa9"
        "f a Or\nb\n",
        "If\fa Or\nb\nEndIf\n",
        "\tElseIf a And\nb\n",
        "x = a And\nb\n",
        "If a = 1 Or (b = 2 And\nc = 3)\nEndIf\n",
        "If(a) Or\nb\nEndIf\n",
    };
    FormatOptions options;
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        const FormatOutcome with = Formatted(input, options, true);
        const FormatOutcome without = Formatted(input, options, false);
        EXPECT_EQ(with.ok, without.ok);
        EXPECT_EQ(with.text, without.text);
    }
}

} // namespace
} // namespace kavrel::formatter

// The indentation the formatter gives a file never depends on what stands inside its literals, its
// comments or its inline assembler and C lines: each of those is rewritten with texts made of
// keywords, operators and separators, and every line must keep the indentation it had.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "formatter/format_source.h"
#include "tool_runner.h"

namespace kavrel::formatter::testing {
namespace {

namespace fs = std::filesystem;

// Texts with no quote, backslash or line break, so a literal they fill stays one literal; each is
// repeated or cut to the length of what it replaces.
const char* const kFillers[] = {"EndIf", "If x : EndIf", "a ,", "Procedure (",      "x +",
                                ";",     ") And",        ":",   "Select y : Case 1"};

// The filler repeated or cut to a length: alignment columns follow the lengths of literals, so only
// what they hold is changed, never how long they are.
std::string FillerOfLength(const std::string& filler, std::size_t length) {
    std::string text;
    while (text.size() < length) text += filler;
    return text.substr(0, length);
}

// The line with the inside of every literal, the comment and the code of a "!" line replaced. A
// comment that marks a region left alone is kept: what it says is the point.
std::string Refill(const std::string& line, const std::string& filler) {
    std::string lower = line;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find("kavrel-format") != std::string::npos) return line;
    const std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] == '!')
        return line.substr(0, first + 1) + FillerOfLength(filler, line.size() - first - 1);
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ';') return out + ";" + FillerOfLength(filler, line.size() - i - 1);
        out += c;
        if (c != '"' && c != '\'') continue;
        const bool escapes = c == '"' && i > 0 && line[i - 1] == '~';
        std::size_t j = i + 1;
        while (j < line.size() && line[j] != c) j += (escapes && line[j] == '\\') ? 2 : 1;
        // A literal left open runs to the end of the line.
        const std::size_t end = std::min(j, line.size());
        out += FillerOfLength(filler, end - i - 1);
        if (j >= line.size()) return out;
        out += c;
        i = j;
    }
    return out;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Indentation(const std::string& line) {
    return line.substr(0, line.find_first_not_of(" \t"));
}

std::string Format(const std::string& text) {
    const FormatOutcome outcome = FormatSource(text, {});
    EXPECT_TRUE(outcome.ok) << outcome.error;
    return outcome.text;
}

void ExpectSameIndentation(const std::string& source, const std::string& name) {
    const std::vector<std::string> reference = Lines(Format(source));
    for (const char* filler : kFillers) {
        std::string variant;
        for (const auto& line : Lines(source)) variant += Refill(line, filler) + "\n";
        const std::vector<std::string> formatted = Lines(Format(variant));
        ASSERT_EQ(formatted.size(), reference.size()) << name << " with " << filler;
        for (std::size_t i = 0; i < reference.size(); ++i)
            EXPECT_EQ(Indentation(formatted[i]), Indentation(reference[i]))
                << name << ", line " << i + 1 << " with \"" << filler << "\":\n  " << reference[i]
                << "\n  " << formatted[i];
    }
}

TEST(LiteralIndependenceTest, KeywordsAndOperatorsInsideLiteralsMoveNoLine) {
    const std::string source = "If a$ = \"\" : b = 1 : EndIf\n"
                               "x = \";\" +\n"
                               "y\n"
                               "Procedure P(s$ = \"(\", c = ','))\n"
                               "z = ~\"q\\\"x\" + Foo(1,\n"
                               "2)\n"
                               "! JZ .EndIf\n"
                               "!while (x) {\n"
                               "w = 1 ; If a,\n"
                               "EndProcedure\n"
                               "k = 'a' ; Select\n";
    ExpectSameIndentation(source, "the table");
}

TEST(LiteralIndependenceTest, TheExamplesAndCasesKeepTheirIndentation) {
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(KAVREL_EXAMPLES_DIR))
        sources.push_back(entry.path());
    for (const auto& entry : fs::directory_iterator(KAVREL_FORMATTER_CASES_DIR))
        if (entry.path().string().ends_with(".in.pb")) sources.push_back(entry.path());
    for (const auto& source : sources)
        ExpectSameIndentation(ReadBytes(source), source.filename().string());
}

} // namespace
} // namespace kavrel::formatter::testing

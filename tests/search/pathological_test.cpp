// Patterns that make a naive backtracking matcher run for hours on a long line. They must come
// back, and with the right answer wherever the answer does not depend on giving up.
#include <gtest/gtest.h>

#include <string>

#include "editor/scintilla.h"
#include "search/search.h"
#include "string_text_view.h"

namespace kavrel::host::test {
namespace {

constexpr int kPosix = sci::SCFIND_REGEXP | sci::SCFIND_POSIX;

struct HeavyCase {
    const char* name;
    std::string doc;
    std::string pattern;
    std::int64_t start; // -1: nothing found
    std::int64_t end;
};

void PrintTo(const HeavyCase& c, std::ostream* os) {
    *os << c.name;
}

class PathologicalPatternTest : public testing::TestWithParam<HeavyCase> {};

TEST_P(PathologicalPatternTest, Finishes) {
    const HeavyCase& c = GetParam();
    const StringTextView view(c.doc);
    const std::int64_t length = view.Length();
    const FoundText found = FindText(view, 0, length, c.pattern, kPosix);
    EXPECT_EQ(found.start, c.start);
    EXPECT_EQ(found.end, c.end);
}

const std::string kBlanks(20000, ' ');
const std::string kLetters(20000, 'a');

// 2000 lines of 40 tabs and a "z"; only the last ends in blanks.
std::string IndentedLines() {
    std::string doc;
    for (int i = 0; i < 1999; ++i) doc += std::string(40, '\t') + "z\n";
    return doc + std::string(40, '\t') + "z\t\t";
}
constexpr std::int64_t kLastLineStart = 42 * 1999;

INSTANTIATE_TEST_SUITE_P(
    LongLines, PathologicalPatternTest,
    testing::Values(HeavyCase{"TrailingBlanksBeforeText", kBlanks + "x", "\\s+$", -1, -1},
                    HeavyCase{"StackedBlankRepeats", kBlanks + "y", "\\s*\\s*\\s*\\s*\\s*\\s*\\s*x",
                              -1, -1},
                    HeavyCase{"StackedBlankRepeatsThatMatch", kBlanks + "x",
                              "\\s*\\s*\\s*\\s*\\s*\\s*\\s*x", 0, 20001},
                    HeavyCase{"StackedDots", kLetters, ".*.*.*.*.*;", -1, -1},
                    HeavyCase{"LazyAndGreedy", kLetters, "a*?a*a*?a*b", -1, -1},
                    HeavyCase{"ManyLines", IndentedLines(), "\\s*\\s*\\s*\\s*$",
                              kLastLineStart + 41, kLastLineStart + 43}),
    [](const testing::TestParamInfo<HeavyCase>& info) { return std::string(info.param.name); });

// With a back reference the outcome at a position depends on the groups, so only the bound on
// the work keeps this from running for ever; it must still come back and find nothing.
TEST(PathologicalPattern, BackReferencesGiveUpInsteadOfHanging) {
    const StringTextView view(std::string(5000, 'a'));
    const FoundText found = FindText(view, 0, view.Length(), "(a*)(a*)(a*)\\1\\2\\3b", kPosix);
    EXPECT_EQ(found.start, -1);
}

} // namespace
} // namespace kavrel::host::test

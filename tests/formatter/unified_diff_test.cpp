// The --diff output: exact for a small case, and for every case a diff that, applied to the old
// text, gives the new one.
#include <gtest/gtest.h>

#include <sstream>

#include "formatter/unified_diff.h"

namespace kavrel::formatter {
namespace {

// Each piece keeps its line feed, so joining the pieces gives the text back, and a last line
// without a feed can be told from one with it: "a\nb" gives "a\n" and "b". A CR does not split
// here.
std::vector<std::string> LinesWithFeeds(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

// Applies a unified diff as patch would, checking every context and removed line.
std::string Apply(const std::string& before, const std::string& diff) {
    const auto old = LinesWithFeeds(before);
    auto lines = LinesWithFeeds(diff);
    std::string result;
    std::size_t next = 0; // next line of old to copy
    std::size_t i = 2;    // past the two headers
    while (i < lines.size()) {
        long first = 0, count = 0, newFirst = 0, newCount = 0;
        EXPECT_EQ(std::sscanf(lines[i].c_str(), "@@ -%ld,%ld +%ld,%ld @@", &first, &count,
                              &newFirst, &newCount),
                  4)
            << lines[i];
        // Line numbers in a hunk header start at 1, so "-2,7" begins at index 1. With a count of 0
        // the number names the line after which the new ones go, so it is already the index:
        // "-0,0" gives 0.
        const std::size_t hunkStart =
            count == 0 ? static_cast<std::size_t>(first) : static_cast<std::size_t>(first - 1);
        while (next < hunkStart) result += old[next++];
        ++i;
        // Lines within a hunk start with a blank, "-" or "+", so source text that itself begins
        // with "@@" cannot be taken for the next header.
        while (i < lines.size() && lines[i].rfind("@@", 0) != 0) {
            std::string text = lines[i].substr(1);
            const char kind = lines[i][0];
            ++i;
            // The marker speaks of the line just before it: the feed at that line's end belongs to
            // the diff and not to the text, so it is taken off before comparing or copying.
            if (i < lines.size() && lines[i] == "\\ No newline at end of file\n") {
                text.pop_back();
                ++i;
            }
            if (kind == '+') {
                result += text;
                continue;
            }
            // EXPECT_LT records a failure but goes on, so the bounds test below is still needed
            // before old[next] is read.
            EXPECT_LT(next, old.size());
            if (next < old.size()) {
                EXPECT_EQ(old[next], text);
            }
            // Context and removed lines both use up an old line, but only context is copied to the
            // result.
            ++next;
            if (kind == ' ') result += text;
        }
    }
    while (next < old.size()) result += old[next++];
    return result;
}

TEST(UnifiedDiffTest, EqualTextsGiveNoDiff) {
    EXPECT_EQ(UnifiedDiff("", "", "f.pb"), "");
    EXPECT_EQ(UnifiedDiff("a\nb\n", "a\nb\n", "f.pb"), "");
}

TEST(UnifiedDiffTest, SmallChangeWithContextAndHeaders) {
    const std::string before = "1\n2\n3\n4\nx  \n6\n7\n8\n9\n";
    const std::string after = "1\n2\n3\n4\nx\n6\n7\n8\n9\n";
    EXPECT_EQ(UnifiedDiff(before, after, "dir/f.pb"), "--- a/dir/f.pb\n"
                                                      "+++ b/dir/f.pb\n"
                                                      "@@ -2,7 +2,7 @@\n"
                                                      " 2\n 3\n 4\n-x  \n+x\n 6\n 7\n 8\n");
}

TEST(UnifiedDiffTest, LastLineWithoutLineFeedIsMarked) {
    EXPECT_EQ(UnifiedDiff("a\nb  ", "a\nb", "f.pb"),
              "--- a/f.pb\n+++ b/f.pb\n"
              "@@ -1,2 +1,2 @@\n a\n-b  \n\\ No newline at end of file\n+b\n"
              "\\ No newline at end of file\n");
}

// Old Mac line ends are line ends too: each changed line is a line of the diff, and a line that
// ends in a lone CR gets the diff's own line feed after it.
TEST(UnifiedDiffTest, CarriageReturnOnlyFileIsShownLineByLine) {
    EXPECT_EQ(UnifiedDiff("a\rb  \rc\r", "a\rb\rc\r", "f.pb"),
              "--- a/f.pb\n+++ b/f.pb\n"
              "@@ -1,3 +1,3 @@\n a\r\n-b  \r\n+b\r\n c\r\n");
    EXPECT_EQ(UnifiedDiff("a\r\nb \r\n", "a\r\nb\r\n", "f.pb"),
              "--- a/f.pb\n+++ b/f.pb\n"
              "@@ -1,2 +1,2 @@\n a\r\n-b \r\n+b\r\n");
    EXPECT_EQ(UnifiedDiff("x\ry ", "x\ry", "f.pb"),
              "--- a/f.pb\n+++ b/f.pb\n"
              "@@ -1,2 +1,2 @@\n x\r\n-y \n\\ No newline at end of file\n+y\n"
              "\\ No newline at end of file\n");
}

std::string Numbered(int count, const std::string& suffix, int every) {
    std::ostringstream text;
    for (int i = 0; i < count; ++i) text << "line " << i << (i % every == 0 ? suffix : "") << "\n";
    return text.str();
}

TEST(UnifiedDiffTest, AppliedDiffGivesTheNewText) {
    struct Case {
        const char* name;
        std::string before, after;
        int hunks; // -1: any number
    };
    const Case cases[] = {
        {"far apart changes make two hunks", Numbered(40, "", 1000) + "x \n",
         "line 0 \n" + Numbered(40, "", 1000).substr(7) + "x\n", 2},
        {"changes seven lines apart stay separate", Numbered(30, "  ", 8), Numbered(30, "", 8), 4},
        {"changes six lines apart share a hunk", Numbered(30, "  ", 7), Numbered(30, "", 7), 1},
        {"lines added and removed", "a\nb\nc\n", "a\nc\nd\ne\n", 1},
        {"from empty", "", "a\n", 1},
        {"to empty", "a\nb", "", 1},
        {"final line feed added", "a\nb", "a\nb\n", 1},
        // So large a rewrite takes the lines pair by pair instead of searching.
        {"every line of a large file", Numbered(20000, " ", 1), Numbered(20000, "", 1), 1},
    };
    for (const auto& c : cases) {
        const std::string diff = UnifiedDiff(c.before, c.after, "f.pb");
        // The message is cut to 2000 characters because the diff of the 20000-line case would
        // flood the log.
        EXPECT_EQ(Apply(c.before, diff), c.after) << c.name << "\n" << diff.substr(0, 2000);
        int hunks = 0;
        // The comparison adds 1 for each line that starts with "@@ ". A changed or context line
        // has its own mark in front and is not counted.
        for (const auto& line : LinesWithFeeds(diff)) hunks += line.rfind("@@ ", 0) == 0;
        if (c.hunks >= 0) {
            EXPECT_EQ(hunks, c.hunks) << c.name << "\n" << diff;
        }
    }
}

} // namespace
} // namespace kavrel::formatter

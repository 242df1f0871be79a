// The --exclude patterns: the glob itself, and which part of a walked path a pattern meets.
#include <gtest/gtest.h>

#include "formatter/path_glob.h"

namespace kavrel::formatter {
namespace {

// Two tables of cases drive the pattern code. The first holds a pattern against plain text with
// GlobMatches; the second gives MatchesExclude whole paths, where it also matters which part of
// the path the pattern is held against. The loops use EXPECT, so one wrong row is reported with
// its pattern and text and the rest still run.
TEST(PathGlobTest, GlobMatchesLikeTheShellWithDoubleStarsAcrossFolders) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"*.pb", "a.pb", true},
        {"*.pb", "a.pbi", false},
        {"*.pb", "lib/a.pb", false},
        {"gen_*", "gen_", true},
        {"gen_?.pb", "gen_1.pb", true},
        {"gen_?.pb", "gen_12.pb", false},
        {"?", "/", false},
        {"[abc].pb", "b.pb", true},
        {"[a-c].pb", "d.pb", false},
        {"[!a-c].pb", "d.pb", true},
        {"[^a].pb", "a.pb", false},
        {"[].pb", "[].pb", true}, // unclosed: plain text
        {"lib/**", "lib/x/y.pb", true},
        {"lib/**/*.pb", "lib/a.pb", true},
        {"lib/**/*.pb", "lib/x/y/a.pb", true},
        {"**", "", true},
        {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"", "", true},
        {"a", "", false},
        {"**/x", "x", true},
        {"**/x", "a/b/x", true},
        {"**/x", "ax", false},
        {"a*/b", "ab/b", true},
        {"a*/b", "a/c/b", false},
        {"*a*", "xyz", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlobMatches(c.pattern, c.text), c.matches) << c.pattern << " ~ " << c.text;
}

TEST(PathGlobTest, ExcludeMeetsTheNameOrTheEndOfThePath) {
    struct Case {
        const char* pattern;
        const char* path;
        bool matches;
    };
    // With a slash inside, a pattern must cover whole names at the end of the path.
    const Case cases[] = {
        {"gen_*", "/home/me/src/lib/gen_1.pb", true},
        {"lib", "/home/me/src/lib", true},
        {"src", "/home/me/src/lib/a.pb", false}, // a name pattern meets only the name
        {"lib/gen_*", "/home/me/src/lib/gen_1.pb", true},
        {"src/lib/*.pb", "src/lib/a.pb", true},
        {"./lib/*.pb", "lib/a.pb", true},
        {"vendor/", "./vendor", true},
        {"rc/lib/*.pb", "/home/me/src/lib/a.pb", false}, // whole names only
        {"/home/me/**/a.pb", "/home/me/src/lib/a.pb", true},
        {"", "a.pb", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesExclude(c.pattern, c.path), c.matches) << c.pattern << " ~ " << c.path;
}

} // namespace
} // namespace kavrel::formatter

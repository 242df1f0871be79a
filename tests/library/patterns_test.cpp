/*
 * Checks that text patterns compile to handles and that matching, extracting and rewriting through
 * those handles give exact results, down to inputs where nothing can be done. The fixture resets
 * the shared pattern state before each test and releases the compiled patterns after it, so
 * handles do not carry over. The two ways to rewrite differ: ReplaceMatches looks for matches in
 * the unchanged subject, while ReplaceWithGroups searches the text as rewritten so far. The second
 * is also held against a slow reference, written directly on PCRE, with random subjects.
 */
#include "editor/patterns.h"

#include <gtest/gtest.h>
#include <pcre.h>

#include <random>

namespace kavrel {
namespace {

// The strip and word patterns the block-keyword counting uses, and the member-access rule.
const Text StripPattern = "(\")[^\"]*|(;[^\\w\\s]*).*";
// Words of two or more characters, not led by "#", "*" or a backslash. The leading \b matters as
// much as the look-behind: without it "*Ptr" would still yield "tr".
const Text WordPattern = "(?<![#*\\\\])\\b\\w{2,}\\b";
// The groups are the words on either side of the dot. Rewriting with "\\1.\\2" therefore drops the
// blanks around it.
const Text MemberRule = "(\\w+)\\b\\s*\\.\\s*\\b(\\w+)\\b";

class PatternsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetPatternState(); }
    void TearDown() override { ReleaseAllPatterns(); }

    PatternHandle Compiled(const Text& pattern) {
        const PatternHandle handle = CompilePattern(pattern);
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        // After a failure the test goes on with handle 0, for which the rewriting functions return
        // the subject unchanged.
        EXPECT_NE(handle, 0u) << pattern;
        return handle;
    }
};

// Compiling the same text twice must not give a shared handle, and a pattern that does not compile
// must leave a message behind besides returning 0.
TEST_F(PatternsTest, CompileGivesDistinctHandlesOrZero) {
    const PatternHandle first = Compiled("a");
    const PatternHandle second = Compiled("a");
    EXPECT_NE(first, second);
    EXPECT_EQ(CompilePattern("(unbalanced"), 0u);
    EXPECT_FALSE(patterns.lastError.empty());
}

TEST_F(PatternsTest, ReleasedHandlesFindNothingEvenAfterRecompiling) {
    const PatternHandle old = Compiled("a");
    ReleaseAllPatterns();
    const PatternHandle fresh = Compiled("b");
    EXPECT_NE(old, fresh);
    // If the new pattern had taken over the released handle's value, this would turn "ab" into
    // "aX".
    EXPECT_EQ(ReplaceMatches(old, "ab", "X"), "ab");
    EXPECT_EQ(ReplaceMatches(fresh, "ab", "X"), "aX");
}

TEST_F(PatternsTest, CaseSensitiveAndBytesAboveAsciiAreNeitherWordNorBlank) {
    std::vector<Text> found;
    EXPECT_EQ(ExtractMatches(Compiled("if"), "If x", found), 0);
    // Only the "t" between the two 0xE9 bytes is a word, so there is one match and not a
    // three-byte one.
    EXPECT_EQ(ExtractMatches(Compiled("\\w+"), "\xE9t\xE9", found), 1);
    EXPECT_EQ(found, std::vector<Text>{"t"});
    // The literals are split because "\xA0b" would be read as one longer hex escape. Only the real
    // space is replaced; the byte 0xA0 stays.
    EXPECT_EQ(ReplaceMatches(Compiled("\\s"),
                             "a\xA0"
                             "b c",
                             "_"),
              "a\xA0"
              "b_c");
}

struct RewriteCase {
    const char* name;
    Text pattern, subject, replacement, expected;
};

TEST_F(PatternsTest, ReplaceMatchesInsertsLiterallyAndMatchesTheUnchangedSubject) {
    // In "A::B" each colon is replaced by " : " on its own, which leaves two blanks in the middle.
    // In "abb" the second "b" follows a "b" in the original and stays; a search of the rewritten
    // text would see the new "a" before it and give "aaa".
    const RewriteCase cases[] = {
        {"each colon its own match", "\\s*:\\s*", "A::B", " : ", "A :  : B"},
        {"no group references", "\\s*\\(\\s*", "f ( x", "\\1", "f\\1x"},
        {"nothing matches", "z", "abc", "-", "abc"},
        {"look-behind sees the original", "(?<=a)b", "abb", "a", "aab"},
        {"empty subject", "a", "", "-", ""},
        {"whole subject", "\\w+", "abc", "", ""},
        // Not a pattern the rules use: the scan steps over one byte and keeps it.
        {"empty matches move on", "x*", "ab", "-", "-a-b-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceMatches(Compiled(c.pattern), c.subject, c.replacement), c.expected)
            << c.name;
    EXPECT_EQ(ReplaceMatches(0, "a b", "-"), "a b") << "handle 0 changes nothing";
}

TEST_F(PatternsTest, ExtractMatchesFillsTheArrayOnlyWhenSomethingMatches) {
    const PatternHandle words = Compiled(WordPattern);
    // Starts with more entries than the later calls find, so leftovers from an earlier result
    // would show.
    std::vector<Text> found{"old", "older", "oldest"};
    EXPECT_EQ(ExtractMatches(words, "x = 1", found), 0);
    EXPECT_EQ(found, (std::vector<Text>{"old", "older", "oldest"}));
    // "a" and "b" are too short for the word pattern, which leaves the two keywords.
    EXPECT_EQ(ExtractMatches(words, "If a = b : EndIf", found), 2);
    EXPECT_EQ(found, (std::vector<Text>{"If", "EndIf"}));
    EXPECT_EQ(ExtractMatches(words, "#If *Ptr \\No Ok", found), 1);
    EXPECT_EQ(found, std::vector<Text>{"Ok"});
    EXPECT_EQ(ExtractMatches(0, "If", found), 0);
    EXPECT_EQ(found, std::vector<Text>{"Ok"});
}

TEST_F(PatternsTest, ReplaceWithGroupsRewritesAndResumesBehindTheInsertion) {
    // In "x . y . z" the first match becomes "x.y" and the search resumes behind it, where no word
    // precedes the second dot. In the string case the first match drops "x" and keeps its quote;
    // the closing quote then opens a match of its own and takes " b" with it. In "ca" the inserted
    // "X" is what lets the look-behind accept the "a".
    const RewriteCase cases[] = {
        {"resume behind the inserted words", MemberRule, "x . y . z", "\\1.\\2", "x.y . z"},
        {"strip a string", StripPattern, "a \"x\" b", "\\1", "a \"\""},
        {"strip a comment", StripPattern, "a ; b", "\\1", "a "},
        {"group of the other alternative", "(a)|(b)", "ab", "[\\1]", "[a][]"},
        {"\\12 is group 1 and a digit", "(a)", "xa", "\\12", "xa2"},
        {"whole match", "b+", "abba", "<\\0\\0>", "a<bbbb>a"},
        {"other backslashes stay", "a", "a", "\\x\\", "\\x\\"},
        {"look-behind sees inserted text", "(?<=X)a|c", "ca", "X", "XX"},
        {"\\b sees inserted text", "\\bb|-", "-b", "x", "xb"},
        {"reference filled in inserted text", "(\\\\2)(x)", "\\2x", "\\1\\2", "xx"},
        {"reference only in inserted text", "(\\\\2)(x)", "\\2x", "\\1", "\\2"},
        {"no match", "q", "abc", "\\0", "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceWithGroups(Compiled(c.pattern), c.subject, c.replacement), c.expected)
            << c.name;
}

TEST_F(PatternsTest, ReplaceWithGroupsLosesNothingWhereItCannotRewrite) {
    EXPECT_EQ(ReplaceWithGroups(0, "a \"x\" b", "\\1"), "a \"x\" b") << "handle 0";
    // A reference to a group the pattern lacks leaves the whole subject as it was, rather than
    // putting an empty text in place of the match.
    EXPECT_EQ(ReplaceWithGroups(Compiled("(a)"), "xay", "\\2"), "xay") << "missing group";
    // Only the whole match and groups 1 to 5 come back from the matcher.
    EXPECT_EQ(ReplaceWithGroups(Compiled("(a)(b)(c)(d)(e)(f)"), "abcdef", "\\6"), "abcdef");
    EXPECT_EQ(ReplaceWithGroups(Compiled("(a)(b)(c)(d)(e)(f)"), "abcdef", "\\5"), "e");
    // A matcher failure (its backtracking limit) keeps what was rewritten before it.
    const Text runaway = "x" + Text(40, 'a');
    // The "x" is rewritten first. The run of 40 letters has no "b" after it, and the nested
    // repeats can split it in so many ways that the matcher gives up.
    EXPECT_EQ(ReplaceWithGroups(Compiled("(x)|(a+)+b"), runaway, "[\\1]"), "[x]" + Text(40, 'a'));
}

TEST_F(PatternsTest, ReplaceWithGroupsWorksWithoutALoadedCaptureVector) {
    const PatternHandle handle = Compiled("(a)");
    // The call has to size the vector itself before matching, which the last check confirms.
    patterns.CaptureVector.clear();
    EXPECT_EQ(ReplaceWithGroups(handle, "bab", "<\\1>"), "b<a>b");
    EXPECT_EQ(patterns.CaptureVector.size(), static_cast<std::size_t>(CaptureVectorSize));
}

// The rewrite exactly as defined: each search runs on the whole subject as rewritten so far.
Text QuadraticReplaceWithGroups(const Text& pattern, Text subject, const Text& templ) {
    const char* error = nullptr;
    int errorOffset = 0;
    pcre* code = pcre_compile(pattern.c_str(), 0, &error, &errorOffset, nullptr);
    int vector[CaptureVectorSize] = {};
    std::int64_t offset = 0;
    for (;;) {
        // Only a negative result ends the loop. PCRE returns 0 for a match with more groups than
        // the vector can hold, and that is still a match.
        if (pcre_exec(code, nullptr, subject.data(), static_cast<int>(subject.size()),
                      static_cast<int>(offset), 0, vector, CaptureVectorHandedOver) < 0)
            break;
        const int s = vector[0], e = vector[1];
        Text built = templ;
        // Whether a reference counts is decided by the template, but the replacement runs over the
        // text built so far. A reference brought in by a group's own text is therefore filled only
        // if the template has it too.
        if (FindInText(templ, "\\0") != 0)
            built = ReplaceText(built, "\\0", subject.substr(s, e - s));
        // Single digits only, so "\\12" is group 1 followed by a "2".
        for (int i = 1; i <= 9; ++i) {
            const Text reference = "\\" + DecimalText(i);
            if (FindInText(templ, reference) == 0) continue;
            const int from = vector[2 * i], to = vector[2 * i + 1];
            // PCRE marks a group that took no part in the match with -1; it becomes an empty text.
            built =
                ReplaceText(built, reference, from < 0 ? Text() : subject.substr(from, to - from));
        }
        // The next search starts behind the insertion but is given the whole subject, so
        // look-behinds and \b can still see what was inserted.
        offset = s + TextLength(built);
        subject = LeftPart(subject, s) + built + RightPart(subject, TextLength(subject) - e);
    }
    pcre_free(code);
    return subject;
}

TEST_F(PatternsTest, ReplaceWithGroupsAgreesWithTheQuadraticRewriteOnRandomInput) {
    // None of these can match an empty text, so the reference always ends.
    const std::pair<Text, Text> rules[] = {
        {MemberRule, "\\1.\\2"},
        {StripPattern, "\\1"},
        {"\\s*,\\s*", ", "},
        {"\\s*(And|Or)\\s*", " \\1 "},
        {"(?<=\\.)(\\w)", "[\\1]"},
        {"(?<=[a-z]{3})x", "\\0\\0"},
        {"(?<!\\\\)(\\w)(\\w)", "\\2\\1"},
        {"\\b(a|b)", "\\1\\1"},
        {"(a)|(b)", "[\\1|\\2]"},
        {"(?<=(?<=a)b)c", "a"},
        {"(?<=^.)a", "^"},
        {"^a", "b"},
        {"x+", "\\0y\\0"},
        {"\\w+", ""},
        {"(?<![a-z])\\w", "-"},
        {"(\\w)(\\d)?", "\\2\\1\\12"},
        {"(\\\\\\d)(\\w)", "\\1\\2"},
        {"(?<=\\b\\w)\\s", "\\0\\0"},
        {"[.,;] ?", "\\0 "},
        {"(\\w)\\1", "\\1"},
    };
    const char alphabet[] = "ab x.,;\"\\12_AndOr";
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> length(0, 48);
    // The size counts the terminator, so the last usable index is the size less 2: 16 for these 17
    // characters.
    std::uniform_int_distribution<int> letter(0, sizeof alphabet - 2);
    for (const auto& [pattern, templ] : rules) {
        const PatternHandle handle = Compiled(pattern);
        for (int round = 0; round < 300; ++round) {
            Text subject;
            // A drawn length of 0 gives an empty subject, so that case is covered as well.
            for (int n = length(random); n > 0; --n) subject += alphabet[letter(random)];
            ASSERT_EQ(ReplaceWithGroups(handle, subject, templ),
                      QuadraticReplaceWithGroups(pattern, subject, templ))
                << "pattern " << pattern << " template " << templ << " subject «" << subject << "»";
        }
    }
}

} // namespace
} // namespace kavrel

// The spacing rules are written so that the matcher never tries them inside a long run of blanks
// or word characters. These tests hold each rule to the plain pattern it stands for: the same
// rewrite of every short segment, alone and in the chain.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "editor/patterns.h"
#include "format/spacing.h"

namespace kavrel {
namespace {

// Each spacing rule is compiled twice, from the plain table here and from the pattern the library
// uses, and both must rewrite a segment alike. The two lists are paired by index, so a rule added,
// removed or moved in the library needs the same change in the table. The tests feed in exhaustive
// short segments and then random longer ones, which are also compared after the whole chain of
// rules.
struct PlainRule {
    const char* pattern;
    const char* replacement;
    bool withGroups;
    bool onlyAtCaret;
};

// The rules as plainly written, in the order they run.
const PlainRule plainRules[] = {
    {R"(\s{2,}(?![;\s]))", " ", false, false},
    {R"(\s*\(\s*)", "(", false, false},
    {R"(\s*\)\s*(?![;\s])|\s*\))", ")", false, false},
    {R"(\s*(?<!:):\s+:$)", "::", false, true},
    {R"(\s*,\s*)", ", ", false, false},
    {R"(\s*(?<!:):(?!:)\s*)", " : ", false, false},
    {R"(\s*\b(And|Or|Xor|As)\b\s*)", R"( \1 )", true, false},
    {R"(\b(If|Not)\b\s*)", R"(\1 )", true, false},
    {R"((\w+)\b\s*\.\s*\b(\w+)\b)", R"(\1.\2)", true, false},
};

// Both patterns of a pair get the plain rule's replacement, so the library's pattern must number
// its groups the same way: for the member rule, \1 and \2 have to be the two words.
Text Apply(PatternHandle handle, const PlainRule& rule, const Text& text) {
    return rule.withGroups ? ReplaceWithGroups(handle, text, rule.replacement)
                           : ReplaceMatches(handle, text, rule.replacement);
}

class SpacingPatterns : public ::testing::Test {
protected:
    void SetUp() override {
        for (const PlainRule& rule : plainRules) {
            plain.push_back(CompilePattern(rule.pattern));
            ASSERT_NE(plain.back(), 0u) << rule.pattern;
        }
        // A null pattern marks the end of the library's table. The sizes must match before a test
        // runs, because Check indexes both vectors with the same number.
        for (std::size_t i = 0; SpacingRulePattern(i); ++i) {
            used.push_back(CompilePattern(SpacingRulePattern(i)));
            ASSERT_NE(used.back(), 0u) << SpacingRulePattern(i);
        }
        ASSERT_EQ(used.size(), plain.size());
    }

    // Every rule alone, and the chain with the edge trims, against the plain patterns.
    void Check(const Text& segment) {
        for (std::size_t i = 0; i < plain.size(); ++i) {
            ASSERT_EQ(Apply(used[i], plainRules[i], segment),
                      Apply(plain[i], plainRules[i], segment))
                << "rule " << i << " on \"" << segment << "\"";
        }
        // Element 0 skips the rule that applies only at the caret, element 1 runs it. From "a: :"
        // the first becomes "a :  : ", while the second closes the pair up to "a::", which the
        // colon rule then leaves alone.
        Text chained[2] = {segment, segment};
        for (int atCaret = 0; atCaret < 2; ++atCaret)
            for (std::size_t i = 0; i < plain.size(); ++i)
                if (!plainRules[i].onlyAtCaret || atCaret)
                    chained[atCaret] = Apply(plain[i], plainRules[i], chained[atCaret]);
        // The three low bits are the flags, so 5 means code start and caret without the end trim.
        // The trims come after the chain, since the rules themselves can leave blanks at the
        // edges.
        for (int where = 0; where < 8; ++where) {
            const bool codeStart = where & 1;
            const bool trimEnd = where & 2;
            const bool atCaret = where & 4;
            Text text = chained[atCaret ? 1 : 0];
            if (codeStart) text = DropLeadingSpaces(text);
            if (trimEnd) text = DropTrailingSpaces(text);
            ASSERT_EQ(NormalisedSegment(segment, codeStart, trimEnd, atCaret), text)
                << "\"" << segment << "\", flags " << where;
        }
    }

    std::vector<PatternHandle> plain;
    std::vector<PatternHandle> used;
};

const char* const pieces[] = {" ", "\t", ";", "(", ")", ",", ":", "a", ".", "And", "If", "\n"};

TEST_F(SpacingPatterns, RewriteEveryShortSegmentAsThePlainPatterns) {
    const std::size_t count = std::size(pieces);
    std::vector<std::size_t> choice;
    for (std::size_t length = 1; length <= 4; ++length) {
        choice.assign(length, 0);
        for (;;) {
            Text segment;
            for (std::size_t c : choice) segment += pieces[c];
            Check(segment);
            // A failed ASSERT returns from Check alone, so without this test the loop would go on
            // and report every further mismatch.
            if (HasFatalFailure()) return;
            // Counts in base 12 with the first digit lowest: {11, 0} wraps to {0, 1}. When every
            // digit wraps, i reaches length and this length is done.
            std::size_t i = 0;
            while (i < length && ++choice[i] == count) choice[i++] = 0;
            if (i == length) break;
        }
    }
}

TEST_F(SpacingPatterns, RewriteLongerRandomSegmentsAsThePlainPatterns) {
    const char* const more[] = {"  ", "\t\t", "Or", "Xor", "As", "Not", "x1", "_", "b.c", "é"};
    std::vector<const char*> all(std::begin(pieces), std::end(pieces));
    all.insert(all.end(), std::begin(more), std::end(more));
    // The fixed seed repeats the same segments on each run with the same standard library.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> piece(0, all.size() - 1);
    std::uniform_int_distribution<int> length(5, 30);
    for (int n = 0; n < 10000; ++n) {
        Text segment;
        for (int i = length(random); i > 0; --i) segment += all[piece(random)];
        Check(segment);
        if (HasFatalFailure()) return;
    }
}

} // namespace
} // namespace kavrel

// The spacing rules are written so that the matcher never tries them inside a long run of blanks
// or word characters. These tests hold each pattern rule to the plain pattern it stands for: the
// same rewrite of every short segment.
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

// A row is matched by index with SpacingRulePattern(i), and its replacement serves both patterns,
// so a difference in the result can only come from the patterns.
struct PlainRule {
    const char* pattern;
    const char* replacement;
    // Set where the replacement refers to \1 or \2, which sends the rule through ReplaceWithGroups
    // instead of ReplaceMatches.
    bool withGroups;
    bool onlyAtCaret;
};

// The pattern rules as plainly written, in the order they run.
const PlainRule plainRules[] = {
    {R"([ \t]{2,}(?![; \t]))", " ", false, false},
    {R"([ \t]*(?<!:):[ \t]+:$)", "::", false, true},
    {R"([ \t]*,[ \t]*)", ", ", false, false},
    {R"([ \t]*(?<!:):(?!:)[ \t]*)", " : ", false, false},
    {R"([ \t]*(?<![\w\x80-\xff])(And|Or|Xor|As)(?![\w\x80-\xff])[ \t]*)", R"( \1 )", true, false},
    {R"(\b(If|Not)\b[ \t]*)", R"(\1 )", true, false},
    {R"((\w+)\b[ \t]*\.[ \t]*\b(\w+)\b)", R"(\1.\2)", true, false},
};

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
        // The rule count is not known here: the loop runs until SpacingRulePattern gives a null
        // for the index.
        for (std::size_t i = 0; SpacingRulePattern(i); ++i) {
            used.push_back(CompilePattern(SpacingRulePattern(i)));
            ASSERT_NE(used.back(), 0u) << SpacingRulePattern(i);
        }
        // Check indexes both vectors with one i, so a rule added on one side alone must stop the
        // test here.
        ASSERT_EQ(used.size(), plain.size());
    }

    // Every rule alone against its plain pattern.
    void Check(const Text& segment) {
        // Each rule gets the untouched segment, not the previous rule's output, so a failure names
        // the rule that differs.
        for (std::size_t i = 0; i < plain.size(); ++i) {
            ASSERT_EQ(Apply(used[i], plainRules[i], segment),
                      Apply(plain[i], plainRules[i], segment))
                << "rule " << i << " on \"" << segment << "\"";
        }
    }

    std::vector<PatternHandle> plain;
    std::vector<PatternHandle> used;
};

const char* const pieces[] = {" ", "\t", ";", "(", ")", ",", ":", "a", ".", "And", "If", "\f"};

TEST_F(SpacingPatterns, RewriteEveryShortSegmentAsThePlainPatterns) {
    const std::size_t count = std::size(pieces);
    std::vector<std::size_t> choice;
    for (std::size_t length = 1; length <= 4; ++length) {
        choice.assign(length, 0);
        // Counts through the choices like an odometer, lowest index first. With 12 pieces and
        // length 2, {11, 0} wraps to {0, 1}; after {11, 11} both wrap, i reaches length and the
        // loop ends. Lengths 1 to 4 give 12 + 144 + 1728 + 20736 = 22620 segments.
        for (;;) {
            Text segment;
            for (std::size_t c : choice) segment += pieces[c];
            Check(segment);
            // A failed ASSERT leaves only Check, so the caller has to stop by itself.
            if (HasFatalFailure()) return;
            std::size_t i = 0;
            while (i < length && ++choice[i] == count) choice[i++] = 0;
            if (i == length) break;
        }
    }
}

TEST_F(SpacingPatterns, RewriteLongerRandomSegmentsAsThePlainPatterns) {
    // "é" brings in bytes from 0x80 up, which the And/Or/Xor/As rule counts as word characters.
    const char* const more[] = {"  ", "\t\t", "Or", "Xor", "As", "Not", "x1", "_", "b.c", "é"};
    std::vector<const char*> all(std::begin(pieces), std::end(pieces));
    all.insert(all.end(), std::begin(more), std::end(more));
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> piece(0, all.size() - 1);
    std::uniform_int_distribution<int> length(5, 30);
    for (int n = 0; n < 10000; ++n) {
        Text segment;
        // The length is drawn once, in the initialiser: 5 to 30 pieces, some of them several
        // characters long.
        for (int i = length(random); i > 0; --i) segment += all[piece(random)];
        Check(segment);
        if (HasFatalFailure()) return;
    }
}

} // namespace
} // namespace kavrel

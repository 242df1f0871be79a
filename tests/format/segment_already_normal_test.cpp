// The in-place test that a segment is already normal against the rules themselves: wherever it
// says so, the rules must give the segment back unchanged, in every place a segment can stand.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "format/spacing.h"

namespace kavrel {
namespace {

struct Place {
    bool atCodeStart;
    bool trimEnd;
    bool endsAtCaret;
};

constexpr Place places[] = {
    {false, false, false}, {true, false, false}, {false, true, false},
    {true, true, false},   {false, false, true}, {true, false, true},
};

// The claim is false whenever the rules change the segment.
void ExpectSound(const Text& segment) {
    for (const Place& p : places) {
        if (!SegmentAlreadyNormal(segment, p.atCodeStart, p.trimEnd, p.endsAtCaret)) continue;
        EXPECT_EQ(NormalisedSegment(segment, p.atCodeStart, p.trimEnd, p.endsAtCaret), segment)
            << "«" << segment << "» at code start " << p.atCodeStart << ", trimmed " << p.trimEnd
            << ", at caret " << p.endsAtCaret;
    }
}

TEST(SegmentAlreadyNormalTest, NormalCodeIsToldSoAndRulesThatWouldMoveABlankAreNot) {
    struct Case {
        const char* segment;
        bool normal; // at the code's start, trimmed at the line's end
    } const cases[] = {
        {"x = Foo(a, b) + 1", true},
        {"If a And b : c = d\\e : EndIf", true},
        {"Done: x = 1", true},
        {"*p\\next = a.b + c", true},
        {"x = a  + 1", false},    // a run of two
        {"x =\t1", false},        // a tab
        {"Foo( a)", false},       // a blank after "("
        {"Foo (a)", false},       // a call's "(" takes no blank
        {"x = a ,b", false},      // a blank before ","
        {"x = a,b", false},       // none after it
        {"a:b", false},           // a single ":" without its spaces
        {"a : : b", false},       // the second ":" finds its blank taken
        {"a And Or b", false},    // so does the second operator
        {"If(a)", false},         // «If» takes a space
        {"x = \xE9If(a)", false}, // as a word of its own inside a run of other bytes
        {"x = Ifx(a) + Nota", true},
        {"a . b", false},     // a member apart from its "."
        {"Done:", false},     // a label takes a space after its ":"
        {"Done: : x", false}, // and what follows has no blank before its ":"
        {"x = 1 ", false},    // trimmed at the line's end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SegmentAlreadyNormal(c.segment, true, true, false), c.normal) << c.segment;
        ExpectSound(c.segment);
    }
}

// Random segments over the bytes the rules care about, and those they do not.
TEST(SegmentAlreadyNormalTest, NeverClaimsASegmentTheRulesWouldChange) {
    const std::string pieces[] = {
        " ",     "  ",  "\t",  ",",     ":",   "::",   ".",      "(",
        ")",     "a",   "b1",  "_x",    "And", "Or",   "Xor",    "XOr",
        "As",    "If",  "Not", "EndIf", "=",   "+",    "*",      "\\",
        "#",     "@",   "?",   "]",     "~",   "\xE9", "ElseIf", "ProcedureReturn",
        "Done:", "obj", "0",   "!"};
    std::mt19937 random(20270101);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(1, 12);
    int claimed = 0;
    for (int n = 0; n < 200000; ++n) {
        Text segment;
        for (int i = length(random); i > 0; --i) segment += pieces[pick(random)];
        ExpectSound(segment);
        if (SegmentAlreadyNormal(segment, false, false, false)) ++claimed;
        if (HasFailure()) return;
    }
    // The check must also find something normal, or it proves nothing.
    EXPECT_GT(claimed, 1000);
}

} // namespace
} // namespace kavrel

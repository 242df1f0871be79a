// The spacing rules as a table through PCRE: one code segment in, the normalised segment out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/spacing.h"

namespace kavrel {
namespace {

enum Where { Inside, CodeStart, LineEndTrim, AtCaret };

struct SegmentCase {
    const char* in;
    const char* out;
    Where where = Inside;
};

std::ostream& operator<<(std::ostream& os, const SegmentCase& c) {
    return os << "\"" << c.in << "\"";
}

Text Normalise(const Text& segment, Where where) {
    return NormalisedSegment(segment, where == CodeStart, where == LineEndTrim, where == AtCaret);
}

class SpacingRules : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(SpacingRules, NormalisesSegment) {
    const SegmentCase& c = GetParam();
    EXPECT_EQ(Normalise(c.in, c.where), c.out);
}

// A line is normalised again on every reformat that passes over it: what the rules produce must
// come back unchanged, or the line would be rewritten each time.
TEST_P(SpacingRules, IsStableWhenNormalisedAgain) {
    const SegmentCase& c = GetParam();
    EXPECT_EQ(Normalise(c.out, c.where), c.out);
}

INSTANTIATE_TEST_SUITE_P(Commas, SpacingRules,
                         ::testing::Values(SegmentCase{"a ,b", "a, b"},
                                           SegmentCase{"a,b,c", "a, b, c"},
                                           SegmentCase{"a ,  b", "a, b"},
                                           SegmentCase{"Case 1,2", "Case 1, 2", CodeStart},
                                           SegmentCase{"a,", "a, "}));

INSTANTIATE_TEST_SUITE_P(
    Parentheses, SpacingRules,
    ::testing::Values(SegmentCase{"Foo ( x )", "Foo(x)"}, SegmentCase{"Foo( )", "Foo()"},
                      SegmentCase{"Foo ( a , b ) ;", "Foo(a, b) ;"},
                      SegmentCase{"x = (a)", "x =(a)"}, SegmentCase{"a = b - (c)", "a = b -(c)"},
                      SegmentCase{"a = (b + c) * d", "a =(b + c)* d"},
                      SegmentCase{"x = a( 1 ) + b", "x = a(1)+ b"},
                      SegmentCase{"a = b ( x )  ;", "a = b(x)  ;"},
                      SegmentCase{"Foo(x) ", "Foo(x)"}, SegmentCase{"PrintN ( ", "PrintN("},
                      SegmentCase{" )", ")"}));

// Blanks before the ";" of a trailing comment keep their width; other runs become one space.
INSTANTIATE_TEST_SUITE_P(
    Blanks, SpacingRules,
    ::testing::Values(SegmentCase{"Foo(x) ;", "Foo(x) ;"}, SegmentCase{"a  ;", "a  ;"},
                      SegmentCase{"x = 1  ;", "x = 1  ;"}, SegmentCase{"x = a  +  b", "x = a + b"},
                      SegmentCase{"a\t\tb", "a b"}, SegmentCase{"x = 1 ", "x = 1 "},
                      SegmentCase{"x = 1", "x = 1"}));

INSTANTIATE_TEST_SUITE_P(
    Colons, SpacingRules,
    ::testing::Values(
        SegmentCase{"x:y", "x : y"}, SegmentCase{"x = 1:y = 2", "x = 1 : y = 2"},
        SegmentCase{"x:", "x : "}, SegmentCase{"If a = 1 : EndIf", "If a = 1 : EndIf"},
        // "::" is the module operator: never split, never spaced by the colon rule.
        SegmentCase{"A::B", "A::B"}, SegmentCase{"ray::InitWindow(", "ray::InitWindow("},
        SegmentCase{"A :: B", "A :: B"}, SegmentCase{"A  ::  B", "A :: B"},
        SegmentCase{"x::y:z", "x::y : z"}, SegmentCase{"a:b::c", "a : b::c"},
        SegmentCase{"::Init", "::Init", CodeStart},
        // A second colon typed after one the colon rule spaced closes the pair up.
        SegmentCase{"ray : :", "ray::", AtCaret}, SegmentCase{"x = ray : :", "x = ray::", AtCaret},
        // ... but keeps the blank another rule puts in front of it.
        SegmentCase{"a, : :", "a, ::", AtCaret}, SegmentCase{"a And : :", "a And ::", AtCaret},
        // Away from the caret, two colons the user wrote apart are two separators.
        SegmentCase{"ray : :", "ray :  : "}, SegmentCase{"A :  : B", "A :  : B"},
        SegmentCase{"Label: : Data.i 1", "Label :  : Data.i 1"},
        SegmentCase{"a:: :", "a:: : ", AtCaret}));

INSTANTIATE_TEST_SUITE_P(
    Words, SpacingRules,
    ::testing::Values(SegmentCase{"a  And  b", "a And b"}, SegmentCase{"a and b", "a and b"},
                      SegmentCase{"a OR b", "a OR b"}, SegmentCase{"Order = 1", "Order = 1"},
                      SegmentCase{"x = a Xor(b)", "x = a Xor (b)"},
                      SegmentCase{"Define x.i As", "Define x.i As "},
                      SegmentCase{"If(a)And(b)", "If (a) And (b)", CodeStart},
                      SegmentCase{"If (a) And (b)", "If (a) And (b)", CodeStart},
                      SegmentCase{"Not(x)", "Not (x)", CodeStart},
                      SegmentCase{"If Not(a)", "If Not (a)", CodeStart},
                      SegmentCase{"While (a)", "While(a)", CodeStart},
                      SegmentCase{"ProcedureReturn (x)", "ProcedureReturn(x)", CodeStart},
                      SegmentCase{"EndIf", "EndIf", CodeStart},
                      SegmentCase{"ElseIf(x)", "ElseIf(x)", CodeStart},
                      SegmentCase{"If", "If ", CodeStart},
                      // The space the word rule puts before a word that opens the line's code is
                      // dropped, but not before one that follows a literal.
                      SegmentCase{"And b = 1", "And b = 1", CodeStart},
                      SegmentCase{"And b", " And b"}));

INSTANTIATE_TEST_SUITE_P(
    Members, SpacingRules,
    ::testing::Values(SegmentCase{"obj . field", "obj.field"}, SegmentCase{"x = 1 . 5", "x = 1.5"},
                      SegmentCase{"Procedure.s Foo(a.s)", "Procedure.s Foo(a.s)"},
                      SegmentCase{"a.b . c", "a.b . c"},
                      // The search resumes behind the second word.
                      SegmentCase{"x . y . z", "x.y . z"}));

// The end of a line that is not the caret line loses the space a rule left there.
INSTANTIATE_TEST_SUITE_P(LineEnds, SpacingRules,
                         ::testing::Values(SegmentCase{"x = 1 ", "x = 1", LineEndTrim},
                                           SegmentCase{"If a Or", "If a Or", LineEndTrim},
                                           SegmentCase{"Foo(a ,b) ", "Foo(a, b)", LineEndTrim},
                                           SegmentCase{"x = 1 ;", "x = 1 ;", LineEndTrim},
                                           SegmentCase{"a,", "a,", LineEndTrim}));

// What typing leaves on a line must be what a later pass over the line leaves there too, or the
// next Enter rewrites code the user has just seen formatted. Every short line made of these
// pieces is typed one character at a time, each "(", ")", ",", ":" and "=" normalising the code
// before the caret, as the punctuation trigger does; what such a character leaves is checked.
TEST(SpacingRules, TypedCodeIsStableUnderALaterPass) {
    const char* const pieces[] = {"a", ",", ":", " ", "(", ")", "And", "="};
    const std::size_t count = std::size(pieces);
    std::vector<std::size_t> choice;
    for (int length = 1; length <= 5; ++length) {
        choice.assign(static_cast<std::size_t>(length), 0);
        for (;;) {
            Text typed;
            Text written;
            for (std::size_t c : choice) written += pieces[c];
            for (char ch : written) {
                typed += ch;
                if (Text("(),:=").find(ch) != Text::npos)
                    typed = NormalisedSegment(typed, true, false, true);
            }
            if (Text("(),:=").find(written.back()) != Text::npos) {
                EXPECT_EQ(NormalisedSegment(typed, true, false), typed) << "typed: " << written;
            }
            std::size_t i = 0;
            while (i < choice.size() && ++choice[i] == count) choice[i++] = 0;
            if (i == choice.size()) break;
        }
    }
}

TEST(SpacingRules, OnlyBlanksChange) {
    // Every rule moves blanks and nothing else, whatever the segment holds.
    const char* segments[] = {"a::b:c,d(e)f And g Or h Xor i As j If k Not l . m",
                              "Foo ( a , b ) ;",
                              "x\xE9 = a ,\xFF b",
                              "::::",
                              ": : : :",
                              "a\t:\t:\tb",
                              "If(Not(a)And(b))Or(c)"};
    for (const char* segment : segments) {
        for (Where where : {Inside, CodeStart, LineEndTrim}) {
            const Text out = Normalise(segment, where);
            EXPECT_TRUE(DiffersOnlyInBlanks(segment, out)) << segment << " -> " << out;
        }
    }
}

TEST(DiffersOnlyInBlanks, ComparesWithBlanksTakenOut) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"a ,b", "a, b", true},
        {"", " \t ", true},
        {"ab", "a\tb\r\n", true},
        {"ab", "abc", false},
        {"abc", "ab", false},
        {"ab", "ba", false},
        {"a?b",
         "a\xE9"
         "b",
         false},
        {"a b", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DiffersOnlyInBlanks(c.a, c.b), c.same) << c.a << " | " << c.b;
        EXPECT_EQ(DiffersOnlyInBlanks(c.b, c.a), c.same) << c.b << " | " << c.a;
    }
}

} // namespace
} // namespace kavrel

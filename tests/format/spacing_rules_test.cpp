// The spacing rules as a table through PCRE: one code segment in, the normalised segment out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/spacing.h"

namespace kavrel {
namespace {

// Where the segment stands. Inside: after a literal and before another one. A segment at the
// code's start that is the whole line, or ends at the caret, is CodeStartLineEnd or
// CodeStartAtCaret.
enum Where { Inside, CodeStart, LineEndTrim, AtCaret, CodeStartLineEnd, CodeStartAtCaret };

struct SegmentCase {
    const char* in;
    const char* out;
    Where where = Inside;
};

std::ostream& operator<<(std::ostream& os, const SegmentCase& c) {
    return os << "\"" << c.in << "\"";
}

Text Normalise(const Text& segment, Where where) {
    const bool codeStart =
        where == CodeStart || where == CodeStartLineEnd || where == CodeStartAtCaret;
    const bool lineEnd = where == LineEndTrim || where == CodeStartLineEnd;
    const bool atCaret = where == AtCaret || where == CodeStartAtCaret;
    return NormalisedSegment(segment, codeStart, lineEnd, atCaret);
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

// A name's "(" (a call, an index) takes no blank before it; an operator's or a keyword's operand
// keeps the blank written before its "(". No blank is ever added.
INSTANTIATE_TEST_SUITE_P(
    Parentheses, SpacingRules,
    ::testing::Values(
        SegmentCase{"Foo ( x )", "Foo(x)"}, SegmentCase{"Foo( )", "Foo()"},
        SegmentCase{"Foo ( a , b ) ;", "Foo(a, b) ;"}, SegmentCase{"a = b ( x )  ;", "a = b(x)  ;"},
        SegmentCase{"PrintN ( ", "PrintN("}, SegmentCase{" )", ")"},
        SegmentCase{"Dim a (10)", "Dim a(10)"}, SegmentCase{"Str$ (x)", "Str$(x)"},
        SegmentCase{"Foo(a) (b)", "Foo(a)(b)"}, SegmentCase{"( ( a ) )", "((a))"},
        // After an operator.
        SegmentCase{"x = (a)", "x = (a)"}, SegmentCase{"a = b - (c)", "a = b - (c)"},
        SegmentCase{"y = (a + b) / 2", "y = (a + b) / 2"},
        SegmentCase{"a = (b + c) * d", "a = (b + c) * d"},
        SegmentCase{"x = a( 1 ) + b", "x = a(1) + b"}, SegmentCase{"x =\t\t(a)", "x = (a)"},
        SegmentCase{"x =\t(a)", "x = (a)"}, SegmentCase{"a <> (b)", "a <> (b)"},
        SegmentCase{"a ! (b) % (c)", "a ! (b) % (c)"}, SegmentCase{"~ (a)", "~ (a)", CodeStart},
        // After a keyword, in any case; a field, constant or member named so is no keyword.
        SegmentCase{"ProcedureReturn (x)", "ProcedureReturn (x)", CodeStart},
        SegmentCase{"ElseIf (a)", "ElseIf (a)", CodeStart},
        SegmentCase{"elseif (a)", "elseif (a)", CodeStart},
        SegmentCase{"While (a)", "While (a)", CodeStart},
        SegmentCase{"Until (a)", "Until (a)", CodeStart},
        SegmentCase{"For i = 0 To (n) Step (2)", "For i = 0 To (n) Step (2)", CodeStart},
        SegmentCase{"Debug (x)", "Debug (x)", CodeStart},
        SegmentCase{"Case (1)", "Case (1)", CodeStart},
        SegmentCase{"x = a XOr (b)", "x = a XOr (b)"}, SegmentCase{"p\\Step (1)", "p\\Step(1)"},
        SegmentCase{"#To (1)", "#To(1)"}, SegmentCase{"a.Step (1)", "a.Step(1)"},
        // ... also written apart from its "." (the member rule joins them only later).
        SegmentCase{"x = obj . EndIf (1)", "x = obj.EndIf(1)"},
        SegmentCase{"obj.\tStep\t(1)", "obj.Step(1)"},
        SegmentCase{"a.b . Step (1)", "a.b . Step(1)"},
        SegmentCase{"x = 1. While (a)", "x = 1.While(a)"},
        // After a number, a "," or a ":" as before; their own rules space them.
        SegmentCase{"x = 1 (", "x = 1("}, SegmentCase{"a , (b)", "a, (b)"},
        SegmentCase{"a : (b)", "a : (b)"},
        // Nothing is inserted where the user wrote no blank.
        SegmentCase{"x=(a)", "x=(a)"}, SegmentCase{"Str(a)+\"", "Str(a)+\""},
        SegmentCase{"ElseIf(x)", "ElseIf(x)", CodeStart},
        // After a ")": one space before a word, a number or an operator; none before what closes
        // or joins on to it, nor at the end of the line.
        SegmentCase{"Str(a)  +  b", "Str(a) + b"}, SegmentCase{"Str(a)\t+ b", "Str(a) + b"},
        SegmentCase{"If (a)  And  (b)", "If (a) And (b)", CodeStart},
        SegmentCase{"Foo(x) , b", "Foo(x), b"}, SegmentCase{"a(x) .b", "a(x).b"},
        SegmentCase{"a(x) \\b", "a(x)\\b"}, SegmentCase{"a[f(x) ]", "a[f(x)]"},
        SegmentCase{"f(g(x) )", "f(g(x))"}, SegmentCase{"Foo(x) 1", "Foo(x) 1"},
        SegmentCase{"Foo(x) ", "Foo(x)", LineEndTrim},
        SegmentCase{"Foo(x)\t", "Foo(x)", LineEndTrim},
        // ... and one before a literal (the segment ends there) or at the caret, where the user
        // goes on typing.
        SegmentCase{"Str(a) + ", "Str(a) + "}, SegmentCase{"Foo(x) ", "Foo(x) "},
        SegmentCase{"Foo(x)\t", "Foo(x) ", AtCaret}, SegmentCase{"Foo(x) ", "Foo(x) ", AtCaret}));

// A form feed or a vertical tab is no blank: it is code, and the blanks beside it are blanks.
INSTANTIATE_TEST_SUITE_P(
    OtherWhiteSpace, SpacingRules,
    ::testing::Values(SegmentCase{"a\f(b)", "a\f(b)"}, SegmentCase{"a\v(b)", "a\v(b)"},
                      SegmentCase{"a\f\fb", "a\f\fb"}, SegmentCase{"a  \f  b", "a \f b"},
                      SegmentCase{"(\f)", "(\f)"}, SegmentCase{"a\f,\fb", "a\f, \fb"},
                      SegmentCase{"a\f", "a\f", LineEndTrim}));

// A label keeps its colon attached; a colon written with a blank before it keeps rule's spacing.
INSTANTIATE_TEST_SUITE_P(
    Labels, SpacingRules,
    ::testing::Values(SegmentCase{"Done:", "Done:", CodeStartLineEnd},
                      SegmentCase{"Done:", "Done: ", CodeStartAtCaret},
                      SegmentCase{"Done:x = 1", "Done: x = 1", CodeStart},
                      SegmentCase{"Done:  x = 1:y = 2", "Done: x = 1 : y = 2", CodeStart},
                      SegmentCase{"Done:;", "Done: ;", CodeStartLineEnd},
                      SegmentCase{"Done :", "Done :", CodeStartLineEnd},
                      SegmentCase{"MyMacro : x = 1", "MyMacro : x = 1", CodeStart},
                      SegmentCase{"MyMacro  : x = 1", "MyMacro : x = 1", CodeStart},
                      SegmentCase{"_x1:", "_x1: ", CodeStartAtCaret},
                      SegmentCase{"Done:: x", "Done:: x", CodeStart},
                      SegmentCase{"ray: :", "ray::", CodeStartAtCaret},
                      // Only the first word of the line's code: elsewhere the colon separates.
                      SegmentCase{"Done:", "Done : "},
                      SegmentCase{"x = a:b", "x = a : b", CodeStart},
                      SegmentCase{"a(x):b", "a(x) : b", CodeStart}));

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
    ::testing::Values(
        SegmentCase{"a  And  b", "a And b"}, SegmentCase{"a and b", "a and b"},
        SegmentCase{"a OR b", "a OR b"}, SegmentCase{"Order = 1", "Order = 1"},
        // A byte above 0x7F belongs to the word, as in the editor's word searches.
        SegmentCase{"x = a\xe9"
                    "Or",
                    "x = a\xe9"
                    "Or"},
        SegmentCase{"a\xe9"
                    "And\xe9"
                    "b",
                    "a\xe9"
                    "And\xe9"
                    "b"},
        SegmentCase{"a \xe9  Xor  b", "a \xe9 Xor b"},
        SegmentCase{"As\xff"
                    "Or",
                    "As\xff"
                    "Or"},
        SegmentCase{"x = a Xor(b)", "x = a Xor (b)"},
        SegmentCase{"Define x.i As", "Define x.i As "},
        SegmentCase{"If(a)And(b)", "If (a) And (b)", CodeStart},
        SegmentCase{"If (a) And (b)", "If (a) And (b)", CodeStart},
        SegmentCase{"Not(x)", "Not (x)", CodeStart},
        SegmentCase{"If Not(a)", "If Not (a)", CodeStart}, SegmentCase{"EndIf", "EndIf", CodeStart},
        SegmentCase{"ElseIf(x)", "ElseIf(x)", CodeStart}, SegmentCase{"If", "If ", CodeStart},
        // The space the word rule puts before a word that opens the line's code is
        // dropped, but not before one that follows a literal.
        SegmentCase{"And b = 1", "And b = 1", CodeStart}, SegmentCase{"And b", " And b"}));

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
                              "If(Not(a)And(b))Or(c)",
                              "x = ( a )\f( b ) +\v( c )",
                              "Done:x = y ( 1 ) ;"};
    for (const char* segment : segments) {
        for (Where where :
             {Inside, CodeStart, LineEndTrim, AtCaret, CodeStartLineEnd, CodeStartAtCaret}) {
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
        {"ab", "a\tb ", true},
        // Only spaces and tabs are blanks.
        {"ab", "a\fb", false},
        {"ab", "a\vb", false},
        {"ab", "ab\r\n", false},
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

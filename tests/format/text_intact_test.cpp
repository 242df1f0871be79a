// Bytes a scenario file cannot hold: code with an invalid UTF-8 byte or a NUL reads back damaged,
// and the engine must leave such a stretch exactly as the document has it; line ends of more than
// one kind in one document must all survive.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "session/session.h"

namespace kavrel {
namespace {

using namespace std::string_literals;

struct IntactCase {
    const char* name;
    std::string before; // the document, the caret at its end
    std::string typed;  // what a comma typed there leaves
};

void PrintTo(const IntactCase& c, std::ostream* os) {
    *os << c.name;
}

class TypedComma : public ::testing::TestWithParam<IntactCase> {};

TEST_P(TypedComma, LeavesDamagedCodeAlone) {
    const IntactCase& c = GetParam();
    host::Session session(host::SessionSettings{}, "");
    // Added with its length, so that a NUL inside stays part of the document.
    session.Control().Send(sci::SCI_ADDTEXT, c.before.size(),
                           reinterpret_cast<LPARAM>(c.before.data()));
    session.Control().Send(sci::SCI_GOTOPOS, c.before.size(), 0);
    session.Control().TypeCharacter(",");
    EXPECT_EQ(session.Control().Text(), c.typed);
}

INSTANTIATE_TEST_SUITE_P(
    Segments, TypedComma,
    ::testing::Values(
        // The same line without damage is normalised, so the pass did run on the others.
        IntactCase{"Clean", "x = a ", "x = a, "},
        IntactCase{"Latin1Byte", "x\xE9 = a ", "x\xE9 = a ,"},
        IntactCase{"TruncatedSequence", "x = \xE2\x82 a ", "x = \xE2\x82 a ,"},
        IntactCase{"Nul", "a ,b\0 = c "s, "a ,b\0 = c ,"s},
        // Only the damaged segment is left: the one after the string is intact.
        IntactCase{"DamageInsideString", "Debug \"\xE9\" ,x ", "Debug \"\xE9\", x, "}),
    [](const ::testing::TestParamInfo<IntactCase>& info) { return info.param.name; });

TEST(EnterReformat, TrimsAndIndentsButDoesNotRewriteDamagedCode) {
    host::SessionSettings settings;
    settings.tabWidth = 4;
    settings.indentMode = host::IndentMode::None;
    const std::string text = "If a\n\xE9 ,b   \nx ,y";
    host::Session session(settings, text);
    session.Control().Send(sci::SCI_GOTOPOS, text.size(), 0);
    session.Control().PressEnter();
    EXPECT_EQ(session.Control().Text(), "If a\n    \xE9 ,b\n    x, y\n    ");
}

// A file loaded with LF line ends into an editor whose mode is CR: a paste's line ends become CR,
// and its last line, all blanks, stands between a CR and the document's LF. Emptied, it would join
// the two into one line end, and the reformat would go on with the line below in its place.
struct MixedLineEndsCase {
    const char* name;
    std::string before;
    std::int64_t caret;
    std::string pasted;
    std::string after;
};

void PrintTo(const MixedLineEndsCase& c, std::ostream* os) {
    *os << c.name;
}

class PasteWithMixedLineEnds : public ::testing::TestWithParam<MixedLineEndsCase> {};

TEST_P(PasteWithMixedLineEnds, KeepsEveryLineEnd) {
    const MixedLineEndsCase& c = GetParam();
    host::SessionSettings settings;
    settings.tabWidth = 4;
    settings.eolMode = sci::SC_EOL_CR;
    settings.indentMode = host::IndentMode::None;
    host::Session session(settings, c.before);
    session.Start(c.caret, c.caret);
    session.Paste(c.pasted);
    EXPECT_EQ(session.Control().Text(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    BlankLastLine, PasteWithMixedLineEnds,
    ::testing::Values(
        MixedLineEndsCase{"OnAnEmptyLine", "a\n\nb\n", 2, "x\n\n\t\t", "a\nx\r\r\t\t\nb\n"},
        // The caret inside the blanks: the line is still all blanks up to its LF.
        MixedLineEndsCase{"BeforeBlanks", "a\n\t\nb\n", 2, "x\n\n\t", "a\nx\r\r\t\t\nb\n"},
        // Before a CR an emptied line joins nothing: its blanks go as usual.
        MixedLineEndsCase{"BeforeCr", "a\r\rb\r", 2, "x\n\n\t\t", "a\rx\r\r\rb\r"}),
    [](const ::testing::TestParamInfo<MixedLineEndsCase>& info) { return info.param.name; });

} // namespace
} // namespace kavrel

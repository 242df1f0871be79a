// The IDE stand-in's PureBasic highlighting: the styles of one line, and the container styling that
// keeps the real control's styles up with every edit once the message loop has run dry.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "editor/scintilla.h"
#include "session/highlighter.h"
#include "session/session.h"

namespace kavrel::host {
namespace {

std::string StylesOf(std::string_view line) {
    std::vector<unsigned char> styles(line.size(), 9);
    StyleLine(line, styles.data());
    std::string digits;
    for (unsigned char s : styles) digits += static_cast<char>('0' + s);
    return digits;
}

TEST(Highlighter, StylesALine) {
    struct Case {
        const char* line;
        const char* styles; // 0 default, 1 comment, 2 keyword, 3 string, 4 number, 5 constant
    } const cases[] = {
        {"If a = 1 ; If", "2200000401111"},
        {"endif ENDIF EndIf", "22222022222022222"},
        {"Ifx IfElse If_ If1 If$", "0000000000000000000000"},
        {"x\\If a.If", "000000000"},
        {"s = \"If\" + 'If' If", "000033330003333022"},
        {"\"a\\\" If", "3333022"},          // plain strings take no escapes
        {"~\"a\\\"If\" If", "33333333022"}, // escaped strings do
        {"\"open If", "33333333"},          // an unclosed string runs to the line end
        {"#If = #PB_Any", "5550005555555"},
        {"x = $FF + %101 * 1.5e3", "0000444000444400044444"},
        {"ProcedureReturn Not x XOr y", "222222222222222022200022200"},
        {"  EndDeclareModule", "002222222222222222"},
        {"; only a comment", "1111111111111111"},
        {"é If", "00022"},
    };
    for (const Case& c : cases) EXPECT_EQ(StylesOf(c.line), c.styles) << c.line;
}

// Every byte of the document carries the style its own line gives it, line ends the default.
void ExpectStyledLineByLine(EditorControl& control, const std::string& context) {
    const auto send = [&](UINT message, std::int64_t w) {
        return control.Send(message, static_cast<WPARAM>(w), 0);
    };
    const std::string text = control.Text();
    const std::int64_t lines = control.LineCount();
    for (std::int64_t line = 0; line < lines; ++line) {
        const std::int64_t start = send(sci::SCI_POSITIONFROMLINE, line);
        const std::int64_t end = send(sci::SCI_GETLINEENDPOSITION, line);
        const std::int64_t next =
            line + 1 < lines ? send(sci::SCI_POSITIONFROMLINE, line + 1) : end;
        const std::string expected =
            StylesOf(std::string_view(text).substr(static_cast<std::size_t>(start),
                                                   static_cast<std::size_t>(end - start))) +
            std::string(static_cast<std::size_t>(next - end), '0');
        std::string actual;
        for (std::int64_t at = start; at < next; ++at)
            actual += static_cast<char>('0' + control.StyleAt(at));
        ASSERT_EQ(actual, expected) << "line " << line << " " << context;
    }
}

// Whatever is inserted or deleted, once the host's loop has run dry every byte in view carries
// the style its own line gives it, and line ends the default style. The library is not served:
// the styling is the IDE's alone.
TEST(HostStyling, StylesFollowRandomEditsLineByLine) {
    substitute::ResetAll();
    SessionSettings settings;
    settings.served = false;
    settings.viewLines = 400; // the control styles only what is in view
    Session session(settings, "If a\nWhile b ; c\n");
    EditorControl& control = session.Control();
    const auto send = [&](UINT message, std::int64_t w, std::int64_t l = 0) {
        return control.Send(message, static_cast<WPARAM>(w), static_cast<LPARAM>(l));
    };
    const std::string pieces[] = {"If", "\"", ";", "\n", "\r\n", "x", " ", "'", "EndIf", "\r"};
    std::mt19937 random(5);
    for (int step = 0; step < 400; ++step) {
        const std::int64_t length = control.Length();
        const std::int64_t pos = std::uniform_int_distribution<std::int64_t>(0, length)(random);
        if (random() % 3 == 0 && length > 0) {
            send(sci::SCI_SETTARGETSTART, std::min(pos, length - 1));
            send(sci::SCI_SETTARGETEND, std::min(pos + 2, length));
            send(sci::SCI_REPLACETARGET, -1, reinterpret_cast<LPARAM>(""));
        } else {
            const std::string& piece = pieces[random() % std::size(pieces)];
            send(sci::SCI_INSERTTEXT, pos, reinterpret_cast<LPARAM>(piece.c_str()));
        }
        control.Pump();
        ASSERT_LE(control.LineCount(), settings.viewLines);
        ExpectStyledLineByLine(control, "after edit " + std::to_string(step));
    }
}

// The styling reads the lines it styles in pieces of whole lines: a document of several pieces,
// with every kind of line end, empty lines and a line longer than a piece, is styled whole.
TEST(HostStyling, StylesADocumentOfManyPiecesWhole) {
    substitute::ResetAll();
    std::string text;
    const char* const ends[] = {"\n", "\r\n", "\r"};
    for (int i = 0; i < 6000; ++i) {
        text += i % 7 == 0 ? std::string() : "If a = \"x ; y\" ; EndIf " + std::to_string(i);
        if (i == 3000) text += std::string(100000, 'x') + " EndIf";
        text += ends[i % 3];
    }
    SessionSettings settings;
    settings.served = false;
    settings.viewLines = 7000;
    Session session(settings, text);
    session.Control().Pump();
    ExpectStyledLineByLine(session.Control(), "of the loaded document");
}

// A batch session (the formatter's) keeps neither styles nor undo history, and its paste is
// reformatted all the same: the library reads no style there.
TEST(HostStyling, BatchSessionKeepsNoStylesAndNoUndo) {
    substitute::ResetAll();
    for (const bool batch : {false, true}) {
        SessionSettings settings;
        settings.tabWidth = 4;
        settings.indentMode = IndentMode::None;
        settings.collectUndo = !batch;
        settings.styled = !batch;
        Session session(settings, "");
        EditorControl& control = session.Control();
        session.Paste("If a\nx=1\nEndIf\n");
        EXPECT_EQ(control.Text(), "If a\n    x=1\nEndIf\n") << batch;
        EXPECT_EQ(control.StyleAt(0), batch ? StyleDefault : StyleKeyword) << batch;
        EXPECT_EQ(control.Send(sci::SCI_GETDOCUMENTOPTIONS) & sci::SC_DOCUMENTOPTION_STYLES_NONE,
                  batch ? sci::SC_DOCUMENTOPTION_STYLES_NONE : 0);
        EXPECT_EQ(control.Send(sci::SCI_GETUNDOCOLLECTION), batch ? 0 : 1);
        EXPECT_EQ(control.Send(sci::SCI_CANUNDO), batch ? 0 : 1);
    }
}

} // namespace
} // namespace kavrel::host

// The PureBasic highlighter: styles per byte, and restyling that keeps up with every edit.
#include <random>

#include "model_fixture.h"
#include "session/highlighter.h"

namespace kavrel::host::testing {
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

// Whatever is typed or deleted, every byte carries the style its own line gives it: an edit
// restyles the lines it touched before anyone is told of it.
TEST_F(ModelTest, StylesFollowRandomEditsLineByLine) {
    const std::string pieces[] = {"If", "\"", ";", "\n", "\r\n", "x", " ", "'", "EndIf", "\r"};
    std::mt19937 random(5);
    Load("If a\nWhile b ; c\n");
    onNotify = [this](sci::Notification32& n) {
        if (n.nmhdr.code != sci::SCN_MODIFIED || !(n.modificationType & sci::SC_MOD_INSERTTEXT)) {
            return;
        }
        // Already restyled when the insertion is announced.
        std::int64_t line = Send(sci::SCI_LINEFROMPOSITION, n.position);
        std::int64_t start = Send(sci::SCI_POSITIONFROMLINE, line);
        std::string text = model.Text();
        std::string expected = StylesOf(std::string_view(text).substr(
            static_cast<std::size_t>(start),
            static_cast<std::size_t>(Send(sci::SCI_GETLINEENDPOSITION, line) - start)));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ('0' + Send(sci::SCI_GETSTYLEAT, start + static_cast<std::int64_t>(i)),
                      expected[i]);
        }
    };
    for (int step = 0; step < 400; ++step) {
        std::int64_t length = model.Length();
        std::int64_t pos = std::uniform_int_distribution<std::int64_t>(0, length)(random);
        if (random() % 3 == 0 && length > 0) {
            Send(sci::SCI_SETTARGETSTART, std::min(pos, length - 1));
            Send(sci::SCI_SETTARGETEND, std::min(pos + 2, length));
            SendText(sci::SCI_REPLACETARGET, -1, "");
        } else {
            SendText(sci::SCI_INSERTTEXT, pos, pieces[random() % std::size(pieces)]);
        }
        std::int64_t lines = Send(sci::SCI_GETLINECOUNT);
        for (std::int64_t line = 0; line < lines; ++line) {
            std::int64_t start = Send(sci::SCI_POSITIONFROMLINE, line);
            std::int64_t end = Send(sci::SCI_GETLINEENDPOSITION, line);
            std::int64_t next = line + 1 < lines ? Send(sci::SCI_POSITIONFROMLINE, line + 1) : end;
            std::string text = model.Text().substr(static_cast<std::size_t>(start),
                                                   static_cast<std::size_t>(end - start));
            std::string expected =
                StylesOf(text) + std::string(static_cast<std::size_t>(next - end), '0');
            std::string actual;
            for (std::int64_t pos2 = start; pos2 < next; ++pos2) {
                actual += static_cast<char>('0' + Send(sci::SCI_GETSTYLEAT, pos2));
            }
            ASSERT_EQ(actual, expected) << "line " << line << " after edit " << step;
        }
    }
}

// Without the IDE's highlighting the control is bare: every style is 0, also for what is typed
// then; switched back on, the whole document is styled again.
TEST_F(ModelTest, HighlightingSwitchedOffLeavesEveryStyleAtZero) {
    Load("If a = 1 ; c\n");
    const auto styles = [this] {
        std::string out;
        for (std::int64_t pos = 0; pos < model.Length(); ++pos)
            out += static_cast<char>('0' + Send(sci::SCI_GETSTYLEAT, pos));
        return out;
    };
    ASSERT_EQ(styles(), "2200000401110");
    model.SetHighlighting(false);
    EXPECT_EQ(styles(), "0000000000000");
    SendText(sci::SCI_INSERTTEXT, 13, "EndIf");
    EXPECT_EQ(styles(), "000000000000000000");
    model.SetHighlighting(true);
    EXPECT_EQ(styles(), "220000040111022222");
}

} // namespace
} // namespace kavrel::host::testing

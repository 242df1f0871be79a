// Regions left alone: which lines are markers, and the record of them that each served editor
// keeps, which must stay what a fresh reading of the document finds through every kind of edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "format/region_markers.h"
#include "format/regions.h"
#include "session/session.h"

namespace kavrel {
namespace {

struct MarkerCase {
    const char* line;
    bool isMarker;
    MarkerKind kind = MarkerKind::FormatOff;
};

std::ostream& operator<<(std::ostream& os, const MarkerCase& c) {
    return os << "\"" << c.line << "\"";
}

class Markers : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(Markers, AreReadFromTheLineAlone) {
    const MarkerCase& c = GetParam();
    const std::string line = c.line;
    MarkerKind kind{};
    ASSERT_EQ(ReadMarker(line.data(), line.size(), kind), c.isMarker);
    if (c.isMarker) {
        EXPECT_EQ(kind, c.kind);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, Markers,
    ::testing::Values(
        MarkerCase{"; kavrel-format off", true, MarkerKind::FormatOff},
        MarkerCase{"; kavrel-format on", true, MarkerKind::FormatOn},
        MarkerCase{";kavrel-format off", true, MarkerKind::FormatOff},
        MarkerCase{"  \t;  \t KAVREL-Format\t\tOFF", true, MarkerKind::FormatOff},
        MarkerCase{"; kavrel-format off: the table is aligned by hand", true,
                   MarkerKind::FormatOff},
        MarkerCase{"; kavrel-format on (again)", true, MarkerKind::FormatOn},
        MarkerCase{"; kavrel-format off   ", true, MarkerKind::FormatOff},
        MarkerCase{"EnableASM", true, MarkerKind::EnableAsm},
        MarkerCase{"  enableasm ; assembler below", true, MarkerKind::EnableAsm},
        MarkerCase{"DisableASM", true, MarkerKind::DisableAsm},
        MarkerCase{"\tDISABLEASM:x = 1", true, MarkerKind::DisableAsm},
        // Not markers: another word, no blank, two semicolons, code before the comment, a word
        // that only begins like one, a form feed for a blank.
        MarkerCase{"; kavrel-format offline", false}, MarkerCase{"; kavrel-format onward", false},
        MarkerCase{"; kavrel-formatoff", false}, MarkerCase{"; kavrel-format", false},
        MarkerCase{"; kavrel-format ", false}, MarkerCase{";; kavrel-format off", false},
        MarkerCase{"x = 1 ; kavrel-format off", false}, MarkerCase{"; kavrel format off", false},
        MarkerCase{"; kavrel-format\foff", false}, MarkerCase{"EnableASMx", false},
        MarkerCase{"x EnableASM", false}, MarkerCase{"Enable ASM", false},
        MarkerCase{"DisableASM_1 = 0", false}, MarkerCase{"", false}, MarkerCase{"   ", false}));

// The markers of a text, read line by line from scratch; `windowed`: as the record reads them,
// from each line's code and within its window.
std::vector<std::pair<std::int64_t, MarkerKind>> MarkersOf(const std::string& text,
                                                           bool windowed = false) {
    std::vector<std::pair<std::int64_t, MarkerKind>> found;
    std::int64_t line = 0;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::size_t code = start;
        while (windowed && code < end && IsMarkerBlank(text[code])) ++code;
        const std::size_t length = windowed ? std::min<std::size_t>(end - code, 1024) : end - code;
        MarkerKind kind{};
        if (ReadMarker(text.data() + code, length, kind)) found.emplace_back(line, kind);
        if (end == text.size()) return found;
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        ++line;
    }
}

std::vector<std::pair<std::int64_t, MarkerKind>> Recorded(const EditorRegions& record) {
    std::vector<std::pair<std::int64_t, MarkerKind>> markers;
    for (const RegionMarker& m : record.markers) markers.emplace_back(m.line, m.kind);
    return markers;
}

// Typing, Enter, pastes of several lines, deletions across lines, selections typed over, undo
// and redo, in a document full of markers, with either record layout: after each, the record the
// editor's reports kept up to date is what a fresh reading of the document finds, and it knows
// that it is current.
TEST(RegionRecord, FollowsEveryEditAsAFreshReadingFindsIt) {
    for (const bool crlf : {false, true}) {
        host::SessionSettings settings;
        settings.tabWidth = 2;
        settings.eolMode = crlf ? sci::SC_EOL_CRLF : sci::SC_EOL_LF;
        // The 3.x record keeps the change's length elsewhere.
        settings.notifications =
            crlf ? host::NotificationLayout::Pointer64 : host::NotificationLayout::Position32;
        const std::string nl = crlf ? "\r\n" : "\n";
        host::Session session(settings, "If a" + nl + "; kavrel-format off" + nl + "x  =  1" + nl +
                                            "; kavrel-format on" + nl + "EnableASM" + nl +
                                            "MOV eax, 1" + nl + "DisableASM" + nl + "EndIf" + nl);
        session.Start(0, 0);
        host::EditorControl& editor = session.Control();
        editor.PlaceCaret(editor.Length());
        editor.PressEnter(); // the first reformat finds the record
        const auto found = regions.editors.find(session.EditorWindow());
        ASSERT_NE(found, regions.editors.end());
        const EditorRegions& record = found->second;

        const char* const pieces[] = {"; kavrel-format off",
                                      "; kavrel-format on",
                                      "EnableASM",
                                      "DisableASM",
                                      "x",
                                      ";",
                                      " ",
                                      "(",
                                      ")"};
        const char* const pastes[] = {"a\n; kavrel-format off\nb\n", "\nEnableASM\n",
                                      "; kavrel-format on\n\n", "c\r\nDisableASM\r\nd"};
        std::mt19937 random(5);
        auto pick = [&](std::size_t n) {
            return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
        };
        for (int step = 0; step < 400; ++step) {
            const std::int64_t length = editor.Length();
            const auto somewhere = [&] {
                return static_cast<std::int64_t>(pick(static_cast<std::size_t>(length) + 1));
            };
            switch (pick(9)) {
                case 0:
                    editor.PlaceCaret(somewhere());
                    for (const char* c = pieces[pick(std::size(pieces))]; *c; ++c)
                        editor.TypeCharacter(std::string(1, *c));
                    break;
                case 1:
                    editor.PlaceCaret(somewhere());
                    editor.PressEnter();
                    break;
                case 2:
                    editor.PlaceCaret(somewhere());
                    session.Paste(pastes[pick(std::size(pastes))]);
                    break;
                case 3: {
                    const std::int64_t a = somewhere();
                    editor.Select(a, std::min<std::int64_t>(length, a + 1 + pick(40)));
                    if (pick(2))
                        editor.Delete();
                    else
                        editor.TypeCharacter(";");
                    break;
                }
                case 4:
                    editor.PlaceCaret(somewhere());
                    editor.Backspace();
                    break;
                case 5:
                case 6: editor.Undo(); break;
                case 7: editor.Redo(); break;
                default:
                    editor.PlaceCaret(somewhere());
                    editor.TypeCharacter(")");
                    break;
            }
            const std::string text = editor.Text();
            ASSERT_EQ(record.length, editor.Length()) << "step " << step << "\n" << text;
            ASSERT_EQ(record.lines, editor.LineCount()) << "step " << step << "\n" << text;
            ASSERT_EQ(Recorded(record), MarkersOf(text)) << "step " << step << "\n" << text;
        }
    }
}

// The first reformat reads the whole document in pieces of a megabyte: markers that a piece's end
// cuts, that end where a piece ends, that stand deep in their indentation or after a window's
// worth of code, are found as each line alone gives them.
TEST(RegionRecord, AWholeReadingOfManyPiecesFindsWhatEachLineGives) {
    constexpr std::size_t Piece = 1 << 20;
    const std::string markers[] = {"; kavrel-format off", "EnableASM", "DisableASM",
                                   "; kavrel-format on"};
    std::string text;
    const auto fillTo = [&](std::size_t at) {
        while (text.size() + 40 < at) text += "  x = 1 ; a comment of the filler\n";
        text += std::string(at - text.size() - 1, 'y') + "\n";
    };
    int m = 0;
    for (std::size_t boundary = Piece; boundary < 4 * Piece; boundary += Piece) {
        fillTo(boundary - 7); // the marker is cut by the piece's end
        text += markers[m++ % 4] + "\r\n";
        fillTo(boundary + Piece / 2 - markers[m % 4].size() - 1); // it ends where half a piece ends
        text += markers[m++ % 4] + "\n";
        text += std::string(2000, ' ') + markers[m++ % 4] + "\r";     // deeply indented
        text += "; kavrel-format" + std::string(1010, ' ') + "off\n"; // its word past the window
        text += "\t; kavrel-format off" + std::string(3000, ';') + "\n";
    }
    text += "EndIf";
    host::SessionSettings settings;
    host::Session session(settings, text);
    session.Start(0, 0);
    host::EditorControl& editor = session.Control();
    editor.PlaceCaret(editor.Length());
    editor.PressEnter();
    const auto found = regions.editors.find(session.EditorWindow());
    ASSERT_NE(found, regions.editors.end());
    const auto expected = MarkersOf(editor.Text(), true);
    EXPECT_EQ(expected.size(), 12u);
    EXPECT_EQ(Recorded(found->second), expected);
}

} // namespace
} // namespace kavrel

// The line view tells a line's bounds and the next line's from the document's bytes instead of
// asking the editor for each line. Whatever the line ends (LF, CR LF, lone CRs, a CR before a CR
// LF, bytes that are line ends elsewhere), wherever the document ends, and after an edit of the
// loaded line that adds, removes or joins line ends, each line it loads must be the editor's line:
// the same start, end and indentation position as the editor answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>

#include "editor/editor_layer.h"
#include "format/format_state.h"
#include "hook/hook.h"
#include "session/session.h"

namespace kavrel {
namespace {

using namespace std::string_literals;

class LineViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedWindow_ = hook.Binding.EditorWindow;
        hook.Binding.EditorWindow = session_.EditorWindow();
    }
    void TearDown() override {
        DropLineView();
        hook.Binding.EditorWindow = savedWindow_;
    }

    void SetDocument(const std::string& text) {
        DropLineView();
        auto& control = session_.Control();
        control.Send(sci::SCI_CLEARALL);
        // Added with its length, so that a NUL stays part of the document.
        control.Send(sci::SCI_ADDTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    }
    std::int64_t Lines() { return AskEditor(sci::SCI_GETLINECOUNT); }

    // The loaded line against the editor's own answers for it.
    void ExpectEditorsLine(Line line, const std::string& where) {
        const LineContext& loaded = editorLayer.Line;
        EXPECT_EQ(loaded.LineStart, AskEditor(sci::SCI_POSITIONFROMLINE, line)) << where;
        EXPECT_EQ(loaded.LineEnd, AskEditor(sci::SCI_GETLINEENDPOSITION, line)) << where;
        EXPECT_EQ(loaded.IndentPos, AskEditor(sci::SCI_GETLINEINDENTPOSITION, line)) << where;
    }

    host::Session session_{host::SessionSettings{}, ""};
    HWND savedWindow_ = nullptr;
};

// Documents whose line ends and last lines the bytes must tell as the editor does.
const std::string documents[] = {
    "",
    "a",
    "\n",
    "\r",
    "\r\n",
    "\n\n\r\r\r\n\n",
    "  If a\n    b = 1\nEndIf\n",
    "  If a\r\n    b = 1\r\nEndIf",
    "  If a\r    b = 1\rEndIf\r",
    "a\r\r\nb",            // a lone CR before a CR LF
    "a\n\rb\r\n\r",        // LF then CR: two line ends
    "\t; x\r  \n  ;y\r\n", // blanks alone between a CR and an LF
    "a long line of plain code, longer than eight bytes\r\nand another one just as long\n"
    "0123456\n01234567\n012345678\r0123456789abcdef\r\n",
    "x = \"\xE2\x80\xA8\" ; U+2028\n\xC2\x85 NEL\ny\x00z\n"s,
    "   \n\t\t\n \t",
};

TEST_F(LineViewTest, EveryLineIsTheEditorsLineWalkingDown) {
    for (const std::string& document : documents) {
        SetDocument(document);
        const std::int64_t lines = Lines();
        // The line past the last one, and one beyond it, as the pass may meet them.
        for (Line line = 0; line <= lines + 1; ++line) {
            LoadLineContext(line, true);
            ExpectEditorsLine(line, "line " + std::to_string(line) + " of «" + document + "»");
        }
    }
}

TEST_F(LineViewTest, WalkingDownAsksForNoLineAfterTheFirst) {
    SetDocument(documents[12]);
    LoadLineContext(0, true);
    const LineView first = editorLayer.View;
    ASSERT_NE(first.bytes.bytes, nullptr);
    for (Line line = 1; line < Lines(); ++line) {
        const std::uint64_t stamp = editorLayer.EditStamp;
        LoadLineContext(line, true);
        // The same bytes: no view taken again, so no line asked for.
        EXPECT_EQ(editorLayer.View.bytes.bytes, first.bytes.bytes) << "line " << line;
        EXPECT_EQ(editorLayer.EditStamp, stamp);
        EXPECT_EQ(editorLayer.View.line, line);
    }
}

// Edits of the loaded line at its start, inside it and at its end, each checked with the view
// walked down to the line first: the line (where it is still one) and the line after it.
TEST_F(LineViewTest, AfterAnEditOfTheLineTheNextLineIsTheEditorsLine) {
    struct Edit {
        const char* name;
        const char* text;
        int from; // 0: the line's start, 1: its indentation position, 2: its end
        int to;   // likewise, or 3: past its line end, 4: to the next line's end
    } const edits[] = {
        {"insert LF at the start", "\n", 0, 0},    {"insert CR at the start", "\r", 0, 0},
        {"insert CR LF at the end", "\r\n", 2, 2}, {"insert LF at the end", "\n", 2, 2},
        {"insert CR at the end", "\r", 2, 2},      {"remove the line end", "", 2, 3},
        {"replace the line end", "x", 2, 3},       {"empty the line", "", 0, 2},
        {"empty the line and the next", "", 0, 4}, {"re-indent", "\t", 0, 1},
        {"break inside", "x\r\ny", 1, 2},
    };
    for (const std::string& document : documents) {
        SetDocument(document);
        const std::int64_t lines = Lines();
        for (Line line = 0; line < lines; ++line) {
            for (const Edit& edit : edits) {
                SetDocument(document);
                for (Line walked = 0; walked <= line; ++walked) LoadLineContext(walked, true);
                const LineContext at = editorLayer.Line;
                const std::int64_t nextEnd = AskEditor(sci::SCI_GETLINEENDPOSITION, line + 1);
                const auto place = [&](int which) -> std::int64_t {
                    switch (which) {
                        case 0: return at.LineStart;
                        case 1: return at.IndentPos;
                        case 2: return at.LineEnd;
                        case 3: return AskEditor(sci::SCI_POSITIONFROMLINE, line + 1);
                        default: return nextEnd;
                    }
                };
                const std::int64_t from = place(edit.from);
                const std::int64_t to = std::max(from, place(edit.to));
                ReplaceRange(edit.text, from, to);
                const std::string where = std::string(edit.name) + " of line " +
                                          std::to_string(line) + " of «" + document + "»";
                const LineView* view = LoadedLineView();
                if (view && AskEditor(sci::SCI_POSITIONFROMLINE, line) == view->start) {
                    EXPECT_EQ(view->end, AskEditor(sci::SCI_GETLINEENDPOSITION, line)) << where;
                }
                LoadLineContext(line + 1, true);
                ExpectEditorsLine(line + 1, where);
            }
        }
    }
}

// Random documents of every line end, walked down with random edits of lines on the way, as a
// reformat's pass edits them.
TEST_F(LineViewTest, RandomDocumentsAndEditsOnTheWay) {
    const std::string pieces[] = {"a", " ", "\t", ";", "\r", "\n", "\r\n", "\xC3\xA9", "bcdefgh"};
    const std::string inserted[] = {"", " ", "\r", "\n", "\r\n", "zz"};
    std::mt19937 random(22);
    const auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    for (int round = 0; round < 300; ++round) {
        std::string document;
        for (std::size_t n = pick(60); n > 0; --n) document += pieces[pick(std::size(pieces))];
        SetDocument(document);
        for (Line line = 0; line <= Lines(); ++line) {
            LoadLineContext(line, true);
            ExpectEditorsLine(line, "line " + std::to_string(line) + " of «" + document + "»");
            if (HasFailure()) return;
            if (pick(3) != 0) continue;
            // An edit inside the line or over its end, never before its start.
            const LineContext& at = editorLayer.Line;
            const std::int64_t length = AskEditor(sci::SCI_GETLENGTH);
            const std::int64_t from =
                at.LineStart + static_cast<std::int64_t>(
                                   pick(static_cast<std::size_t>(at.LineEnd - at.LineStart + 1)));
            const std::int64_t to = std::min(length, from + static_cast<std::int64_t>(pick(4)));
            ReplaceRange(inserted[pick(std::size(inserted))], from, to);
        }
    }
}

// An editor that breaks lines at Unicode's line ends too: each line's end is asked for, and the
// view holds only the line. (The editor here breaks at CR and LF alone and only says otherwise.)
HWND unicodeLineEndsOf = nullptr;
LRESULT CALLBACK SaysUnicodeLineEnds(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == sci::SCI_GETLINEENDTYPESACTIVE) return 1; // SC_LINE_END_TYPE_UNICODE
    return SendMessageA(unicodeLineEndsOf, message, wParam, lParam);
}

TEST_F(LineViewTest, WithOtherLineEndsActiveEachLineIsAskedFor) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = SaysUnicodeLineEnds;
    windowClass.lpszClassName = "SaysUnicodeLineEnds";
    RegisterClassA(&windowClass);
    unicodeLineEndsOf = session_.EditorWindow();
    SetDocument(documents[12]);
    hook.Binding.EditorWindow = CreateWindowExA(0, "SaysUnicodeLineEnds", "", 0, 0, 0, 0, 0,
                                                nullptr, nullptr, nullptr, nullptr);
    for (Line line = 0; line <= Lines(); ++line) {
        LoadLineContext(line, true);
        ExpectEditorsLine(line, "line " + std::to_string(line));
        const LineView& view = editorLayer.View;
        if (view.line == line) {
            EXPECT_LE(view.bytes.end, view.end + 1) << "line " << line;
        }
    }
    DestroyWindow(hook.Binding.EditorWindow);
}

} // namespace
} // namespace kavrel

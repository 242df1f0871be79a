// The simulated user's keys: where the caret goes, what is deleted and inserted.
#include "model_fixture.h"

namespace kavrel::host::testing {
namespace {

// Drives the model through key actions from a table, each row giving the text and selection before
// and after. The loop builds a new harness per row, sets the line-end mode, loads the text, places
// the selection, runs the keys and compares text, anchor and caret. Positions are byte offsets, so
// a character of several bytes moves the caret by more than one. No state passes from one row to
// the next.
struct KeyCase {
    const char* name;
    const char* doc;
    // The anchor may lie after the caret: 3 and 1 select the same bytes as 1 and 3, but backwards.
    std::int64_t anchor;
    std::int64_t caret;
    int eol;
    std::function<void(EditorModel&)> keys;
    const char* text;
    // Checked along with the caret, so that a selection left standing is noticed even when the
    // caret is right.
    std::int64_t expectAnchor;
    std::int64_t expectCaret;
};

// Vertical moves go by column, not by byte. In the tab rows the text after a tab starts at column
// 8, so moving down from offset 1 reaches 3 + 8 = 11. Moving up from column 6 falls inside the
// tab, whose edges are 0 and 8, and the nearer one is offset 1.
TEST(UserActions, KeysMoveAndEditLikeTheControl) {
    const KeyCase cases[] = {
        {"left over a two-byte character", "aé", 3, 3, sci::SC_EOL_LF,
         [](EditorModel& m) { m.MoveLeft(); }, "aé", 1, 1},
        {"left over CRLF", "a\r\nb", 3, 3, sci::SC_EOL_LF, [](EditorModel& m) { m.MoveLeft(); },
         "a\r\nb", 1, 1},
        {"right over a four-byte character", "😀x", 0, 0, sci::SC_EOL_LF,
         [](EditorModel& m) { m.MoveRight(); }, "😀x", 4, 4},
        {"left at the start stays", "ab", 0, 0, sci::SC_EOL_LF,
         [](EditorModel& m) { m.MoveLeft(); }, "ab", 0, 0},
        {"left collapses a selection to its start", "abcd", 3, 1, sci::SC_EOL_LF,
         [](EditorModel& m) { m.MoveLeft(); }, "abcd", 1, 1},
        {"right collapses a selection to its end", "abcd", 3, 1, sci::SC_EOL_LF,
         [](EditorModel& m) { m.MoveRight(); }, "abcd", 3, 3},
        {"down and down again keep the column through a short line", "abcdef\nab\nabcdef", 5, 5,
         sci::SC_EOL_LF,
         [](EditorModel& m) {
             // From column 5 the first move stops at 9, the end of the short "ab". The second
             // still aims for column 5 and reaches 10 + 5 = 15; had the column been taken anew
             // from the short line it would be 12.
             m.MoveDown();
             m.MoveDown();
         },
         "abcdef\nab\nabcdef", 15, 15},
        {"down counts a tab to its stop", "\tx\n12345678x", 1, 1, sci::SC_EOL_LF,
         [](EditorModel& m) { m.MoveDown(); }, "\tx\n12345678x", 11, 11},
        {"up from inside a tab lands on its nearer edge", "\tx\n123456", 9, 9, sci::SC_EOL_LF,
         [](EditorModel& m) { m.MoveUp(); }, "\tx\n123456", 1, 1},
        {"up on the first line stays", "abc\ndef", 2, 2, sci::SC_EOL_LF,
         [](EditorModel& m) { m.MoveUp(); }, "abc\ndef", 2, 2},
        {"a horizontal move forgets the column", "abcdef\nab\nabcdef", 5, 5, sci::SC_EOL_LF,
         [](EditorModel& m) {
             m.MoveDown();
             // Goes from 9 to 8, which is column 1, and that becomes the new goal, so the last
             // move ends at 10 + 1 = 11.
             m.MoveLeft();
             m.MoveDown();
         },
         "abcdef\nab\nabcdef", 11, 11},
        {"home and end stop before the line end", "x\nab\r\ncd", 4, 4, sci::SC_EOL_LF,
         [](EditorModel& m) {
             // The caret is already at 4, before the CR, and must stay there and not slip between
             // CR and LF. Home then goes to 2, the start of that line.
             m.MoveEnd();
             m.MoveHome();
         },
         "x\nab\r\ncd", 2, 2},
        {"end", "x\nab\r\ncd", 2, 2, sci::SC_EOL_LF, [](EditorModel& m) { m.MoveEnd(); },
         "x\nab\r\ncd", 4, 4},
        {"backspace deletes a whole character", "aé", 3, 3, sci::SC_EOL_LF,
         [](EditorModel& m) { m.Backspace(); }, "a", 1, 1},
        {"backspace at the start does nothing", "ab", 0, 0, sci::SC_EOL_LF,
         [](EditorModel& m) { m.Backspace(); }, "ab", 0, 0},
        {"delete takes CRLF as one", "a\r\nb", 1, 1, sci::SC_EOL_LF,
         [](EditorModel& m) { m.Delete(); }, "ab", 1, 1},
        {"delete at the end does nothing", "ab", 2, 2, sci::SC_EOL_LF,
         [](EditorModel& m) { m.Delete(); }, "ab", 2, 2},
        {"backspace and delete remove a selection", "abcdef", 4, 1, sci::SC_EOL_LF,
         [](EditorModel& m) {
             // Removes "bcd" and leaves "aef". The second selection, 0 to 2, covers "ae", so only
             // "f" remains.
             m.Backspace();
             m.Select(2, 0);
             m.Delete();
         },
         "f", 0, 0},
        {"typing replaces the selection", "abcd", 1, 3, sci::SC_EOL_LF,
         [](EditorModel& m) { m.TypeCharacter("€"); }, "a€d", 4, 4},
        {"Enter replaces the selection with the mode's line end", "abcd", 3, 1, sci::SC_EOL_CRLF,
         [](EditorModel& m) { m.PressEnter(); }, "a\r\nd", 3, 3},
        {"a typed line end is Enter", "ab", 1, 1, sci::SC_EOL_CR,
         [](EditorModel& m) { m.TypeCharacter("\n"); }, "a\rb", 2, 2},
        {"paste converts line ends and goes after the pasted text", "[]", 1, 1, sci::SC_EOL_CR,
         [](EditorModel& m) {
             // All three kinds of line end become a lone CR, which shortens the 8 bytes to 7.
             // Pasted at 1, they leave the caret at 8.
             m.SetClipboard("a\r\nb\nc\rd");
             m.Message(sci::SCI_PASTE, 0, 0);
         },
         "[a\rb\rc\rd]", 8, 8},
        {"paste with an empty clipboard still clears the selection", "abc", 0, 2, sci::SC_EOL_LF,
         [](EditorModel& m) { m.Message(sci::SCI_PASTE, 0, 0); }, "c", 0, 0},
        {"copy then paste elsewhere", "abc", 0, 2, sci::SC_EOL_LF,
         [](EditorModel& m) {
             m.Message(sci::SCI_COPY, 0, 0);
             // Drops the selection before pasting; with "ab" still selected the paste would
             // replace it and not add a second copy at the end.
             m.PlaceCaret(3);
             m.Message(sci::SCI_PASTE, 0, 0);
         },
         "abcab", 5, 5},
    };
    for (const KeyCase& c : cases) {
        ModelHarness h;
        h.Send(sci::SCI_SETEOLMODE, c.eol);
        h.Load(c.doc);
        // Must come after Load, since the offsets refer to the loaded text.
        h.Send(sci::SCI_SETSEL, c.anchor, c.caret);
        c.keys(h.model);
        EXPECT_EQ(h.model.Text(), c.text) << c.name;
        EXPECT_EQ(h.model.Anchor(), c.expectAnchor) << c.name;
        EXPECT_EQ(h.model.Caret(), c.expectCaret) << c.name;
    }
}

} // namespace
} // namespace kavrel::host::testing

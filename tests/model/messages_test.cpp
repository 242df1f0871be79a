// Messages the hosts use that the reference cases do not cover.
#include <cstring>

#include "model_fixture.h"

namespace kavrel::host::testing {
namespace {

TEST_F(ModelTest, TextComesOutWithItsNulAndWithinTheBuffer) {
    Load("ab\ncd");
    char buffer[8];
    // The filler shows how far a message writes: any byte beyond the ending NUL must still be an
    // x.
    std::memset(buffer, 'x', sizeof buffer);
    // The size of 4 includes the NUL, so three bytes of text fit. The result counts the text
    // without the NUL.
    EXPECT_EQ(model.Message(sci::SCI_GETTEXT, 4, reinterpret_cast<LPARAM>(buffer)), 3);
    EXPECT_STREQ(buffer, "ab\n");
    EXPECT_EQ(buffer[4], 'x');
    EXPECT_EQ(Send(sci::SCI_GETTEXT, 0, 0), 6); // the room needed
    Send(sci::SCI_GOTOPOS, 4);
    std::memset(buffer, 'x', sizeof buffer);
    // The result is the caret's offset within its line: the line starts at 3 and the caret is at
    // 4. The buffer gets the whole line, not just the part after the caret.
    EXPECT_EQ(model.Message(sci::SCI_GETCURLINE, 8, reinterpret_cast<LPARAM>(buffer)), 1);
    EXPECT_STREQ(buffer, "cd");
    Send(sci::SCI_SETSEL, 1, 4);
    EXPECT_EQ(model.Message(sci::SCI_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 3);
    EXPECT_STREQ(buffer, "b\nc");
}

TEST_F(ModelTest, SelectionMessagesClampAndOrder) {
    Load("abcdef");
    Send(sci::SCI_SETSEL, 4, -1); // caret -1: the end
    EXPECT_EQ(model.Anchor(), 4);
    EXPECT_EQ(model.Caret(), 6);
    Send(sci::SCI_SETSEL, -1, 2); // anchor -1: no selection
    EXPECT_EQ(model.Anchor(), 2);
    EXPECT_EQ(model.Caret(), 2);
    Send(sci::SCI_SETSEL, 5, 1);
    EXPECT_EQ(Send(sci::SCI_GETSELECTIONSTART), 1);
    EXPECT_EQ(Send(sci::SCI_GETSELECTIONEND), 5);
    Send(sci::SCI_SETCURRENTPOS, 100);
    EXPECT_EQ(model.Caret(), 6);
    Send(sci::SCI_SETANCHOR, -4);
    EXPECT_EQ(model.Anchor(), 0);
    Send(sci::SCI_SELECTALL);
    // Selecting everything puts the caret at the start and the anchor at the end, so the view has
    // no reason to follow the caret down.
    EXPECT_EQ(model.Anchor(), 6);
    EXPECT_EQ(model.Caret(), 0);
}

TEST_F(ModelTest, InsertionsKeepOrMoveTheCaret) {
    Load("abcd", 2);
    SendText(sci::SCI_INSERTTEXT, 2, "XY"); // at the caret: the caret stays before it
    EXPECT_EQ(model.Caret(), 2);
    SendText(sci::SCI_INSERTTEXT, 0, "1"); // before the caret: pushed on
    EXPECT_EQ(model.Caret(), 3);
    // The caret stays before the underscore, which is why the bytes added next land between "1ab"
    // and "_".
    SendText(sci::SCI_INSERTTEXT, -1, "_"); // -1: at the caret
    EXPECT_EQ(model.Text(), "1ab_XYcd");
    const char bytes[] = {'n', '\0', 'n'};
    model.Message(sci::SCI_ADDTEXT, 3, reinterpret_cast<LPARAM>(bytes)); // with its NUL
    // The length is given because a string built from the bare literal would end at its NUL.
    EXPECT_EQ(model.Text(), std::string("1abn\0n_XYcd", 11));
    EXPECT_EQ(model.Caret(), 6);
    SendText(sci::SCI_INSERTTEXT, 99, "z"); // outside: refused
    EXPECT_EQ(model.Length(), 11);
}

TEST_F(ModelTest, LoadingClearingAndSettings) {
    SendText(sci::SCI_SETTEXT, 0, "x\ny");
    // Replacing the whole text is an undoable edit, so a host that loads a document has to empty
    // the undo buffer afterwards.
    EXPECT_EQ(Send(sci::SCI_CANUNDO), 1);
    Send(sci::SCI_EMPTYUNDOBUFFER);
    EXPECT_EQ(Send(sci::SCI_CANUNDO), 0);
    // The length includes the line end: "x" and its newline make 2. A line that does not exist has
    // length 0.
    EXPECT_EQ(Send(sci::SCI_LINELENGTH, 0), 2);
    EXPECT_EQ(Send(sci::SCI_LINELENGTH, 5), 0);
    Send(sci::SCI_CLEARALL);
    EXPECT_EQ(model.Length(), 0);
    EXPECT_EQ(Send(sci::SCI_GETLINECOUNT), 1);
    // Defaults of a new control, and values it refuses.
    EXPECT_EQ(Send(sci::SCI_GETTABWIDTH), 8);
    EXPECT_EQ(Send(sci::SCI_GETUSETABS), 1);
    EXPECT_EQ(Send(sci::SCI_GETEOLMODE), sci::SC_EOL_LF);
    Send(sci::SCI_SETTABWIDTH, 0);
    Send(sci::SCI_SETEOLMODE, 7);
    EXPECT_EQ(Send(sci::SCI_GETTABWIDTH), 8);
    EXPECT_EQ(Send(sci::SCI_GETEOLMODE), sci::SC_EOL_LF);
}

TEST_F(ModelTest, TagsOfTheLastSearch) {
    Load("If a And\n");
    sci::TextToFind find{};
    find.chrg = {0, 8};
    // With the POSIX flag bare parentheses form a group. The match ignores case because no
    // match-case flag is passed, so "and" finds "And" at 5.
    find.lpstrText = "\\<(and)\\>\\s*$";
    ASSERT_EQ(model.Message(sci::SCI_FINDTEXT, sci::SCFIND_REGEXP | sci::SCFIND_POSIX,
                            reinterpret_cast<LPARAM>(&find)),
              5);
    char tag[16] = {};
    EXPECT_EQ(model.Message(sci::SCI_GETTAG, 1, reinterpret_cast<LPARAM>(tag)), 3);
    EXPECT_STREQ(tag, "And");
    // Tag 0 is the whole match, here as long as group 1 since no blanks follow the word.
    EXPECT_EQ(model.Message(sci::SCI_GETTAG, 0, reinterpret_cast<LPARAM>(tag)), 3);
    EXPECT_EQ(Send(sci::SCI_GETTAG, 1, 0), 3); // no buffer: the length
    find.lpstrText = nullptr;
    // A missing search text and a missing structure both count as not found.
    EXPECT_EQ(model.Message(sci::SCI_FINDTEXT, 0, reinterpret_cast<LPARAM>(&find)), -1);
    EXPECT_EQ(Send(sci::SCI_FINDTEXT, 0, 0), -1);
}

} // namespace
} // namespace kavrel::host::testing

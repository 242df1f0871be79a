// The view: display lines with hidden lines, the top line across edits, and scrolling that keeps
// the caret in sight.
#include "model_fixture.h"

namespace kavrel::host::testing {
namespace {

std::string Lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "line" + std::to_string(i) + "\n";
    return text;
}

class ViewTest : public ModelTest {
protected:
    void SetUp() override {
        Load(Lines(20));
        model.SetViewLines(5);
    }
    std::int64_t Top() { return Send(sci::SCI_GETFIRSTVISIBLELINE); }
    std::int64_t TopDocLine() { return Send(sci::SCI_DOCLINEFROMVISIBLE, Top()); }
};

TEST_F(ViewTest, FirstVisibleLineCountsDisplayLinesWithHiddenLinesAbove) {
    model.HideLines(2, 5);
    model.ScrollTo(10);
    EXPECT_EQ(Top(), 6); // four lines above the top are folded away
    EXPECT_EQ(TopDocLine(), 10);
    EXPECT_EQ(Send(sci::SCI_VISIBLEFROMDOCLINE, 10), 6);
    EXPECT_EQ(Send(sci::SCI_VISIBLEFROMDOCLINE, 3),
              2); // a hidden line: where the next shown one is
    EXPECT_EQ(Send(sci::SCI_DOCLINEFROMVISIBLE, 2), 6);
    EXPECT_EQ(Send(sci::SCI_GETLINEVISIBLE, 1), 1);
    EXPECT_EQ(Send(sci::SCI_GETLINEVISIBLE, 2), 0);
    EXPECT_EQ(Send(sci::SCI_GETLINEVISIBLE, 5), 0);
    EXPECT_EQ(Send(sci::SCI_GETLINEVISIBLE, 6), 1);
    EXPECT_EQ(Send(sci::SCI_LINESONSCREEN), 5);
    model.ShowAllLines();
    EXPECT_EQ(Send(sci::SCI_GETLINEVISIBLE, 3), 1);
    EXPECT_EQ(Top(), 6); // the top display line stays, now showing line 6
}

TEST_F(ViewTest, TheFirstLineCannotBeHiddenAndShowLinesUndoesHiding) {
    Send(sci::SCI_HIDELINES, 0, 3);
    EXPECT_EQ(Send(sci::SCI_GETLINEVISIBLE, 0), 1);
    EXPECT_EQ(Send(sci::SCI_GETLINEVISIBLE, 1), 1);
    Send(sci::SCI_HIDELINES, 1, 3);
    Send(sci::SCI_SHOWLINES, 2, 2);
    EXPECT_EQ(Send(sci::SCI_GETLINEVISIBLE, 1), 0);
    EXPECT_EQ(Send(sci::SCI_GETLINEVISIBLE, 2), 1);
    EXPECT_EQ(Send(sci::SCI_GETLINEVISIBLE, 3), 0);
}

TEST_F(ViewTest, HiddenLinesMoveWithEdits) {
    model.HideLines(4, 5);
    SendText(sci::SCI_INSERTTEXT, 0, "new\nnew\n"); // two lines above
    EXPECT_EQ(Send(sci::SCI_GETLINEVISIBLE, 4), 1);
    EXPECT_EQ(Send(sci::SCI_GETLINEVISIBLE, 6), 0);
    EXPECT_EQ(Send(sci::SCI_GETLINEVISIBLE, 7), 0);
    EXPECT_EQ(Send(sci::SCI_GETLINEVISIBLE, 8), 1);
    // Joining hidden line 6 with line 5 drops one hidden line.
    std::int64_t end5 = Send(sci::SCI_GETLINEENDPOSITION, 5);
    Send(sci::SCI_SETTARGETSTART, end5);
    Send(sci::SCI_SETTARGETEND, end5 + 1);
    SendText(sci::SCI_REPLACETARGET, -1, "");
    EXPECT_EQ(Send(sci::SCI_GETLINEVISIBLE, 5), 1);
    EXPECT_EQ(Send(sci::SCI_GETLINEVISIBLE, 6), 0);
    EXPECT_EQ(Send(sci::SCI_GETLINEVISIBLE, 7), 1);
}

TEST_F(ViewTest, EditsAboveTheTopKeepTheSameLineAtTheTop) {
    model.ScrollTo(10);
    SendText(sci::SCI_INSERTTEXT, 0, "a\nb\n");
    EXPECT_EQ(Top(), 12);
    Send(sci::SCI_SETTARGETSTART, 0);
    Send(sci::SCI_SETTARGETEND, 2);
    SendText(sci::SCI_REPLACETARGET, -1, "");
    EXPECT_EQ(Top(), 11);
    // An edit below the top leaves it alone.
    SendText(sci::SCI_INSERTTEXT, Send(sci::SCI_POSITIONFROMLINE, 15), "c\n");
    EXPECT_EQ(Top(), 11);
}

TEST_F(ViewTest, TheViewScrollsMinimallyToKeepTheCaretVisible) {
    for (int i = 0; i < 4; ++i) model.MoveDown();
    EXPECT_EQ(Top(), 0);
    model.MoveDown(); // line 5 is the sixth: one line down
    EXPECT_EQ(Top(), 1);
    model.MoveDown();
    EXPECT_EQ(Top(), 2);
    for (int i = 0; i < 4; ++i) model.MoveUp();
    EXPECT_EQ(Top(), 2);
    model.MoveUp();
    EXPECT_EQ(Top(), 1);
    // Going to a far position brings it to the bottom; setting the position alone does not scroll.
    Send(sci::SCI_GOTOPOS, Send(sci::SCI_POSITIONFROMLINE, 15));
    EXPECT_EQ(Top(), 11);
    Send(sci::SCI_SETCURRENTPOS, 0);
    EXPECT_EQ(Top(), 11);
    model.MoveLeft(); // a user action does: the selection collapses to its start, line 0
    EXPECT_EQ(model.Caret(), 0);
    EXPECT_EQ(Top(), 0);
}

TEST_F(ViewTest, UpAndDownSkipHiddenLines) {
    model.HideLines(1, 3);
    model.MoveDown();
    EXPECT_EQ(Send(sci::SCI_LINEFROMPOSITION, model.Caret()), 4);
    model.MoveUp();
    EXPECT_EQ(Send(sci::SCI_LINEFROMPOSITION, model.Caret()), 0);
}

TEST_F(ViewTest, TheTopLineStaysInsideTheDocument) {
    Send(sci::SCI_SETFIRSTVISIBLELINE, 1000);
    EXPECT_EQ(Top(), 20); // the last line (the empty one after the final line end)
    Send(sci::SCI_SETFIRSTVISIBLELINE, -3);
    EXPECT_EQ(Top(), 0);
    Send(sci::SCI_SETFIRSTVISIBLELINE, 18);
    SendText(sci::SCI_SETTEXT, 0, "short\n");
    EXPECT_LE(Top(), 1);
}

} // namespace
} // namespace kavrel::host::testing

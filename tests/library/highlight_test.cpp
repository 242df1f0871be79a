/*
 * Checks the highlighting of the selected word's occurrences through the messages sent and the
 * ranges the fake editor records as cleared and filled. HighlightSelection remembers the last
 * selection and goes on only when the current one differs. It then clears the indicator over the
 * whole document, and searches and marks if the selection is not empty and its text was read
 * whole.
 */
#include "highlight/highlight.h"

#include <gtest/gtest.h>

#include "library_fixture.h"

namespace kavrel::test {
namespace {

using Fill = FakeEditor::Fill;

class HighlightTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        Bind();
        editor.doc = "If x : X = xy : EndIf x\n";
    }
    // Empties the records too, so a test sees what was cleared and marked after this selection.
    void Select(std::int64_t start, std::int64_t end) {
        editor.selectionStart = start;
        editor.selectionEnd = end;
        editor.fills.clear();
        editor.clears.clear();
    }
};

TEST_F(HighlightTest, AnUnchangedSelectionCostsTwoQueriesAndSendsNothingElse) {
    StartLog();
    HighlightSelection(); // at load: caret at 0, nothing selected
    EXPECT_EQ(MessagesTo(editorWindow),
              (std::vector<UINT>{sci::SCI_GETSELECTIONSTART, sci::SCI_GETSELECTIONEND}));

    Select(3, 4);
    HighlightSelection();
    StartLog();
    // The call before has already taken in 3 to 4, so this one stops after comparing.
    HighlightSelection();
    EXPECT_EQ(MessagesTo(editorWindow),
              (std::vector<UINT>{sci::SCI_GETSELECTIONSTART, sci::SCI_GETSELECTIONEND}));
}

// The changed start settles the comparison after one query, so both ends are then asked for again.
// The indicator must be set before the clear, which acts on the current one.
TEST_F(HighlightTest, ANewSelectionClearsThenMarksEveryWholeWordInAnyCase) {
    Select(3, 4); // "x"
    StartLog();
    HighlightSelection();
    const std::vector<UINT> sent = MessagesTo(editorWindow);
    const std::vector<UINT> opening = {
        sci::SCI_GETSELECTIONSTART,   sci::SCI_GETSELECTIONSTART, sci::SCI_GETSELECTIONEND,
        sci::SCI_SETINDICATORCURRENT, sci::SCI_GETTEXTLENGTH,     sci::SCI_INDICATORCLEARRANGE,
        sci::SCI_GETTEXTRANGE,        sci::SCI_GETTEXTLENGTH,     sci::SCI_FINDTEXT};
    ASSERT_GE(sent.size(), opening.size());
    EXPECT_EQ(std::vector<UINT>(sent.begin(), sent.begin() + opening.size()), opening);
    EXPECT_EQ(Calls(substitute::Call::SendMessage)[3].wParam, 8u) << "indicator 8";
    EXPECT_EQ(editor.clears, (std::vector<Fill>{{0, editor.Length()}}));
    EXPECT_EQ(editor.fills, (std::vector<Fill>{{3, 1}, {7, 1}, {22, 1}})) << "not inside xy";
}

TEST_F(HighlightTest, AnEmptySelectionOnlyClears) {
    Select(3, 4);
    HighlightSelection();
    Select(5, 5);
    HighlightSelection();
    EXPECT_EQ(editor.clears, (std::vector<Fill>{{0, editor.Length()}}));
    EXPECT_TRUE(editor.fills.empty());
}

TEST_F(HighlightTest, ASelectionThatDidNotReadBackWholeMarksNothing) {
    editor.doc = "\xE2\x82\xAC x \xE2\x82\xAC ? x\n";
    Select(0, 3); // "€" would be searched as "?"
    StartLog();
    HighlightSelection();
    // The old marks go before the text is read, so the clear still happens.
    EXPECT_EQ(editor.clears.size(), 1u);
    EXPECT_TRUE(editor.fills.empty());
    for (UINT message : MessagesTo(editorWindow)) EXPECT_NE(message, sci::SCI_FINDTEXT);
}

} // namespace
} // namespace kavrel::test

/*
 * Checks how a selected word is marked throughout the document. A test sets the fake editor's
 * selection, calls HighlightSelection and looks at the clears and fills the fake recorded, or at
 * the marks left standing. HighlightSelection remembers the last selection it saw, so the order of
 * calls within a test matters.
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
        // The word "x" stands at 3, 7 (in upper case) and 22; "xy" starts at 11.
        editor.doc = "If x : X = xy : EndIf x\n";
    }
    // Empties the recorded fills and clears but not the marks, so a test sees just the next
    // highlight's work while older marks remain to be removed.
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
    // Takes in the new selection, so that the logged call after it finds nothing changed.
    HighlightSelection();
    StartLog();
    HighlightSelection();
    EXPECT_EQ(MessagesTo(editorWindow),
              (std::vector<UINT>{sci::SCI_GETSELECTIONSTART, sci::SCI_GETSELECTIONEND}));
}

TEST_F(HighlightTest, ANewSelectionClearsThenMarksEveryWholeWordInAnyCase) {
    Select(3, 4); // "x"
    StartLog();
    HighlightSelection();
    EXPECT_EQ(editor.clears, (std::vector<Fill>{{0, editor.Length()}}));
    EXPECT_EQ(editor.fills, (std::vector<Fill>{{3, 1}, {7, 1}, {22, 1}})) << "not inside xy";
    // What the user sees: those marks, in indicator 8 alone, and they survive the clear.
    EXPECT_EQ(editor.marked[8], (std::vector<Fill>{{3, 1}, {7, 1}, {22, 1}}));
    EXPECT_EQ(editor.marked.size(), 1u);

    Select(11, 13); // "xy": the old marks go
    HighlightSelection();
    EXPECT_EQ(editor.marked[8], (std::vector<Fill>{{11, 2}}));
}

TEST_F(HighlightTest, AnEmptySelectionOnlyClears) {
    Select(3, 4);
    HighlightSelection();
    Select(5, 5);
    HighlightSelection();
    // One clear, because Select dropped the one recorded for the first highlight.
    EXPECT_EQ(editor.clears, (std::vector<Fill>{{0, editor.Length()}}));
    EXPECT_TRUE(editor.fills.empty());
}

TEST_F(HighlightTest, ASelectionThatDidNotReadBackWholeMarksNothing) {
    // The real question mark at byte 10 is what a search for the misread text would wrongly mark.
    editor.doc = "\xE2\x82\xAC x \xE2\x82\xAC ? x\n";
    Select(0, 3); // "€" would be searched as "?"
    StartLog();
    HighlightSelection();
    EXPECT_EQ(editor.clears.size(), 1u);
    EXPECT_TRUE(editor.fills.empty());
    for (UINT message : MessagesTo(editorWindow)) EXPECT_NE(message, sci::SCI_FINDTEXT);
}

} // namespace
} // namespace kavrel::test

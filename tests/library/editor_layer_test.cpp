/*
 * Checks the library's editor calls against a fake editor, both for the answers they give and for
 * the messages they cost. SetUp binds the fake and gives it one small document; a test then reads,
 * searches, replaces or fetches a tag, and looks at the returned value, the fake's text, the
 * shared editorLayer state and the message log. StartLog marks the point from which messages
 * count, so it has to come just before the calls being measured.
 */
#include "editor/editor_layer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "library_fixture.h"

namespace kavrel::test {
namespace {

using sci::SCI_FINDTEXT;
using sci::SCI_GETLINEENDPOSITION;
using sci::SCI_GETLINEINDENTPOSITION;
using sci::SCI_GETTAG;
using sci::SCI_GETTEXTRANGE;
using sci::SCI_POSITIONFROMLINE;
using sci::SCI_REPLACETARGET;

// Binds the fake editor before each test, so the editor calls have a window to go to.
class EditorLayerTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        Bind();
        editor.doc = "  If a\n\nb = \xC3\xA9\xE2\x82\xAC\n";
    }
    // The messages of one kind sent since the log started, in the order sent.
    std::vector<substitute::LoggedCall> Sent(UINT message) {
        // The window is not compared, so a message of this kind counts whichever window it went
        // to.
        std::vector<substitute::LoggedCall> sent;
        for (const auto& call : Calls(substitute::Call::SendMessage))
            if (call.message == message) sent.push_back(call);
        return sent;
    }
    std::vector<substitute::LoggedCall> Finds() { return Sent(SCI_FINDTEXT); }
    // What was asked, in any order: the cost, not the sequence.
    std::vector<UINT> MessagesAsked() {
        // Sorted by message number, so an expected list must give its constants in ascending
        // order.
        std::vector<UINT> asked = MessagesTo(editorWindow);
        std::sort(asked.begin(), asked.end());
        return asked;
    }
};

TEST_F(EditorLayerTest, LoadLineContextAsksThreeQuestionsAndResetsTheKeywordSteps) {
    // Values other than 0, so that the reset checked below can be seen.
    editorLayer.Line.LineBefore = 3;
    editorLayer.Line.LineAfter = -2;
    StartLog();
    LoadLineContext(0);
    EXPECT_EQ(MessagesAsked(), (std::vector<UINT>{SCI_GETLINEINDENTPOSITION, SCI_GETLINEENDPOSITION,
                                                  SCI_POSITIONFROMLINE}));
    const LineContext& line = editorLayer.Line;
    EXPECT_EQ(line.CurrentLine, 0);
    EXPECT_EQ(line.LineStart, 0);
    EXPECT_EQ(line.IndentPos, 2);
    EXPECT_EQ(line.LineEnd, 6);
    EXPECT_EQ(line.LineBefore, 0);
    EXPECT_EQ(line.LineAfter, 0);
}

TEST_F(EditorLayerTest, RangeRuleLineFoundRangeOrPositions) {
    // A number with Ignore names a line, read without its line end; Ignore twice means FoundRange;
    // two numbers are a start and an exclusive end.
    EXPECT_EQ(GetRangeText(0, Ignore), "  If a");
    SetFoundRange(2, 4);
    EXPECT_EQ(GetRangeText(Ignore, Ignore), "If");
    EXPECT_EQ(GetRangeText(5, 6), "a");
    StartLog();
    EXPECT_EQ(GetRangeText(1, Ignore), "") << "an empty line";
    EXPECT_EQ(GetRangeText(4, 2), "") << "an inverted range";
    EXPECT_TRUE(Sent(SCI_GETTEXTRANGE).empty()) << "empty ranges are not fetched";
}

TEST_F(EditorLayerTest, ReadsTellWhetherTheTextCameThroughIntact) {
    // Text comes back with one byte per character: the letter's two bytes become 0xE9, while the
    // euro sign does not fit in one byte and becomes a question mark.
    EXPECT_EQ(GetRangeText(2, Ignore), "b = \xE9?");
    EXPECT_FALSE(editorLayer.TextIntact) << "a character above U+00FF";
    EXPECT_EQ(GetRangeText(8, 14), "b = \xE9");
    EXPECT_TRUE(editorLayer.TextIntact);
    // The explicit length keeps the NUL and what follows it; from the bare literal the string
    // would end after "ab".
    editor.doc = std::string("ab\0cd", 5);
    EXPECT_EQ(GetRangeText(0, 5), "ab");
    EXPECT_FALSE(editorLayer.TextIntact) << "a NUL cut the range";
    EXPECT_EQ(GetRangeText(0, 0), "");
    EXPECT_TRUE(editorLayer.TextIntact) << "an empty range loses nothing";
    EXPECT_EQ(GetRangeText(3, 9), "cd");
    EXPECT_FALSE(editorLayer.TextIntact) << "a range past the document's end";
}

TEST_F(EditorLayerTest, FindPatternSearchesTheRangeAndKeepsFoundRangeOnFailure) {
    StartLog();
    EXPECT_TRUE(FindPattern("a", 0, Ignore));
    ASSERT_EQ(Finds().size(), 1u);
    EXPECT_EQ(Finds()[0].wParam, static_cast<WPARAM>(0x00600000));
    EXPECT_EQ(FoundRange().start, 5);
    EXPECT_EQ(FoundRange().end, 6);
    // The logged pointer can still be read after the call because the search structure is a member
    // of editorLayer, not a local of FindPattern.
    const auto* search = reinterpret_cast<const sci::TextToFind*>(Finds()[0].lParam);
    EXPECT_EQ(search, &editorLayer.Search);
    EXPECT_EQ(search->chrg.cpMin, 0);
    EXPECT_EQ(search->chrg.cpMax, 6);

    EXPECT_FALSE(FindPattern("zz", 0, Ignore));
    EXPECT_EQ(FoundRange().start, 5) << "a failed search leaves FoundRange";
    // FoundRange is still 5 to 6 from the first search, so just the "a" itself is searched.
    EXPECT_TRUE(FindPattern("a", Ignore, Ignore)) << "and the next search uses it";

    StartLog();
    EXPECT_FALSE(FindPattern("", 1, Ignore)) << "an empty line";
    EXPECT_FALSE(FindPattern("a", 6, 5));
    EXPECT_TRUE(Finds().empty()) << "empty ranges are not searched";
    EXPECT_TRUE(FindPattern("I", 2, 3)) << "a one-character range";
    // The "f" is at 3, which the exclusive end leaves out.
    EXPECT_FALSE(FindPattern("f", 2, 3));
}

TEST_F(EditorLayerTest, FindWordFlagsAndTheSearchTextInUtf8) {
    struct Case {
        bool wholeWord, matchCase;
        WPARAM flags;
    } const cases[] = {{false, false, 0}, {true, false, 2}, {false, true, 4}, {true, true, 6}};
    // Whole word contributes 2 and match case 4, so both together give 6.
    for (const auto& c : cases) {
        StartLog();
        FindWord("if", 0, 7, c.wholeWord, c.matchCase);
        ASSERT_EQ(Finds().size(), 1u);
        EXPECT_EQ(Finds()[0].wParam, c.flags);
    }
    EXPECT_TRUE(FindWord("IF", 0, 7, true, false));
    EXPECT_FALSE(FindWord("IF", 0, 7, true, true));
    EXPECT_TRUE(FindWord("\xE9", 2, Ignore, false, true)) << "searched as its UTF-8 bytes";
    EXPECT_EQ(FoundRange().start, 12);
    EXPECT_EQ(FoundRange().end, 14);
}

TEST_F(EditorLayerTest, ReplaceRangeSetsTheTargetAndReportsTheLengthChange) {
    StartLog();
    EXPECT_EQ(ReplaceRange("\xE9", 5, 6), 1) << "one byte replaced by two";
    EXPECT_EQ(editor.doc.substr(0, 8), "  If \xC3\xA9\n");
    const auto replaced = Sent(SCI_REPLACETARGET);
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(static_cast<std::int64_t>(replaced[0].wParam), -1) << "NUL-terminated";

    EXPECT_EQ(ReplaceRange("", 0, Ignore), -7) << "an empty text deletes the line";
    EXPECT_EQ(editor.doc.substr(0, 3), "\n\nb");
}

TEST_F(EditorLayerTest, TagAndMatchTexts) {
    // An empty FoundRange counts as no match, so there is no group to ask for.
    SetFoundRange(0, 0);
    StartLog();
    EXPECT_EQ(GetTagText(), "");
    EXPECT_TRUE(MessagesTo(editorWindow).empty()) << "no match, no question";

    SetFoundRange(0, 6);
    editor.tag = "If";
    EXPECT_EQ(GetTagText(), "If");
    EXPECT_TRUE(editorLayer.TextIntact);
    ASSERT_EQ(Sent(SCI_GETTAG).size(), 1u);
    EXPECT_EQ(Sent(SCI_GETTAG)[0].wParam, 1u) << "the first group";
    editor.tag = "\xE2\x82\xAC";
    EXPECT_EQ(GetTagText(), "?");
    EXPECT_FALSE(editorLayer.TextIntact);
    editor.tag = std::string("a\0b", 3);
    EXPECT_EQ(GetTagText(), "a");
    EXPECT_FALSE(editorLayer.TextIntact) << "the editor counted more than came before the NUL";

    EXPECT_EQ(GetMatchText("If", 0, Ignore), "If");
    EXPECT_TRUE(editorLayer.TextIntact);
    // The pattern matches bytes: its five dots take the letter's two and the euro sign's three,
    // which read back as two characters.
    EXPECT_EQ(GetMatchText("= .....", 2, Ignore), "= \xE9?");
    EXPECT_FALSE(editorLayer.TextIntact);
    // The read before left TextIntact false, so this also shows that a failed match sets it again.
    EXPECT_EQ(GetMatchText("nothing", 0, Ignore), "");
    EXPECT_TRUE(editorLayer.TextIntact);
}

} // namespace
} // namespace kavrel::test

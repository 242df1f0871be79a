// Setting a line's indentation: where the caret and anchor end up, and what is announced. The
// library re-indents the caret line and puts the caret back itself, so these positions are what it
// starts from.
#include "model_fixture.h"

namespace kavrel::host::testing {
namespace {

// All positions are byte offsets from 0 into the document, those before the change into doc and
// those after it into after. Lines count from 0 too, and indent is a width in columns, not a
// number of bytes.
struct IndentCase {
    const char* name;
    const char* doc;
    std::int64_t anchor;
    std::int64_t caret;
    bool useTabs;
    std::int64_t line;
    std::int64_t indent;
    const char* after;
    std::int64_t anchorAfter;
    std::int64_t caretAfter;
};

TEST(LineIndentation, CaretAndAnchorFollowTheTextOrFallToTheLineStart) {
    const IndentCase cases[] = {
        {"a caret after the indentation moves with the text", "a\n  xy", 5, 5, false, 1, 4,
         "a\n    xy", 7, 7},
        {"a caret inside the indentation goes to the line start", "a\n  xy", 3, 3, false, 1, 4,
         "a\n    xy", 2, 2},
        // The deletion of the old blanks ends at the caret, so it lands on the line start too.
        {"a caret right at the end of the indentation goes to the line start", "a\n  xy", 4, 4,
         false, 1, 4, "a\n    xy", 2, 2},
        {"blanks inserted at the caret do not push it on", "a\nxy", 2, 2, false, 1, 4, "a\n    xy",
         2, 2},
        {"fewer blanks: a caret after them still moves with the text", "a\n    xy", 8, 8, false, 1,
         1, "a\n xy", 5, 5},
        {"a line of blanks becomes the indentation; its caret goes to the start", "a\n   ", 5, 5,
         false, 1, 2, "a\n  ", 2, 2},
        {"anchor and caret move each by its own place", "a\n  xy", 3, 6, false, 1, 4, "a\n    xy",
         2, 8},
        {"tabs: the caret moves by the bytes the text moved", "a\n xy", 4, 4, true, 1, 8,
         "a\n\t\txy", 5, 5},
        {"a caret on another line stays where its text is", "  a\nxy", 5, 5, false, 0, 0, "a\nxy",
         3, 3},
    };
    for (const IndentCase& c : cases) {
        ModelHarness h;
        // With tabs of 4 columns an indent of 8 becomes two tab bytes. In the tabs case one blank
        // is replaced by them, so the text moves by one byte and the caret goes from 4 to 5,
        // although the text moved seven columns.
        h.Send(sci::SCI_SETTABWIDTH, 4);
        h.Send(sci::SCI_SETUSETABS, c.useTabs ? 1 : 0);
        h.Load(c.doc);
        h.Send(sci::SCI_SETSEL, c.anchor, c.caret);
        h.Send(sci::SCI_SETLINEINDENTATION, c.line, c.indent);
        EXPECT_EQ(h.model.Text(), c.after) << c.name;
        EXPECT_EQ(h.model.Anchor(), c.anchorAfter) << c.name;
        EXPECT_EQ(h.model.Caret(), c.caretAfter) << c.name;
    }
}

TEST(LineIndentation, AnnouncesTheUsersDeletionAndInsertionOrNothingWhenUnchanged) {
    ModelHarness h;
    h.Send(sci::SCI_SETUSETABS, 0);
    h.Load("a\n  x", 5);
    h.Send(sci::SCI_SETLINEINDENTATION, 1, 2);
    EXPECT_TRUE(h.log.empty()) << "the same indentation again";
    EXPECT_EQ(h.Send(sci::SCI_CANUNDO), 0);

    h.Send(sci::SCI_SETLINEINDENTATION, 1, 4);
    std::vector<std::pair<int, std::int64_t>> seen; // type, length
    for (const Recorded& r : h.Only(sci::SCN_MODIFIED)) seen.emplace_back(r.type, r.length);
    // The old two blanks are removed whole and four new ones inserted, not just the two that are
    // lacking. Only the deletion carries the start-action flag, so both halves form one undo step.
    const std::vector<std::pair<int, std::int64_t>> expected = {
        {sci::SC_MOD_BEFOREDELETE | sci::SC_PERFORMED_USER, 2},
        {sci::SC_MOD_DELETETEXT | sci::SC_PERFORMED_USER | sci::SC_STARTACTION, 2},
        {sci::SC_MOD_INSERTCHECK, 4},
        {sci::SC_MOD_BEFOREINSERT | sci::SC_PERFORMED_USER, 4},
        {sci::SC_MOD_INSERTTEXT | sci::SC_PERFORMED_USER, 4},
    };
    EXPECT_EQ(seen, expected);
    // Indentation is not typing, so a host that reacts to typed characters does not see it.
    EXPECT_TRUE(h.Only(sci::SCN_CHARADDED).empty());
}

} // namespace
} // namespace kavrel::host::testing

// Undo steps as the control makes them: groups, coalescing, what starts a new step, and where the
// caret stands after undo and redo.
#include "model_fixture.h"

namespace kavrel::host::testing {
namespace {

// Runs small editing scripts against a fresh model and undoes them one step at a time, checking
// the text and caret after each undo. The number of listed states is therefore also the expected
// number of steps: a missing step shows as wrong text, and a surplus one as something still left
// to undo. Two further tests send messages directly, one to follow a group through undo and redo
// with exact offsets, the other to see that edits go unrecorded while collection is off.
struct UndoCase {
    const char* name;
    const char* doc;
    std::int64_t caret;
    // Gets the harness for messages and typing, and the model inside that same harness for direct
    // key actions.
    std::function<void(ModelHarness&, EditorModel&)> act;
    // Text and caret after each further undo, until nothing is left to undo.
    std::vector<std::pair<std::string, std::int64_t>> afterUndo;
};

// Offsets refer to the text at the time of the call, so inside a script they must allow for the
// edits made before it.
void SetTarget(ModelHarness& h, std::int64_t start, std::int64_t end) {
    h.Send(sci::SCI_SETTARGETSTART, start);
    h.Send(sci::SCI_SETTARGETEND, end);
}

TEST(UndoSteps, GroupingAndCoalescingLikeTheControl) {
    const UndoCase cases[] = {
        {"a typed run is one step",
         "x",
         1,
         [](ModelHarness& h, EditorModel&) { h.Type("abc"); },
         {{"x", 1}}},
        {"a begin/end pair is one step, nested pairs close at the outermost end",
         "abc",
         0,
         [](ModelHarness& h, EditorModel&) {
             h.Send(sci::SCI_BEGINUNDOACTION);
             h.SendText(sci::SCI_INSERTTEXT, 0, "1");
             h.Send(sci::SCI_BEGINUNDOACTION);
             // The first insertion made the text "1abc", so offset 4 is its end and the result is
             // "1abc2". The target 2 to 3 below is then the "b". One undo takes back all three
             // edits.
             h.SendText(sci::SCI_INSERTTEXT, 4, "2");
             h.Send(sci::SCI_ENDUNDOACTION);
             SetTarget(h, 2, 3);
             h.SendText(sci::SCI_REPLACETARGET, -1, "");
             h.Send(sci::SCI_ENDUNDOACTION);
         },
         {{"abc", 0}}},
        {"after a group the next typed character starts a step; the run before stays apart",
         "",
         0,
         [](ModelHarness& h, EditorModel& m) {
             h.Type("ab");
             h.Send(sci::SCI_BEGINUNDOACTION);
             // The typed "ab" becomes "Ab" inside the group, and "c" then makes "Abc". Three undos
             // follow: the "c", the group with the caret after the restored "a", and the typed
             // run.
             SetTarget(h, 0, 1);
             h.SendText(sci::SCI_REPLACETARGET, -1, "A");
             h.Send(sci::SCI_ENDUNDOACTION);
             m.TypeCharacter("c");
         },
         {{"Ab", 2}, {"ab", 1}, {"", 0}}},
        {"even an empty group breaks a typed run",
         "",
         0,
         [](ModelHarness& h, EditorModel&) {
             h.Type("a");
             h.Send(sci::SCI_BEGINUNDOACTION);
             h.Send(sci::SCI_ENDUNDOACTION);
             h.Type("b");
         },
         {{"a", 1}, {"", 0}}},
        {"a programmatic insertion right after typing joins the run",
         "",
         0,
         [](ModelHarness& h, EditorModel&) {
             h.Type("ab");
             // Offset 2 is exactly where the typed text ended, which is what lets the two
             // insertions join.
             h.SendText(sci::SCI_INSERTTEXT, 2, "cd");
         },
         {{"", 0}}},
        {"set-indentation and replace-target are steps of their own",
         "x\ny",
         3,
         [](ModelHarness& h, EditorModel&) {
             h.Type("1");
             // Puts four spaces at offset 2, which moves the caret from 4 to 8. The next typed
             // character therefore lands at the end, and its undo is expected at 8.
             h.Send(sci::SCI_SETLINEINDENTATION, 1, 4);
             SetTarget(h, 0, 1);
             h.SendText(sci::SCI_REPLACETARGET, -1, "X");
             h.Type("2");
         },
         {{"X\n    y1", 8}, {"x\n    y1", 1}, {"x\ny1", 2}, {"x\ny", 3}}},
        {"an unchanged indentation is no step at all",
         "x\n  y",
         5,
         [](ModelHarness& h, EditorModel&) {
             h.Type("1");
             // The line already has two spaces, so nothing changes and the "1" and "2" on either
             // side stay one run, removed by a single undo.
             h.Send(sci::SCI_SETLINEINDENTATION, 1, 2);
             h.Type("2");
         },
         {{"x\n  y", 5}}},
        {"a backspace run is one step; undo leaves the caret after the restored text",
         "abcd",
         4,
         [](ModelHarness&, EditorModel& m) {
             m.Backspace();
             m.Backspace();
             m.Backspace();
         },
         {{"abcd", 4}}},
        {"a delete run is one step",
         "abcd",
         0,
         [](ModelHarness&, EditorModel& m) {
             // Removes "a" and then "b" while the caret stays at 0. Undo puts both back and leaves
             // the caret behind them, at 2 and not at 0 where it was.
             m.Delete();
             m.Delete();
         },
         {{"abcd", 2}}},
        {"typing then backspace are two steps",
         "",
         0,
         [](ModelHarness& h, EditorModel& m) {
             h.Type("ab");
             m.Backspace();
         },
         {{"ab", 2}, {"", 0}}},
        {"a three-byte character deleted twice: no run",
         "€€",
         6,
         [](ModelHarness&, EditorModel& m) {
             // Each backspace removes three bytes, taking the caret from 6 to 3 to 0, and each
             // needs its own undo.
             m.Backspace();
             m.Backspace();
         },
         {{"€", 3}, {"€€", 6}}},
        {"typing elsewhere starts a step",
         "abc",
         0,
         [](ModelHarness& h, EditorModel& m) {
             h.Type("1");
             // The caret goes from 1 to 2, so the "2" no longer follows directly on the "1" and
             // cannot join its step.
             m.MoveRight();
             h.Type("2");
         },
         {{"1abc", 2}, {"abc", 0}}},
        {"paste is one step, replacing the selection",
         "abc",
         0,
         [](ModelHarness& h, EditorModel& m) {
             h.Send(sci::SCI_SETSEL, 1, 2);
             // The selected "b" is deleted and the clipboard text inserted, yet one undo reverts
             // both and leaves the caret after the restored "b".
             m.SetClipboard("x\ny");
             h.Send(sci::SCI_PASTE);
         },
         {{"abc", 2}}},
    };
    for (const UndoCase& c : cases) {
        ModelHarness h;
        h.Load(c.doc, c.caret);
        c.act(h, h.model);
        for (const auto& [text, caret] : c.afterUndo) {
            h.model.Undo();
            EXPECT_EQ(h.model.Text(), text) << c.name;
            EXPECT_EQ(h.model.Caret(), caret) << c.name << " / " << text;
        }
        // Catches scripts that recorded more steps than listed. It also relies on Load leaving
        // nothing to undo.
        EXPECT_EQ(h.Send(sci::SCI_CANUNDO), 0) << c.name;
    }
}

// A reformat-like group of edits over several lines comes back byte for byte, and redo puts the
// group back with the caret at its end.
TEST_F(ModelTest, UndoAndRedoOfAGroupRestoreTheTextExactly) {
    // Without tabs the indentation of 4 is written as four spaces, which the offsets below count
    // on.
    Send(sci::SCI_SETUSETABS, 0);
    Send(sci::SCI_SETTABWIDTH, 4);
    const std::string before = "If a=1\r\nx=2   \r\nEndIf\r\n";
    Load(before, 8);
    Send(sci::SCI_BEGINUNDOACTION);
    Send(sci::SCI_SETLINEINDENTATION, 1, 4);
    Send(sci::SCI_SETTARGETSTART, 4);
    Send(sci::SCI_SETTARGETEND, 5);
    SendText(sci::SCI_REPLACETARGET, -1, " = ");
    // The trailing spaces began at 11. The indentation moved them by 4 and the wider " = " by 2,
    // so they now take up 17 to 20.
    Send(sci::SCI_SETTARGETSTART, 17);
    Send(sci::SCI_SETTARGETEND, 20);
    SendText(sci::SCI_REPLACETARGET, -1, "");
    Send(sci::SCI_ENDUNDOACTION);
    const std::string after = model.Text();
    ASSERT_EQ(after, "If a = 1\r\n    x=2\r\nEndIf\r\n");
    model.Undo();
    EXPECT_EQ(model.Text(), before);
    EXPECT_EQ(model.Caret(), 8); // where the first change of the group was
    EXPECT_EQ(Send(sci::SCI_CANUNDO), 0);
    model.Redo();
    EXPECT_EQ(model.Text(), after);
    EXPECT_EQ(model.Caret(), 17); // where the last change of the group was
    model.Undo();
    // The undo before this makes the group available to redo again; otherwise the check below
    // would hold without the typing having any effect.
    Type("z");
    EXPECT_EQ(Send(sci::SCI_CANREDO), 0); // a new edit drops what could be redone
}

TEST_F(ModelTest, UndoCollectionOffRecordsNothing) {
    Load("abc");
    Send(sci::SCI_SETUNDOCOLLECTION, 0);
    SendText(sci::SCI_INSERTTEXT, 0, "x");
    EXPECT_EQ(Send(sci::SCI_CANUNDO), 0);
    std::vector<Recorded> mods = Only(sci::SCN_MODIFIED);
    ASSERT_EQ(mods.size(), 3u);
    // The edit is still notified while nothing is recorded. The flags are compared as a whole, so
    // an extra one would fail too.
    EXPECT_EQ(mods[2].type, sci::SC_MOD_INSERTTEXT | sci::SC_PERFORMED_USER);
}

} // namespace
} // namespace kavrel::host::testing

// The order and flags of the notifications that the library's dispatch depends on.
#include <cstdio>
#include <functional>

#include "model_fixture.h"

namespace kavrel::host::testing {
namespace {

// Writes a notification as one short line, with the type in hex so that its flags can be read off.
// For example 2011 is 2000 for the start of an undo step, 10 for a user action and 1 for inserted
// text; a2 is 80 for a multi-step undo, 20 for undo and 2 for deleted text.
std::string Render(const Recorded& r) {
    // The longest line, with eight hex digits and two 64-bit numbers with their signs, takes about
    // 55 characters, so nothing is cut off.
    char buffer[96];
    switch (r.code) {
        case sci::SCN_MODIFIED:
            // The casts match %lld, as std::int64_t is a plain long on some platforms.
            std::snprintf(buffer, sizeof buffer, "mod %x @%lld+%lld", r.type,
                          static_cast<long long>(r.position), static_cast<long long>(r.length));
            if (r.linesAdded != 0) {
                return std::string(buffer) + " lines=" + std::to_string(r.linesAdded);
            }
            return buffer;
        case sci::SCN_CHARADDED: return "char " + std::to_string(r.ch);
        case sci::SCN_UPDATEUI: return "ui";
        // Also renders the marker that the paste case puts into the log.
        default: return "code " + std::to_string(r.code);
    }
}

// Each case starts from doc with the caret given and the end-of-line mode set, runs act, and
// compares the whole log with expected. An extra, missing or swapped notification fails it.
struct SequenceCase {
    const char* name;
    const char* doc;
    std::int64_t caret;
    int eol;
    std::function<void(ModelHarness&, EditorModel&)> act;
    std::vector<std::string> expected;
};

TEST(NotificationSequence, UserActionsAnnounceEveryChangeInOrder) {
    const SequenceCase cases[] = {
        {"typed character: check, before, insert with start of a step, char, repaint",
         "x",
         1,
         sci::SC_EOL_LF,
         [](ModelHarness&, EditorModel& m) { m.TypeCharacter("a"); },
         {"mod 100000 @1+1", "mod 410 @1+1", "mod 2011 @1+1", "char 97", "ui"}},
        {"second typed character joins the step: no start-action",
         "",
         0,
         sci::SC_EOL_LF,
         [](ModelHarness&, EditorModel& m) {
             m.TypeCharacter("a");
             // This character continues the run of typing, so its insertion is reported as 11
             // where the first had 2011: the start-action flag is missing and one undo removes
             // both.
             m.TypeCharacter("b");
         },
         {"mod 100000 @0+1", "mod 410 @0+1", "mod 2011 @0+1", "char 97", "ui", "mod 100000 @1+1",
          "mod 410 @1+1", "mod 11 @1+1", "char 98", "ui"}},
        {"multi-byte character notifies its code point",
         "",
         0,
         sci::SC_EOL_LF,
         [](ModelHarness&, EditorModel& m) { m.TypeCharacter("é"); },
         {"mod 100000 @0+2", "mod 410 @0+2", "mod 2011 @0+2", "char 233", "ui"}},
        {"four-byte character",
         "",
         0,
         sci::SC_EOL_LF,
         [](ModelHarness&, EditorModel& m) { m.TypeCharacter("😀"); },
         {"mod 100000 @0+4", "mod 410 @0+4", "mod 2011 @0+4", "char 128512", "ui"}},
        {"typed tab is a character like any other",
         "",
         0,
         sci::SC_EOL_LF,
         [](ModelHarness&, EditorModel& m) { m.TypeCharacter("\t"); },
         {"mod 100000 @0+1", "mod 410 @0+1", "mod 2011 @0+1", "char 9", "ui"}},
        {"Enter with CRLF: one insertion, then a char per end-of-line byte",
         "ab",
         1,
         sci::SC_EOL_CRLF,
         [](ModelHarness&, EditorModel& m) { m.PressEnter(); },
         {"mod 100000 @1+2", "mod 410 @1+2", "mod 2011 @1+2 lines=1", "char 13", "char 10", "ui"}},
        {"Enter with CR",
         "ab",
         2,
         sci::SC_EOL_CR,
         [](ModelHarness&, EditorModel& m) { m.PressEnter(); },
         {"mod 100000 @2+1", "mod 410 @2+1", "mod 2011 @2+1 lines=1", "char 13", "ui"}},
        {"typing over a selection: the deletion starts the step, the insertion joins it",
         "abcd",
         0,
         sci::SC_EOL_LF,
         [](ModelHarness& t, EditorModel& m) {
             // The selection is made after the harness has loaded the text, so the log is emptied
             // again to leave only what the typing announces.
             t.Send(sci::SCI_SETSEL, 1, 3);
             t.log.clear();
             m.TypeCharacter("X");
         },
         {"mod 810 @1+2", "mod 2012 @1+2", "mod 100000 @1+1", "mod 410 @1+1", "mod 11 @1+1",
          "char 88", "ui"}},
        {"backspace over CRLF deletes both bytes, no char",
         "a\r\nb",
         3,
         sci::SC_EOL_CRLF,
         [](ModelHarness&, EditorModel& m) { m.Backspace(); },
         {"mod 810 @1+2", "mod 2012 @1+2 lines=-1", "ui"}},
        {"paste: one insertion with the lines it adds, no char, repaint only when flushed",
         "x",
         1,
         sci::SC_EOL_CRLF,
         [](ModelHarness& t, EditorModel& m) {
             // The clipboard text has 8 bytes with two bare newlines. Pasting converts them to the
             // CRLF mode of the document, which makes the insertion 10 bytes long.
             m.SetClipboard("p1\np2\np3");
             t.Send(sci::SCI_PASTE);
             // Without a marker in the log, a repaint sent from within the paste message would
             // look the same as one sent by the flush.
             Recorded marker;
             marker.code = 0xFFFF; // where the paste message returned
             t.log.push_back(marker);
             m.FlushUpdateUI();
         },
         {"mod 100000 @1+10", "mod 410 @1+10", "mod 2011 @1+10 lines=2", "code 65535", "ui"}},
        {"undo of a typed run: the inverse deletions, last step marked, no char",
         "",
         0,
         sci::SC_EOL_LF,
         [](ModelHarness& t, EditorModel& m) {
             m.TypeCharacter("a");
             m.TypeCharacter("b");
             t.log.clear();
             // Both characters are one step but two changes, undone in reverse order: first "b" at
             // 1, then "a" at 0. Only the second deletion has the flag 100, which tells a listener
             // that the step is complete.
             m.Undo();
         },
         {"mod 820 @1+1", "mod a2 @1+1", "mod 820 @0+1", "mod 1a2 @0+1", "ui"}},
        {"redo replays the insertions",
         "",
         0,
         sci::SC_EOL_LF,
         [](ModelHarness& t, EditorModel& m) {
             m.TypeCharacter("a");
             m.Undo();
             t.log.clear();
             m.Redo();
         },
         {"mod 440 @0+1", "mod 141 @0+1", "ui"}},
        {"programmatic edits carry the user flag too",
         "abc",
         0,
         sci::SC_EOL_LF,
         [](ModelHarness& t, EditorModel&) {
             t.Send(sci::SCI_SETTARGETSTART, 1);
             t.Send(sci::SCI_SETTARGETEND, 2);
             // The length of -1 means the text runs up to its NUL. No repaint is expected here,
             // because messages leave it pending and nothing flushes it.
             t.SendText(sci::SCI_REPLACETARGET, -1, "XY");
         },
         {"mod 810 @1+1", "mod 2012 @1+1", "mod 100000 @1+2", "mod 410 @1+2", "mod 11 @1+2"}},
        {"a caret move repaints once; no move, no repaint",
         "abc",
         0,
         sci::SC_EOL_LF,
         [](ModelHarness&, EditorModel& m) {
             // The caret goes from 0 to 1 and back to 0, giving two repaints; the second move home
             // finds it there already and stays silent.
             m.MoveRight();
             m.MoveHome();
             m.MoveHome();
         },
         {"ui", "ui"}},
    };
    for (const SequenceCase& c : cases) {
        ModelHarness h;
        // The mode has to be set before the action, since Enter and paste take their line ends
        // from it. Loading then clears the log of whatever the setup caused.
        h.Send(sci::SCI_SETEOLMODE, c.eol);
        h.Load(c.doc, c.caret);
        c.act(h, h.model);
        std::vector<std::string> actual;
        for (const Recorded& r : h.log) actual.push_back(Render(r));
        EXPECT_EQ(actual, c.expected) << c.name;
    }
}

// The library edits the document from inside the char-added notification: the nested edits are
// announced as they happen, and the repaint comes once, after everything.
TEST_F(ModelTest, NestedEditsInsideCharAddedAreAnnouncedAndRepaintComesLast) {
    Load("a ,", 3);
    onNotify = [this](sci::Notification32& n) {
        // The edits below raise SCN_MODIFIED through this same sink. Returning on everything but
        // the typed character keeps the handler from answering its own edits.
        if (n.nmhdr.code != sci::SCN_CHARADDED) return;
        Send(sci::SCI_BEGINUNDOACTION);
        // After the blank is typed the text is "a , ". The target from 1 to 3 covers the blank and
        // the comma, so it becomes "a, ", and the caret is set to its end at 3.
        Send(sci::SCI_SETTARGETSTART, 1);
        Send(sci::SCI_SETTARGETEND, 3);
        SendText(sci::SCI_REPLACETARGET, -1, ",");
        Send(sci::SCI_GOTOPOS, 3);
        Send(sci::SCI_ENDUNDOACTION);
    };
    model.TypeCharacter(" ");
    EXPECT_EQ(model.Text(), "a, ");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().code, sci::SCN_UPDATEUI);
    // The typing and the nested edits together are worth one repaint, sent once the outermost
    // action is done.
    EXPECT_EQ(Only(sci::SCN_UPDATEUI).size(), 1u);
    EXPECT_EQ(log.back().updated, sci::SC_UPDATE_CONTENT | sci::SC_UPDATE_SELECTION);
    // The reformat is its own undo step, the typed blank the one before it.
    model.Undo();
    // The undo group brings back the blank and the comma in one go and leaves the typed blank in
    // place.
    EXPECT_EQ(model.Text(), "a , ");
    model.Undo();
    EXPECT_EQ(model.Text(), "a ,");
}

// Each notification sees a consistent model: before an insertion the old text, with it the new
// text, its styles and the caret not yet past a typed character.
TEST_F(ModelTest, NotificationsSeeAConsistentModel) {
    Load("I", 1);
    struct Seen {
        int type;
        std::int64_t length;
        int styleAt0;
        std::int64_t caret;
    };
    std::vector<Seen> seen;
    onNotify = [&](sci::Notification32& n) {
        // Repaints are left out, so the indexes used below depend only on the change itself.
        if (n.nmhdr.code != sci::SCN_MODIFIED && n.nmhdr.code != sci::SCN_CHARADDED) return;
        // The handler asks the model through messages while the notification is still being
        // delivered, so these are the values a host would read at that moment. A type of -1 marks
        // the char-added entry.
        seen.push_back({n.nmhdr.code == sci::SCN_CHARADDED ? -1 : n.modificationType,
                        static_cast<std::int64_t>(Send(sci::SCI_GETTEXTLENGTH)),
                        static_cast<int>(Send(sci::SCI_GETSTYLEAT, 0)),
                        static_cast<std::int64_t>(Send(sci::SCI_GETCURRENTPOS))});
    };
    model.TypeCharacter("f");
    // The four are the insert check, the announcement before the insertion, the insertion itself
    // and char-added, in that order.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1].length, 1); // before the insertion
    EXPECT_EQ(seen[1].styleAt0, 0);
    EXPECT_EQ(seen[2].length, 2); // the insertion: "If" is already a keyword
    EXPECT_EQ(seen[2].styleAt0, 2);
    EXPECT_EQ(seen[2].caret, 1);
    EXPECT_EQ(seen[3].caret, 2); // char-added: the caret after the character
}

// As in the control, the document cannot change while a change is being announced: an edit asked
// for from inside SCN_MODIFIED is refused, and nothing breaks.
TEST_F(ModelTest, EditsFromInsideAModificationNotificationAreRefused) {
    Load("abc", 0);
    int attempts = 0;
    onNotify = [&](sci::Notification32& n) {
        // Every modification notification tries all three kinds of change: inserting, undoing and
        // indenting.
        if (n.nmhdr.code != sci::SCN_MODIFIED) return;
        ++attempts;
        SendText(sci::SCI_INSERTTEXT, 0, "!");
        Send(sci::SCI_UNDO);
        Send(sci::SCI_SETLINEINDENTATION, 0, 4);
    };
    SendText(sci::SCI_INSERTTEXT, 3, "d");
    EXPECT_EQ(model.Text(), "abcd");
    // One insertion sends three of them: the check, before and after. A higher count would mean
    // that a refused edit had been announced.
    EXPECT_EQ(attempts, 3);
    // The undo step of the insertion is still there, so the nested undo did not take it back.
    EXPECT_EQ(Send(sci::SCI_CANUNDO), 1);
}

TEST_F(ModelTest, UpdateUiTellsWhatChanged) {
    Load("l0\nl1\nl2\nl3\nl4\n", 0);
    model.SetViewLines(2);
    model.MoveDown();
    EXPECT_EQ(log.back().updated, sci::SC_UPDATE_SELECTION);
    model.MoveDown();
    EXPECT_EQ(log.back().updated, sci::SC_UPDATE_SELECTION | sci::SC_UPDATE_V_SCROLL);
    // Scrolling leaves the caret where it is, even out of view, so no selection change is
    // reported.
    model.ScrollTo(0);
    EXPECT_EQ(log.back().updated, sci::SC_UPDATE_V_SCROLL);
    // A message changes things but does not repaint by itself.
    log.clear();
    SendText(sci::SCI_INSERTTEXT, 0, "x");
    EXPECT_TRUE(Only(sci::SCN_UPDATEUI).empty());
    model.FlushUpdateUI();
    ASSERT_EQ(Only(sci::SCN_UPDATEUI).size(), 1u);
    // Only the content bit is compared: text inserted before the caret also pushes the caret on,
    // so other bits may be set with it.
    EXPECT_EQ(log.back().updated & sci::SC_UPDATE_CONTENT, sci::SC_UPDATE_CONTENT);
    // The first flush used up what was pending, so a second one without a change in between sends
    // nothing.
    model.FlushUpdateUI();
    EXPECT_EQ(Only(sci::SCN_UPDATEUI).size(), 1u);
}

TEST_F(ModelTest, NotificationsCarryTheChangedBytes) {
    Load("abc", 0);
    Send(sci::SCI_SETSEL, 0, 2);
    Send(sci::SCI_REPLACESEL, 0, 0); // null text: ignored
    SendText(sci::SCI_REPLACESEL, 0, "é\n");
    std::vector<Recorded> mods = Only(sci::SCN_MODIFIED);
    // Index 0 is before the deletion, 1 the deletion, 2 the insert check, 3 before the insertion
    // and 4 the insertion. The count also shows that the null text above changed nothing, not even
    // by deleting the selection.
    ASSERT_EQ(mods.size(), 5u);
    EXPECT_EQ(mods[1].text, "ab"); // the deletion
    EXPECT_EQ(mods[4].text, "é\n");
    EXPECT_EQ(mods[4].linesAdded, 1);
    EXPECT_EQ(model.Text(), "é\nc");
    // The accented letter is two bytes in UTF-8 and the newline one, so the caret behind the new
    // text is at 3.
    EXPECT_EQ(model.Caret(), 3);
}

} // namespace
} // namespace kavrel::host::testing

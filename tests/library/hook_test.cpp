/*
 * Drives the hook procedure with the window messages it would see in the editor's process and
 * checks what it binds, records, sends and posts. Notifications reach it through the parent
 * window, while paste and the format command go to the editor itself. The global hook state
 * carries the last binding and the last insertion from one message to the next, so many tests
 * first send a notification to bind the editor and then call StartLog to leave that traffic out.
 * Property lookups are counted too, since they are the cost of each notification.
 */
#include "hook/hook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>

#include "highlight/highlight.h"
#include "hook_fixture.h"

namespace kavrel::test {
namespace {

using substitute::Call;

// Checks all three windows, so a binding that was only partly made or partly cleared does not pass
// as empty.
bool BindingIsEmpty() {
    return hook.Binding.ParentWindow == nullptr && hook.Binding.EditorWindow == nullptr &&
           hook.Binding.ToolWindow == nullptr;
}

TEST_F(HookTest, OtherHookCodesArePassedOnUntouched) {
    sci::Notification32 n{};
    n.nmhdr.hwndFrom = editorWindow;
    n.nmhdr.code = sci::SCN_UPDATEUI;
    // A complete notification from a served editor: with hook code 0 (HC_ACTION) it would bind, so
    // the code alone is what keeps the library out.
    CWPRETSTRUCT message{0, reinterpret_cast<LPARAM>(&n), 0, WM_NOTIFY, parent};
    for (const int code : {-1, 1, 3}) {
        StartLog();
        // Called directly, not through a sent message, because the hook code can be chosen freely
        // this way.
        WndProc(code, 7, reinterpret_cast<LPARAM>(&message));
        // A single entry means that no property was looked up and no message sent before passing
        // on.
        ASSERT_EQ(substitute::Log().size(), 1u) << code;
        const auto& passed = substitute::Log()[0];
        EXPECT_EQ(passed.call, Call::CallNextHookEx);
        EXPECT_EQ(passed.value, code);
        EXPECT_EQ(passed.wParam, 7u);
        EXPECT_EQ(passed.lParam, reinterpret_cast<LPARAM>(&message));
    }
    EXPECT_TRUE(BindingIsEmpty());
}

TEST_F(HookTest, OnlyAMarkedEditorBinds) {
    HWND unmarked = AddEditor(editor, parent);
    HWND markedZero = AddEditor(editor, parent);
    // A property set to null reads the same as a missing one, so this window must be treated like
    // the unmarked one.
    SetPropA(markedZero, "KAVREL_Scintilla", nullptr);
    for (HWND from : {unmarked, markedZero}) {
        StartLog();
        Notify(from, parent, sci::SCN_UPDATEUI);
        EXPECT_TRUE(BindingIsEmpty());
        // The mark is checked first; when it fails, the parent's tool property is not looked up.
        ASSERT_EQ(Calls(Call::GetProp).size(), 1u) << "one lookup on the sender";
        EXPECT_EQ(Calls(Call::GetProp)[0].window, from);
        EXPECT_EQ(Calls(Call::GetProp)[0].name, "KAVREL_Scintilla");
    }

    StartLog();
    Notify(editorWindow, parent, 4242); // a code the library does nothing else with
    EXPECT_EQ(hook.Binding.EditorWindow, editorWindow);
    EXPECT_EQ(hook.Binding.ParentWindow, parent);
    EXPECT_EQ(hook.Binding.ToolWindow, tool);
    std::vector<std::string> lookups;
    for (const auto& call : Calls(Call::GetProp)) lookups.push_back(call.name);
    EXPECT_EQ(lookups, (std::vector<std::string>{"KAVREL_Scintilla", "KAVREL_Tool"}))
        << "no configuration refresh for a code outside update-UI and typing";
    // The new binding asks the editor how to call it directly, once.
    EXPECT_EQ(MessagesTo(editorWindow),
              (std::vector<UINT>{sci::SCI_GETDIRECTFUNCTION, sci::SCI_GETDIRECTPOINTER}));
    // The same editor again: the answers about direct calls are kept with the binding, so no
    // second question is sent.
    StartLog();
    Notify(editorWindow, parent, 4242);
    EXPECT_TRUE(MessagesTo(editorWindow).empty());
}

TEST_F(HookTest, TheLibrarysOwnEditsAreRecordedWithoutLookingUpPropertiesAgain) {
    // The highlight clears the indicator when the selection changed; the editor announces an
    // insertion meanwhile, standing in for the notifications of the library's own edits.
    editor.selectionEnd = 1;
    // The fake sends an insertion notification to this parent when it receives echoMessage, so the
    // notification arrives while the library is still inside its own call.
    editor.notifyParent = parent;
    editor.echoMessage = sci::SCI_INDICATORCLEARRANGE;
    editor.echoPosition = 1234;
    StartLog();
    Notify(editorWindow, parent, sci::SCN_UPDATEUI);
    EXPECT_EQ(hook.InsertPos, 1234);
    // Two for the mark and the tool, and two more for the configuration refresh that update-UI
    // brings. The nested insertion adds none.
    EXPECT_EQ(Calls(Call::GetProp).size(), 4u) << "the outer notification's lookups only";

    // The same notification outside any call of the library is looked up as always.
    StartLog();
    // A different position, so that the value left from the nested insertion cannot pass for this
    // one.
    editor.echoPosition = 99;
    editor.AnnounceInsertion();
    EXPECT_EQ(hook.InsertPos, 99);
    EXPECT_EQ(Calls(Call::GetProp).size(), 2u) << "the mark and the tool; no refresh";
}

// The bound editor reports much the library does nothing with (its styles set line by line as
// the IDE styles a paste, paints, styling requests): none of it looks a property up. What the
// library acts on still checks the editor's mark, which the tool takes away when it pauses, and
// another editor's notification of any kind still binds.
TEST_F(HookTest, WhatTheLibraryIgnoresFromTheBoundEditorLooksNothingUp) {
    // Binds the editor first: the shortcut holds for the bound editor alone, and an unbound one
    // would be looked up for every case below.
    Notify(editorWindow, parent, sci::SCN_UPDATEUI);
    struct Case {
        const char* name;
        UINT code;
        std::int32_t modificationType;
        bool looksUp;
    } const cases[] = {
        {"styles set", sci::SCN_MODIFIED, sci::SC_MOD_CHANGESTYLE | sci::SC_PERFORMED_USER, false},
        {"a deletion announced", sci::SCN_MODIFIED,
         sci::SC_MOD_BEFOREDELETE | sci::SC_PERFORMED_USER, false},
        {"a styling request", sci::SCN_STYLENEEDED, 0, false},
        {"the end of a paint", sci::SCN_PAINTED, 0, false},
        {"an insertion", sci::SCN_MODIFIED, sci::SC_MOD_INSERTTEXT | sci::SC_PERFORMED_USER, true},
        {"an undone insertion", sci::SCN_MODIFIED, sci::SC_MOD_DELETETEXT | sci::SC_PERFORMED_UNDO,
         true},
        {"a typed character", sci::SCN_CHARADDED, 0, true},
        {"update-UI", sci::SCN_UPDATEUI, 0, true},
    };
    // The binding is checked in each round as well, since skipping the lookups must not lose it.
    for (const Case& c : cases) {
        StartLog();
        Notify(editorWindow, parent, c.code, 0, c.modificationType);
        EXPECT_EQ(Calls(Call::GetProp).empty(), !c.looksUp) << c.name;
        EXPECT_EQ(hook.Binding.EditorWindow, editorWindow) << c.name;
        EXPECT_EQ(hook.Binding.ToolWindow, tool) << c.name;
    }

    // Paused: the mark is gone, and an insertion is no longer the library's business.
    RemovePropA(editorWindow, "KAVREL_Scintilla");
    // A marker value: if the insertion at 77 were still recorded, it would be overwritten.
    hook.InsertPos = 1;
    Insertion(editorWindow, parent, 77, 2);
    EXPECT_EQ(hook.InsertPos, 1);

    FakeEditor secondEditor;
    HWND second = AddEditor(secondEditor, parent);
    Serve(second, parent);
    // The end of a paint was ignored when it came from the bound editor; from another window the
    // same code has to go through the lookups.
    Notify(second, parent, sci::SCN_PAINTED);
    EXPECT_EQ(hook.Binding.EditorWindow, second) << "another editor binds by any notification";
}

TEST_F(HookTest, AnotherWindowsNotificationInsideACallIsLookedUp) {
    FakeEditor otherEditor;
    HWND unmarked = AddEditor(otherEditor, parent);
    editor.selectionEnd = 1;
    editor.notifyParent = parent;
    editor.echoMessage = sci::SCI_INDICATORCLEARRANGE;
    // The nested notification now names a sender other than the editor being called, so it cannot
    // be taken for an echo of the library's own edit.
    editor.echoFrom = unmarked;
    editor.echoPosition = 555;
    StartLog();
    Notify(editorWindow, parent, sci::SCN_UPDATEUI);
    EXPECT_EQ(hook.InsertPos, 0);
    EXPECT_EQ(hook.Binding.EditorWindow, editorWindow);
    const auto lookups = Calls(Call::GetProp);
    // The unmarked sender costs one lookup, not two, because its missing mark ends the check
    // before the tool is asked for.
    EXPECT_EQ(lookups.size(), 5u) << "the outer notification's four, and one for the other";
    EXPECT_TRUE(std::any_of(lookups.begin(), lookups.end(), [&](const auto& call) {
        return call.window == unmarked && call.name == "KAVREL_Scintilla";
    }));
}

// An insertion counts when it has both the insert flag and the user flag; each rejected case lacks
// one of them.
TEST_F(HookTest, OnlyUserInsertionsAreRecorded) {
    struct Case {
        const char* name;
        std::int32_t flags;
        bool recorded;
    } const cases[] = {
        {"typed or pasted", sci::SC_MOD_INSERTTEXT | sci::SC_PERFORMED_USER | sci::SC_STARTACTION,
         true},
        {"undone", sci::SC_MOD_INSERTTEXT | sci::SC_PERFORMED_UNDO, false},
        {"redone", sci::SC_MOD_INSERTTEXT | sci::SC_PERFORMED_REDO, false},
        {"deleted", sci::SC_MOD_DELETETEXT | sci::SC_PERFORMED_USER, false},
        {"about to insert", sci::SC_MOD_BEFOREINSERT | sci::SC_PERFORMED_USER, false},
    };
    // Moves on by one before each case, so a recorded position (11 for the first case) belongs to
    // that case and differs from the marker 1.
    std::int32_t position = 10;
    for (const auto& c : cases) {
        hook.InsertPos = 1;
        hook.InsertLines = 1;
        Insertion(editorWindow, parent, ++position, -3, c.flags);
        EXPECT_EQ(hook.InsertPos, c.recorded ? position : 1) << c.name;
        // The line count is stored with its sign, as the notification gave it.
        EXPECT_EQ(hook.InsertLines, c.recorded ? -3 : 1) << c.name;
    }
}

// The insertion notification leaves its line count in the hook state, and the paste message that
// follows decides by it: 0 and 1 do nothing, 2 and 3 reformat.
TEST_F(HookTest, APasteReformatsOnlyWhenItAddedSeveralLines) {
    editor.doc = "a\nb\nc\nd\n";
    for (const std::int32_t lines : {0, 1, 2, 3}) {
        Insertion(editorWindow, parent, 2, lines);
        // Started after the insertion, which binds the editor in the first round and would add its
        // questions to the log.
        StartLog();
        // The hook is of the kind that runs after the window procedure has returned, so the pasted
        // text is already in the document when the reformat starts.
        SendMessageA(editorWindow, sci::SCI_PASTE, 0, 0);
        const auto sent = MessagesTo(editorWindow);
        const std::size_t reformats = lines > 1 ? 1 : 0;
        EXPECT_EQ(Count(sent, sci::SCI_BEGINUNDOACTION), reformats) << lines << " lines";
        EXPECT_EQ(Count(sent, sci::SCI_ENDUNDOACTION), reformats) << lines << " lines";
        if (lines <= 1) {
            // Not even a query is sent after a short paste.
            EXPECT_EQ(sent, std::vector<UINT>{sci::SCI_PASTE}) << lines << " lines";
        }
    }
}

TEST_F(HookTest, APasteInAnEditorNotBoundLastDoesNothing) {
    FakeEditor otherEditor;
    HWND other = AddEditor(otherEditor, parent);
    Serve(other, parent);
    // Binds the first editor and records enough lines for a reformat, so the only thing that stops
    // it is that the paste went to the other window.
    Insertion(editorWindow, parent, 0, 4);
    StartLog();
    SendMessageA(other, sci::SCI_PASTE, 0, 0);
    EXPECT_EQ(MessagesTo(editorWindow), std::vector<UINT>{});
    EXPECT_EQ(MessagesTo(other), std::vector<UINT>{sci::SCI_PASTE});
}

// The tool's format command comes to the editor itself: a served editor is bound with the parent
// it notifies, reformatted in one undo step and answered by a posted message naming it; an
// unserved one, or a request with no window to answer, gets no answer.
TEST_F(HookTest, TheFormatCommandBindsItsEditorAndIsAnsweredByPost) {
    // Registering the same name gives the same message number throughout the session, which is how
    // the test and the library agree on it.
    const UINT request = RegisterWindowMessageA("KAVREL_FormatSource");
    editor.doc = "If a\nb\nEndIf\n";
    FakeEditor otherEditor;
    HWND unserved = AddEditor(otherEditor, parent);
    StartLog();
    SendMessageA(unserved, request, reinterpret_cast<WPARAM>(tool), 0);
    EXPECT_TRUE(Calls(Call::PostMessage).empty());
    EXPECT_TRUE(BindingIsEmpty());
    // The request itself reached the window, but the library asked it nothing.
    EXPECT_EQ(MessagesTo(unserved), std::vector<UINT>{request});

    StartLog();
    // No notification came before, so the binding checked next was made by the command itself.
    SendMessageA(editorWindow, request, reinterpret_cast<WPARAM>(tool), 0);
    EXPECT_EQ(hook.Binding.EditorWindow, editorWindow);
    EXPECT_EQ(hook.Binding.ParentWindow, parent);
    EXPECT_EQ(hook.Binding.ToolWindow, tool);
    const std::vector<UINT> sent = MessagesTo(editorWindow);
    EXPECT_EQ(Count(sent, sci::SCI_BEGINUNDOACTION), 1u);
    EXPECT_EQ(Count(sent, sci::SCI_ENDUNDOACTION), 1u);
    const auto posted = Calls(Call::PostMessage);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].window, tool);
    EXPECT_EQ(posted[0].message, request);
    // The answer names the editor, so the tool can tell which request it belongs to.
    EXPECT_EQ(posted[0].wParam, reinterpret_cast<WPARAM>(editorWindow));
    EXPECT_EQ(posted[0].lParam, 1);

    StartLog();
    // The request carries the window to answer in wParam; with 0 there is nowhere to post.
    SendMessageA(editorWindow, request, 0, 0);
    EXPECT_TRUE(Calls(Call::PostMessage).empty());
}

TEST_F(HookTest, BeforeAnyNotificationNeitherPasteNorDestroyFires) {
    // Enough lines for a reformat, so it is the empty binding that holds the paste back.
    hook.InsertLines = 5;
    StartLog();
    SendMessageA(editorWindow, sci::SCI_PASTE, 0, 0);
    DestroyWindow(parent);
    EXPECT_EQ(MessagesTo(editorWindow), std::vector<UINT>{sci::SCI_PASTE});
    EXPECT_TRUE(Calls(Call::PostMessage).empty());
}

TEST_F(HookTest, TheBindingFollowsTheEditorThatNotifiedLast) {
    FakeEditor secondEditor;
    // A parent of its own, so that destroying one parent leaves the other editor in place. Both
    // parents carry the same tool window.
    HWND secondParent = Create("Plain");
    HWND second = AddEditor(secondEditor, secondParent);
    Serve(second, secondParent);

    Notify(editorWindow, parent, sci::SCN_UPDATEUI);
    Notify(second, secondParent, sci::SCN_UPDATEUI);
    EXPECT_EQ(hook.Binding.EditorWindow, second);
    EXPECT_EQ(hook.Binding.ParentWindow, secondParent);

    StartLog();
    // This parent still has its tool property, yet only the bound parent's end is reported to the
    // tool.
    DestroyWindow(parent); // the other parent, and its editor with it
    EXPECT_TRUE(Calls(Call::PostMessage).empty());
    EXPECT_EQ(hook.Binding.EditorWindow, second);

    StartLog();
    DestroyWindow(secondParent);
    const auto posted = Calls(Call::PostMessage);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].window, tool);
    EXPECT_EQ(posted[0].message, WM_CLOSE);
    EXPECT_EQ(posted[0].wParam, 0u);
    EXPECT_EQ(posted[0].lParam, 0);
    // The handles stay as they were until another editor binds, so they may name windows that no
    // longer exist.
    EXPECT_EQ(hook.Binding.EditorWindow, second) << "the binding outlives the windows";
}

TEST_F(HookTest, DestroyPostsNothingWithoutALiveTool) {
    // No tool property on the parent.
    RemovePropA(parent, "KAVREL_Tool");
    // Binding succeeds without a tool; only the tool's handle stays null.
    Notify(editorWindow, parent, sci::SCN_UPDATEUI);
    EXPECT_EQ(hook.Binding.ToolWindow, nullptr);
    StartLog();
    DestroyWindow(parent);
    EXPECT_TRUE(Calls(Call::PostMessage).empty());

    // A tool window that is gone.
    HWND secondParent = Create("Plain");
    FakeEditor secondEditor;
    HWND second = AddEditor(secondEditor, secondParent);
    Serve(second, secondParent);
    Notify(second, secondParent, sci::SCN_UPDATEUI);
    // Destroyed after binding, so the tool's handle was valid when it was stored and has to be
    // checked again before posting.
    DestroyWindow(tool);
    StartLog();
    DestroyWindow(secondParent);
    EXPECT_TRUE(Calls(Call::PostMessage).empty());
}

// A hook above the library's records what the library's WndProc gave back; one below answers.
LRESULT lowerResult = 0;
LRESULT seenFromLibrary = 0;
int lowerCalls = 0;
// Does not pass the call on, so its result is what the rest of the chain returns.
LRESULT CALLBACK LowerHook(int, WPARAM, LPARAM) {
    ++lowerCalls;
    return lowerResult;
}
LRESULT CALLBACK UpperHook(int code, WPARAM wParam, LPARAM lParam) {
    // Stored once the hooks below have returned, so when messages are nested the outermost call
    // writes last and its value is the one the test sees.
    seenFromLibrary = CallNextHookEx(nullptr, code, wParam, lParam);
    return seenFromLibrary;
}

// Shared with the window procedure, which has no other way to learn which failure the test wants.
struct EditorFailure {
    int kind = 0; // 0 none, 1 out of memory, 2 some other exception
} failure;
LRESULT CALLBACK FailingEditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The highlight's first question to the editor, so the exception starts deep inside the
    // library's handling of the notification.
    if (message == sci::SCI_GETSELECTIONSTART) {
        if (failure.kind == 1) throw std::bad_alloc();
        // An int is not derived from std::exception, so only a handler for everything catches it.
        if (failure.kind == 2) throw 42;
    }
    return FakeEditorProc(window, message, wParam, lParam);
}

TEST_F(HookTest, NothingCrossesTheHookAndTheChainsResultComesBack) {
    // Drops the fixture's windows and hook, because this test needs a different editor class and
    // its own order of hooks.
    substitute::ResetAll();
    ASSERT_NE(RegisterWindowClass("FailingEditor", FailingEditorProc), 0);
    ASSERT_NE(RegisterWindowClass("Plain", PlainProc), 0);
    parent = Create("Plain");
    tool = Create("Plain");
    editorWindow = Create("FailingEditor", parent);
    // The failing procedure hands other messages to FakeEditorProc, which needs this entry to find
    // the fake for the window.
    fakeEditors[editorWindow] = &editor;
    editor.selectionStart = editor.selectionEnd = 3;
    Serve(editorWindow, parent);
    // The hook installed last is called first, so installing them from the lowest up puts the
    // library's between the other two.
    SetWindowsHookExA(WH_CALLWNDPROCRET, LowerHook, nullptr, GetCurrentThreadId());
    SetWindowsHookExA(WH_CALLWNDPROCRET, WndProc, nullptr, GetCurrentThreadId());
    SetWindowsHookExA(WH_CALLWNDPROCRET, UpperHook, nullptr, GetCurrentThreadId());

    for (const int kind : {0, 1, 2}) {
        failure.kind = kind;
        // Differs from the selection at 3, so every round looks like a changed selection and the
        // highlight has work to do.
        highlight.LastSelStart = highlight.LastSelEnd = 0;
        // A different result in each round (1000, 1001, 1002), so one left from an earlier round
        // cannot pass.
        lowerResult = 1000 + kind;
        lowerCalls = 0;
        seenFromLibrary = 0;
        Notify(editorWindow, parent, sci::SCN_UPDATEUI);
        EXPECT_EQ(seenFromLibrary, 1000 + kind) << "failure kind " << kind;
        // The notification itself, and the editor messages the highlight sent before failing.
        EXPECT_GE(lowerCalls, 1) << "failure kind " << kind;
    }
    // The variable is global and outlives the test.
    failure.kind = 0;
}

TEST_F(HookTest, UnloadSendsNothingAndKeepsTheStampsSoReloadDoesNotRestyle) {
    // The parent carries the current configuration stamp. Update-UI copies it to the editor once
    // the settings are applied, and equal stamps mean there is nothing to apply.
    SetStamp(parent, 7);
    Notify(editorWindow, parent, sci::SCN_UPDATEUI);
    ASSERT_EQ(StampOf(editorWindow), 7);

    StartLog();
    OnProcessDetach();
    // Detaching makes no window calls at all, so the stamp on the editor window is left in place.
    EXPECT_TRUE(substitute::Log().empty());
    OnProcessAttach();
    EXPECT_TRUE(BindingIsEmpty());
    Notify(editorWindow, parent, sci::SCN_UPDATEUI);
    // The binding is lost on reload but the stamps still agree at 7, so the caret width, one of
    // the styled settings, is not sent again.
    EXPECT_EQ(Count(MessagesTo(editorWindow), sci::SCI_SETCARETWIDTH), 0u);
    EXPECT_EQ(StampOf(editorWindow), 7);
}

} // namespace
} // namespace kavrel::test

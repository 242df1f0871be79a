// Windows that misbehave around the served editor: a parent that goes first, an editor that is
// gone but still named in notifications, senders that are not served editors at all and whose
// record is no longer than hwndFrom, records that are missing, and a marked window that is no
// editor. Nothing of them may be read beyond what the hook entry needs, and nothing sent to them.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

#include "control/editor_control.h"
#include "editor/scintilla.h"
#include "hook/hook.h"
#include "robustness_fixture.h"
#include "session/library_link.h"

namespace kavrel::test {
namespace {

using substitute::Call;
using substitute::LoggedCall;

constexpr UINT WmCommand = 0x0111;

// What the parent does while it is being destroyed, before its children are.
std::function<void()> whileParentDestroyed;

// The parent reads nothing of a notification, so that only the library can over-read a record.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY && whileParentDestroyed) whileParentDestroyed();
    return DefWindowProcA(window, message, wParam, lParam);
}

// A marked window that is no editor: it answers every message with one value, and stops the
// library's call by throwing once it has been asked too often.
LRESULT answerToEverything = 0;
int questionsAsked = 0;
constexpr int QuestionLimit = 1000;
struct TooManyQuestions {};
LRESULT CALLBACK ConstantProc(HWND, UINT message, WPARAM, LPARAM) {
    // The paste command is the test's own message, not one the library asks.
    if (message != sci::SCI_PASTE && ++questionsAsked > QuestionLimit) throw TooManyQuestions{};
    return answerToEverything;
}

bool SameBinding(const EditorBinding& a, const EditorBinding& b) {
    return a.ParentWindow == b.ParentWindow && a.EditorWindow == b.EditorWindow &&
           a.ToolWindow == b.ToolWindow;
}

class HostileWindowsTest : public RobustnessTest {
protected:
    void SetUp() override {
        RobustnessTest::SetUp();
        whileParentDestroyed = nullptr;
        WNDCLASSA parentClass{};
        parentClass.lpfnWndProc = ParentProc;
        parentClass.lpszClassName = "RobustnessParent";
        ASSERT_NE(RegisterClassA(&parentClass), 0);
        parent = CreateParent();
        tool = CreateParent();
        control = AddServedEditor(parent, 1);
        editor = control->Window();
        SetPropA(parent, "KAVREL_Tool", tool);
        hookHandle = SetWindowsHookExA(WH_CALLWNDPROCRET, host::LoadKavrel(), host::KavrelModule(),
                                       GetCurrentThreadId());
        ASSERT_NE(hookHandle, nullptr);
    }
    void TearDown() override {
        whileParentDestroyed = nullptr;
        UnhookWindowsHookEx(hookHandle);
        host::UnloadKavrel();
        RobustnessTest::TearDown(); // the windows go before the controls behind them
        control.reset();
    }

    static HWND CreateParent(HWND owner = nullptr) {
        return CreateWindowExA(0, "RobustnessParent", "", 0, 0, 0, 0, 0, owner, nullptr, nullptr,
                               nullptr);
    }
    static std::unique_ptr<host::EditorControl> AddServedEditor(HWND parentWindow, UINT_PTR id) {
        auto added = std::make_unique<host::EditorControl>(parentWindow, id);
        SetPropA(added->Window(), "KAVREL_Scintilla", reinterpret_cast<HANDLE>(1));
        return added;
    }
    // The user types into the editor, which binds it.
    void Bind() {
        control->TypeCharacter("a");
        ASSERT_EQ(hook.Binding.EditorWindow, editor);
    }

    // The calls in the log other than the notifications the editor sent its parent and the
    // hook chain going on: what the library did.
    static std::vector<LoggedCall> LibraryCalls(HWND notified) {
        std::vector<LoggedCall> calls;
        for (const LoggedCall& call : substitute::Log()) {
            if (call.call == Call::CallNextHookEx) continue;
            // WM_NOTIFY and WM_COMMAND: the control's notifications.
            if (call.call == Call::SendMessage && call.window == notified &&
                (call.message == WM_NOTIFY || call.message == WmCommand))
                continue;
            calls.push_back(call);
        }
        return calls;
    }
    // Nothing but lookups of the served mark on the sender.
    static void ExpectOnlyMarkLookups(const std::vector<LoggedCall>& calls, HWND sender) {
        for (const LoggedCall& call : calls) {
            EXPECT_EQ(call.call, Call::GetProp)
                << "call kind " << static_cast<int>(call.call) << " message " << call.message;
            EXPECT_EQ(call.window, sender);
            EXPECT_EQ(call.name, "KAVREL_Scintilla");
        }
    }

    std::unique_ptr<host::EditorControl> control;
    HWND parent = nullptr;
    HWND tool = nullptr;
    HWND editor = nullptr;
    HHOOK hookHandle = nullptr;
};

TEST_F(HostileWindowsTest, AParentDestroyedBeforeItsEditorClosesTheToolOnceAndNothingMore) {
    Bind();
    SetStamp(parent, 9);
    // The IDE empties its editor as it closes, and a last keystroke arrives: the editor notifies
    // a parent being destroyed.
    LRESULT caretWidth = 0;
    whileParentDestroyed = [this, &caretWidth] {
        SendMessageA(editor, sci::SCI_CLEARALL, 0, 0);
        control->TypeCharacter("b");
        caretWidth = SendMessageA(editor, sci::SCI_GETCARETWIDTH, 0, 0);
    };
    DestroyWindow(parent);
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(caretWidth, 3) << "styled while it still existed";
    const std::vector<MSG> posted = substitute::PostedMessages();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].hwnd, tool);
    EXPECT_EQ(posted[0].message, WM_CLOSE);
    EXPECT_EQ(posted[0].wParam, 0u);
    EXPECT_EQ(posted[0].lParam, 0);

    // The control outlives its window a moment and goes on notifying a parent that is gone.
    StartLog();
    control->TypeCharacter("b");
    control->TypeCharacter(",");
    control->PressEnter();
    EXPECT_TRUE(LibraryCalls(parent).empty());

    // The binding still names the dead windows; a new editor under a new parent takes over.
    HWND nextParent = CreateParent();
    SetPropA(nextParent, "KAVREL_Tool", tool);
    const std::unique_ptr<host::EditorControl> next = AddServedEditor(nextParent, 1);
    for (const char* typed : {"b", " ", ",", "c"}) next->TypeCharacter(typed);
    EXPECT_EQ(next->Text(), "b, c");
    EXPECT_EQ(hook.Binding.EditorWindow, next->Window());
    EXPECT_EQ(substitute::PostedMessages().size(), 1u);
    DestroyWindow(nextParent);
}

TEST_F(HostileWindowsTest, NotificationsNamingADestroyedEditorReachNothing) {
    Bind();
    const EditorBinding bound = hook.Binding;
    const std::int64_t insertPos = hook.InsertPos;
    const std::int64_t insertLines = hook.InsertLines;
    SetStamp(parent, 5); // were the dead editor taken for a served one, it would be styled
    DestroyWindow(editor);
    ASSERT_TRUE(IsWindow(parent));

    // The control behind the dead window still notifies the live parent, naming its old handle:
    // typing and Enter (messages to the window reach nothing now).
    StartLog();
    control->TypeCharacter(" ");
    control->TypeCharacter(",");
    control->PressEnter();
    for (const char* typed : {"x", " ", ",", "\n", "\n"}) control->TypeCharacter(typed);
    substitute::SetLogging(false);

    const std::vector<LoggedCall> calls = LibraryCalls(parent);
    EXPECT_FALSE(calls.empty());
    ExpectOnlyMarkLookups(calls, editor);
    EXPECT_TRUE(SameBinding(hook.Binding, bound));
    EXPECT_EQ(hook.InsertPos, insertPos);
    EXPECT_EQ(hook.InsertLines, insertLines);
}

TEST_F(HostileWindowsTest, ASenderThatIsNoServedEditorIsJudgedByHwndFromAlone) {
    Bind();
    const EditorBinding bound = hook.Binding;
    HWND unmarked = CreateParent(parent);
    HWND markedZero = CreateParent(parent);
    SetPropA(markedZero, "KAVREL_Scintilla", nullptr);
    const std::unique_ptr<host::EditorControl> goneControl = AddServedEditor(parent, 2);
    HWND gone = goneControl->Window();
    DestroyWindow(gone);
    struct Case {
        const char* name;
        HWND from;
    } const cases[] = {
        {"no window", nullptr},
        {"a handle no window ever had", reinterpret_cast<HWND>(std::uintptr_t{0xDEAD0})},
        {"the parent itself", parent},
        {"an unmarked child", unmarked},
        {"a window marked with 0", markedZero},
        {"a served editor since destroyed", gone},
        {"the tool's window", tool},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only hwndFrom is there: ASan reports any read of the record beyond it.
        const auto record = std::make_unique<HWND>(c.from);
        StartLog();
        SendMessageA(parent, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(record.get()));
        substitute::SetLogging(false);
        const std::vector<LoggedCall> calls = LibraryCalls(parent);
        EXPECT_EQ(calls.size(), 1u);
        ExpectOnlyMarkLookups(calls, c.from);
        EXPECT_TRUE(SameBinding(hook.Binding, bound));
    }
}

TEST_F(HostileWindowsTest, MissingRecordsArePassedOnAndNothingElse) {
    struct Case {
        const char* name;
        bool bound;
        UINT message;
        HWND hwnd;
        bool withRecord; // false: the hook gets lParam 0 in place of its record
    };
    const Case cases[] = {
        {"no hook record", false, 0, nullptr, false},
        {"no hook record, editor bound", true, 0, nullptr, false},
        {"WM_NOTIFY without a notification", false, WM_NOTIFY, parent, true},
        {"WM_NOTIFY without a notification, editor bound", true, WM_NOTIFY, parent, true},
        {"paste to no window before any binding", false, sci::SCI_PASTE, nullptr, true},
        {"destroy of no window before any binding", false, WM_DESTROY, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::UnloadKavrel();
        host::LoadKavrel();
        if (c.bound) Bind();
        const EditorBinding before = hook.Binding;
        hook.InsertLines = 5; // a paste that fired would reformat
        CWPRETSTRUCT record{0, 0, 0, c.message, c.hwnd};
        const LPARAM lParam = c.withRecord ? reinterpret_cast<LPARAM>(&record) : 0;
        StartLog();
        EXPECT_EQ(WndProc(HC_ACTION, 1, lParam), 0);
        substitute::SetLogging(false);
        ASSERT_EQ(substitute::Log().size(), 1u);
        EXPECT_EQ(substitute::Log()[0].call, Call::CallNextHookEx);
        EXPECT_EQ(substitute::Log()[0].lParam, lParam);
        EXPECT_TRUE(SameBinding(hook.Binding, before));
        EXPECT_TRUE(substitute::PostedMessages().empty());
    }
}

// The tool may mark a window that is no editor at all: whatever it answers, the library's work
// for each notification stays bounded.
class ImpostorEditorTest : public HostileWindowsTest {
protected:
    void SetUp() override {
        HostileWindowsTest::SetUp();
        WNDCLASSA constantClass{};
        constantClass.lpfnWndProc = ConstantProc;
        constantClass.lpszClassName = "RobustnessConstant";
        ASSERT_NE(RegisterClassA(&constantClass), 0);
        impostor = CreateWindowExA(0, "RobustnessConstant", "", 0, 0, 0, 0, 0, parent, nullptr,
                                   nullptr, nullptr);
        SetPropA(impostor, "KAVREL_Scintilla", reinterpret_cast<HANDLE>(1));
        SetStamp(parent, 1);
    }

    void Notify(UINT code, int ch, int modificationType = 0, int linesAdded = 0) {
        sci::Notification32 n{};
        n.nmhdr.hwndFrom = impostor;
        n.nmhdr.code = code;
        n.ch = ch;
        n.modificationType = modificationType;
        n.linesAdded = linesAdded;
        SendMessageA(parent, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
    }
    // Every trigger once, with the library freshly loaded: the highlight, each typed character
    // that reformats, an insertion of several lines and the paste after it.
    void EveryTriggerAnswering(LRESULT answer) {
        SCOPED_TRACE("every answer " + std::to_string(answer));
        answerToEverything = answer;
        host::UnloadKavrel();
        host::LoadKavrel();
        SetStamp(impostor, 0);
        questionsAsked = 0;
        Notify(sci::SCN_UPDATEUI, 0);
        for (const int ch : {'\n', ',', ' ', '(', 'x'}) Notify(sci::SCN_CHARADDED, ch);
        Notify(sci::SCN_MODIFIED, 0, sci::SC_MOD_INSERTTEXT | sci::SC_PERFORMED_USER, 5);
        SendMessageA(impostor, sci::SCI_PASTE, 0, 0);
        EXPECT_LE(questionsAsked, QuestionLimit);
        EXPECT_EQ(hook.Binding.EditorWindow, impostor);
    }

    HWND impostor = nullptr;
};

TEST_F(ImpostorEditorTest, WhateverItAnswersTheWorkIsBounded) {
    for (const LRESULT answer : {LRESULT{0}, LRESULT{-1}, LRESULT{1}, LRESULT{INT32_MAX},
                                 LRESULT{INT32_MIN}, LRESULT{INT64_MAX}, LRESULT{INT64_MIN + 2}})
        EveryTriggerAnswering(answer);
}

// A caret at INT64_MIN + 1 once overflowed the position before a typed blank, and a caret line of
// INT64_MIN the last line of the Enter range, which then ran over every 64-bit line.
TEST_F(ImpostorEditorTest, AnswersAtTheLowestPositionsBoundTheWorkToo) {
    for (const LRESULT answer : {LRESULT{INT64_MIN + 1}, LRESULT{INT64_MIN}})
        EveryTriggerAnswering(answer);
}

} // namespace
} // namespace kavrel::test

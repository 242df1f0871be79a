// Sent messages reach the window procedure and then the WH_CALLWNDPROCRET chain; posted ones only
// the queue.
#include <cstddef>
#include <cstring>

#include "substitute_fixture.h"

namespace platform_test {
namespace {

// What a hook does besides recording: pass the message on, stop the chain, or send first.
enum class HookAction { PassOn, Stop, SendNestedThenPassOn, UnhookOtherThenPassOn };

// What one hook does on each call. nestedTarget is read only for SendNestedThenPassOn and other
// only for UnhookOtherThenPassOn, so the defaults describe a hook that records and passes on.
struct HookSetup {
    HookAction action = HookAction::PassOn;
    HWND nestedTarget = nullptr;
    HHOOK other = nullptr;
};

// Indexed by TestHook's template argument. These are globals because a hook procedure gets no
// pointer to the test that installed it.
HookSetup hookSetup[2];
// Filled by hook 0 alone, one record per message it sees, nested ones included.
std::vector<CWPRETSTRUCT> seenByFirst;

// The record as raw bytes at the documented 64-bit offsets, not through the struct.
CWPRETSTRUCT ReadAtOffsets(LPARAM lParam) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(lParam);
    CWPRETSTRUCT record{};
    std::memcpy(&record.lResult, bytes + 0, 8);
    std::memcpy(&record.lParam, bytes + 8, 8);
    std::memcpy(&record.wParam, bytes + 16, 8);
    // The message takes bytes 24 to 27. Four bytes of padding follow, because the window handle is
    // eight bytes wide and aligned to 32.
    std::memcpy(&record.message, bytes + 24, 4);
    std::memcpy(&record.hwnd, bytes + 32, 8);
    return record;
}

// Each Index makes a separate function with its own entry in hookSetup, so two hooks with
// different behaviour can sit in one chain.
template <int Index> LRESULT CALLBACK TestHook(int code, WPARAM wParam, LPARAM lParam) {
    const CWPRETSTRUCT record = ReadAtOffsets(lParam);
    // Recorded before the action runs, so the events of a nested send come after this one and
    // before those of the older hook.
    events.push_back("hook" + std::to_string(Index) + " " + std::to_string(record.message));
    if (Index == 0) seenByFirst.push_back(record);
    const HookSetup& setup = hookSetup[Index];
    switch (setup.action) {
        case HookAction::Stop: return 0;
        case HookAction::SendNestedThenPassOn:
            // Limited to message 100. The nested 200 passes through this same hook, and sending
            // again for it would never end.
            if (record.message == 100) SendMessageA(setup.nestedTarget, 200, 0, 0);
            break;
        // The other hook is removed before the chain is passed on, so the CallNextHookEx below
        // must already skip it.
        case HookAction::UnhookOtherThenPassOn: UnhookWindowsHookEx(setup.other); break;
        case HookAction::PassOn: break;
    }
    // The first argument may be null, since Windows ignores it. The next hook follows from the
    // message being dispatched.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

class HookTest : public SubstituteTest {
protected:
    void SetUp() override {
        SubstituteTest::SetUp();
        // The hook settings and records are globals and would otherwise carry over from the test
        // before.
        hookSetup[0] = hookSetup[1] = {};
        seenByFirst.clear();
    }
    // Installed first, so called second.
    HHOOK InstallBoth() {
        // The older hook's handle is returned so that a test can remove it while the newer one is
        // running.
        HHOOK older =
            SetWindowsHookExA(WH_CALLWNDPROCRET, TestHook<1>, nullptr, GetCurrentThreadId());
        EXPECT_NE(SetWindowsHookExA(WH_CALLWNDPROCRET, TestHook<0>, nullptr, GetCurrentThreadId()),
                  nullptr);
        return older;
    }
};

// All checks happen at compile time, so the body does nothing at run time. The offsets hold for
// 64-bit builds, where the first three fields take eight bytes each.
TEST(CwpRetStructLayout, FieldsSitAtTheHookRecordOffsets) {
    static_assert(offsetof(CWPRETSTRUCT, lResult) == 0);
    static_assert(offsetof(CWPRETSTRUCT, lParam) == 8);
    static_assert(offsetof(CWPRETSTRUCT, wParam) == 16);
    static_assert(offsetof(CWPRETSTRUCT, message) == 24);
    static_assert(offsetof(CWPRETSTRUCT, hwnd) == 32);
}

TEST_F(HookTest, SentMessageRunsProcedureThenNewestHookThenOlderThroughCallNext) {
    InstallBoth();
    HWND window = Create();
    // The fixture's procedure answers with ten times the message number: 100 gives 1000 here, and
    // 300 gives 3000 in the forwarding test. Both hooks end up returning something else, which
    // must not reach the sender.
    EXPECT_EQ(SendMessageA(window, 100, 7, 9), 1000); // the procedure's result, not a hook's
    EXPECT_EQ(events, (std::vector<std::string>{"proc 100", "hook0 100", "hook1 100"}));
    ASSERT_EQ(seenByFirst.size(), 1u);
    EXPECT_EQ(seenByFirst[0].lResult, 1000);
    EXPECT_EQ(seenByFirst[0].lParam, 9);
    EXPECT_EQ(seenByFirst[0].wParam, 7u);
    EXPECT_EQ(seenByFirst[0].message, 100u);
    EXPECT_EQ(seenByFirst[0].hwnd, window);
}

TEST_F(HookTest, HookThatDoesNotCallNextEndsTheChain) {
    InstallBoth();
    hookSetup[0].action = HookAction::Stop;
    SendMessageA(Create(), 100, 0, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"proc 100", "hook0 100"}));
}

TEST_F(HookTest, NestedSendRunsItsOwnChainAndTheOuterChainResumes) {
    InstallBoth();
    HWND outer = Create();
    hookSetup[0].action = HookAction::SendNestedThenPassOn;
    hookSetup[0].nestedTarget = Create();
    SendMessageA(outer, 100, 0, 0);
    // Hook 0 sends 200 while it handles 100, so the whole chain for 200 runs in between. Only then
    // does hook 0 pass 100 on, which puts "hook1 100" last. The inner dispatch must therefore
    // leave the outer one's place in the chain intact.
    EXPECT_EQ(events, (std::vector<std::string>{"proc 100", "hook0 100", "proc 200", "hook0 200",
                                                "hook1 200", "hook1 100"}));
}

TEST_F(HookTest, SendFromInsideAProcedureReachesTheHooksBeforeTheOuterMessage) {
    // Static so that the procedure below, a lambda without captures, can reach it.
    static HWND inner;
    inner = Create();
    WNDCLASSA forwarding{};
    forwarding.lpfnWndProc = [](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        events.push_back("outer proc " + std::to_string(message));
        return SendMessageA(inner, 300, 0, 0);
    };
    forwarding.lpszClassName = "Forwarding";
    ASSERT_NE(RegisterClassA(&forwarding), 0);
    InstallBoth();
    // The outer procedure returns what the inner send gave it, so the result is 3000 although the
    // message sent was 100.
    EXPECT_EQ(SendMessageA(Create(nullptr, "Forwarding"), 100, 0, 0), 3000);
    // Hooks run after the procedure returns. The inner message is therefore finished, hooks and
    // all, before any hook sees the outer one.
    EXPECT_EQ(events, (std::vector<std::string>{"outer proc 100", "proc 300", "hook0 300",
                                                "hook1 300", "hook0 100", "hook1 100"}));
    // Hook 0's last record is the outer message, carrying the result the outer procedure passed
    // along.
    EXPECT_EQ(seenByFirst.back().lResult, 3000);
}

TEST_F(HookTest, RemovedHooksAreNoLongerCalled) {
    HHOOK older = InstallBoth();
    hookSetup[0].action = HookAction::UnhookOtherThenPassOn;
    hookSetup[0].other = older;
    HWND window = Create();
    SendMessageA(window, 100, 0, 0); // removed while the chain is running: skipped at once
    EXPECT_EQ(events, (std::vector<std::string>{"proc 100", "hook0 100"}));
    // The hook has already removed this handle, so a second removal reports failure. Hook 0 is the
    // one left in the count below.
    EXPECT_EQ(UnhookWindowsHookEx(older), FALSE);
    EXPECT_EQ(substitute::HookCount(), 1u);
}

TEST_F(HookTest, MessagesThatNeverReachAProcedureSkipTheHooks) {
    InstallBoth();
    HWND window = Create();
    // A handle that belongs to no window gives 0 and runs neither procedure nor hooks. The same
    // goes for null on the next line.
    EXPECT_EQ(SendMessageA(reinterpret_cast<HWND>(0x1234), 100, 0, 0), 0);
    EXPECT_EQ(SendMessageA(nullptr, 100, 0, 0), 0);
    EXPECT_EQ(PostMessageA(window, 100, 0, 0), TRUE);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(CallNextHookEx(nullptr, HC_ACTION, 0, 0), 0); // outside any dispatch
}

TEST_F(HookTest, OnlyCallWndProcRetHooksOnThisThreadAreAccepted) {
    EXPECT_EQ(SetWindowsHookExA(4, TestHook<0>, nullptr, GetCurrentThreadId()), nullptr);
    // Any id but the current thread's will do here. The hook type and procedure are valid, so the
    // thread alone causes the refusal.
    EXPECT_EQ(SetWindowsHookExA(WH_CALLWNDPROCRET, TestHook<0>, nullptr, GetCurrentThreadId() + 1),
              nullptr);
    EXPECT_EQ(SetWindowsHookExA(WH_CALLWNDPROCRET, nullptr, nullptr, GetCurrentThreadId()),
              nullptr);
    // Refused installations must leave nothing behind in the chain.
    EXPECT_EQ(substitute::HookCount(), 0u);
}

TEST_F(SubstituteTest, PostedMessagesQueueAndPeekFiltersAndDrains) {
    HWND first = Create();
    HWND second = Create();
    ASSERT_TRUE(PostMessageA(first, WM_CLOSE, 1, 2));
    ASSERT_TRUE(PostMessageA(second, WM_USER, 3, 4));
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 1, 5, 6)); // to the thread
    // A failed post adds nothing, which is why the queue still counts three messages further down.
    EXPECT_EQ(PostMessageA(reinterpret_cast<HWND>(0x99), WM_USER, 0, 0), FALSE);
    EXPECT_TRUE(delivered.empty()) << "posting never calls the procedure";

    // One filter and what it should find. A min and max of 0 together mean no limit on the message
    // number.
    struct Peek {
        HWND window;
        UINT min, max;
        bool found;
        UINT message;
    };
    // The value -1 as window asks PeekMessageA for messages posted to the thread itself, those
    // with a null window.
    const HWND threadOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
    const Peek peeks[] = {
        {nullptr, 0, 0, true, WM_CLOSE},                // anything: the oldest
        {second, 0, 0, true, WM_USER},                  // one window's
        {nullptr, WM_USER, WM_USER + 5, true, WM_USER}, // a range
        {threadOnly, 0, 0, true, WM_USER + 1},          // only thread messages
        {first, WM_USER, WM_USER, false, 0},
    };
    for (const Peek& peek : peeks) {
        // Every row looks at the same full queue because PM_NOREMOVE takes nothing out, so the
        // order of the rows does not matter.
        MSG message{};
        EXPECT_EQ(PeekMessageA(&message, peek.window, peek.min, peek.max, PM_NOREMOVE),
                  peek.found ? TRUE : FALSE);
        if (peek.found) {
            EXPECT_EQ(message.message, peek.message);
        }
    }
    ASSERT_EQ(substitute::PostedMessages().size(), 3u) << "PM_NOREMOVE keeps everything";

    std::vector<UINT> drained;
    // Each call removes the oldest message, and the loop ends when the empty queue makes
    // PeekMessageA return FALSE.
    for (MSG message{}; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);)
        drained.push_back(message.message);
    EXPECT_EQ(drained, (std::vector<UINT>{WM_CLOSE, WM_USER, WM_USER + 1}));
    EXPECT_TRUE(substitute::PostedMessages().empty());
}

} // namespace
} // namespace platform_test

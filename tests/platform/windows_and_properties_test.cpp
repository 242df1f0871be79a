// Window lifetime, classes, window data and properties.
#include <set>

#include "substitute_fixture.h"

namespace platform_test {
namespace {

// Records, at each WM_DESTROY, which of the watched windows still exist.
std::vector<HWND> watched;
// One entry per WM_DESTROY, in order of arrival: the window being destroyed, and one flag for each
// entry of watched, in the same order.
std::vector<std::pair<HWND, std::vector<bool>>> destroyLog;

LRESULT CALLBACK WatchingProc(HWND window, UINT message, WPARAM, LPARAM) {
    if (message == WM_DESTROY) {
        std::vector<bool> alive;
        // Asked while the message is being handled, because afterwards the windows are gone and
        // the answer would say nothing about the order.
        for (HWND other : watched) alive.push_back(IsWindow(other) == TRUE);
        destroyLog.emplace_back(window, alive);
    }
    return 0;
}

class WindowTest : public SubstituteTest {
protected:
    void SetUp() override {
        // The base goes first because its reset forgets registered classes; registering Watching
        // before it would be undone.
        SubstituteTest::SetUp();
        watched.clear();
        destroyLog.clear();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = WatchingProc;
        windowClass.lpszClassName = "Watching";
        ASSERT_NE(RegisterClassA(&windowClass), 0);
    }
};

TEST_F(WindowTest, DestroySendsWmDestroyToTheWindowThenItsChildrenWhileAllStillExist) {
    HWND parent = Create(nullptr, "Watching");
    HWND first = Create(parent, "Watching");
    HWND grandchild = Create(first, "Watching");
    HWND second = Create(parent, "Watching");
    HWND bystander = Create(nullptr, "Watching");
    // Has to be filled before the destroy, since the window procedure reads it on each WM_DESTROY.
    // The bystander is left out and must survive.
    watched = {parent, first, grandchild, second};
    const std::vector<bool> allAlive(4, true);

    ASSERT_TRUE(DestroyWindow(parent));
    ASSERT_EQ(destroyLog.size(), 4u);
    // Depth first, siblings in order of creation: the grandchild comes before second although it
    // is one level deeper.
    const HWND order[] = {parent, first, grandchild, second};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(destroyLog[i].first, order[i]) << i;
        EXPECT_EQ(destroyLog[i].second, allAlive) << i;
    }
    for (HWND gone : watched) EXPECT_FALSE(IsWindow(gone));
    EXPECT_TRUE(IsWindow(bystander));
    EXPECT_FALSE(DestroyWindow(parent));
    EXPECT_EQ(destroyLog.size(), 4u) << "a second destroy sends nothing";
    EXPECT_EQ(substitute::WindowCount(), 1u);
}

TEST_F(WindowTest, HooksSeeWmDestroyAndQueuedMessagesForDestroyedWindowsAreDropped) {
    // Static so that the captureless lambda can reach it, and cleared because it keeps its
    // contents if the test is repeated in one process.
    static std::vector<UINT> hooked;
    hooked.clear();
    SetWindowsHookExA(
        WH_CALLWNDPROCRET,
        [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
            hooked.push_back(reinterpret_cast<const CWPRETSTRUCT*>(lParam)->message);
            return CallNextHookEx(nullptr, code, wParam, lParam);
        },
        nullptr, GetCurrentThreadId());
    HWND doomed = Create(nullptr, "Watching");
    HWND survivor = Create(nullptr, "Watching");
    // Posted messages wait in the queue and don't pass through this kind of hook until they are
    // dispatched, so neither WM_USER may appear in hooked.
    PostMessageA(doomed, WM_USER, 0, 0);
    PostMessageA(survivor, WM_USER, 0, 0);
    DestroyWindow(doomed);
    // An exact match: it also shows that creating the two windows sent nothing.
    EXPECT_EQ(hooked, std::vector<UINT>{WM_DESTROY});
    auto queue = substitute::PostedMessages();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].hwnd, survivor);
}

TEST_F(WindowTest, HandlesAreNeverReusedEvenAcrossReset) {
    // Kept outside the rounds, so all fifteen handles must differ, even from those given out
    // before a reset.
    std::set<HWND> seen;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 5; ++i) {
            HWND window = Create();
            EXPECT_TRUE(seen.insert(window).second);
            DestroyWindow(window);
        }
        substitute::ResetAll();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.lpszClassName = "Recording";
        ASSERT_NE(RegisterClassA(&windowClass), 0) << "reset forgets classes";
    }
}

TEST_F(SubstituteTest, CreationFailsForUnknownClassOrParentAndClassesRegisterOnce) {
    WNDCLASSA again{};
    again.lpfnWndProc = RecordingProc;
    again.lpszClassName = "RECORDING"; // class names ignore case
    EXPECT_EQ(RegisterClassA(&again), 0);
    EXPECT_EQ(Create(nullptr, "NoSuchClass"), nullptr);
    // A parent that is neither null nor an existing window makes creation fail instead of giving a
    // top-level window.
    EXPECT_EQ(Create(reinterpret_cast<HWND>(0x55)), nullptr);

    HWND parent = Create();
    HWND child = Create(parent);
    // HWND_MESSAGE is a special value and not a window, yet it is accepted as parent; GetParent
    // then answers null, as for a top-level window.
    HWND messageOnly = Create(HWND_MESSAGE);
    EXPECT_EQ(GetParent(child), parent);
    EXPECT_EQ(GetParent(parent), nullptr);
    EXPECT_EQ(GetParent(messageOnly), nullptr);
    EXPECT_NE(messageOnly, nullptr);
    EXPECT_TRUE(delivered.empty()) << "creation sends nothing";
}

TEST_F(SubstituteTest, WindowDataAndSubclassing) {
    // For a child window the menu argument carries the control id, which is why 7 comes back under
    // GWLP_ID.
    HWND window = CreateWindowExA(0, "Recording", "", WS_CHILD, 0, 0, 0, 0, Create(),
                                  reinterpret_cast<HMENU>(7), nullptr, nullptr);
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_ID), 7);
    // Each set returns the value it replaces: 0 at first, then 42.
    EXPECT_EQ(SetWindowLongPtrA(window, GWLP_USERDATA, 42), 0);
    EXPECT_EQ(SetWindowLongPtrA(window, GWLP_USERDATA, 43), 42);
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), 43);

    WNDPROC replacement = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return -5; };
    const LONG_PTR previous =
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(replacement));
    // The replaced procedure is handed back, which is what a subclass needs in order to forward
    // messages to it.
    EXPECT_EQ(reinterpret_cast<WNDPROC>(previous), &RecordingProc);
    EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), -5);
    EXPECT_EQ(GetWindowLongPtrA(reinterpret_cast<HWND>(0x77), GWLP_USERDATA), 0);
}

TEST_F(SubstituteTest, DefWindowProcDestroysOnCloseAndAnswersZero) {
    HWND window = Create();
    // Called directly and not through SendMessageA, so RecordingProc doesn't see these messages;
    // what it does record at the end is the WM_DESTROY that closing caused.
    EXPECT_EQ(DefWindowProcA(window, WM_USER, 1, 2), 0);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(DefWindowProcA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(delivered.back().message, WM_DESTROY);
}

TEST_F(SubstituteTest, PropertiesByName) {
    HWND window = Create();
    HWND other = Create();
    // Properties hold plain integers in the form of handles, including negative ones.
    const auto value = [](std::intptr_t v) { return reinterpret_cast<HANDLE>(v); };
    EXPECT_EQ(GetPropA(window, "KAVREL_Tool"), nullptr);
    EXPECT_TRUE(SetPropA(window, "KAVREL_Tool", value(5)));
    EXPECT_EQ(GetPropA(window, "kavrel_tool"), value(5)) << "names ignore case";
    EXPECT_EQ(GetPropA(other, "KAVREL_Tool"), nullptr) << "per window";
    EXPECT_TRUE(SetPropA(window, "KAVREL_Tool", value(-9)));
    EXPECT_EQ(GetPropA(window, "KAVREL_Tool"), value(-9)) << "overwritten, signed values kept";
    // Storing null succeeds, but reading it back looks the same as a property that was never set.
    EXPECT_TRUE(SetPropA(window, "Zero", nullptr));
    EXPECT_EQ(GetPropA(window, "Zero"), nullptr);
    // Removal returns the stored value and, like lookup, ignores case; a second removal finds
    // nothing and gives null.
    EXPECT_EQ(RemovePropA(window, "KAVREL_TOOL"), value(-9));
    EXPECT_EQ(GetPropA(window, "KAVREL_Tool"), nullptr);
    EXPECT_EQ(RemovePropA(window, "KAVREL_Tool"), nullptr);

    HWND missing = reinterpret_cast<HWND>(0x31);
    EXPECT_FALSE(SetPropA(missing, "A", value(1)));
    EXPECT_EQ(GetPropA(missing, "A"), nullptr);

    SetPropA(other, "A", value(1));
    DestroyWindow(other);
    EXPECT_EQ(GetPropA(other, "A"), nullptr) << "gone with the window";
}

} // namespace
} // namespace platform_test

// The call log shows exactly which calls were made, in order, with their arguments.
#include "substitute_fixture.h"

namespace platform_test {
namespace {

using substitute::Call;
using substitute::LoggedCall;

// The log entry's fields that a case compares.
struct Expected {
    Call call;
    HWND window;
    UINT message;
    std::string name;
    std::intptr_t value;
};

// The sizes are compared first, and a mismatch returns from the helper, so the loop never indexes
// past the end of either list. Each failure prints the entry's index.
void ExpectLog(const std::vector<Expected>& expected) {
    const std::vector<LoggedCall>& log = substitute::Log();
    ASSERT_EQ(log.size(), expected.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].call, expected[i].call) << i;
        EXPECT_EQ(log[i].window, expected[i].window) << i;
        EXPECT_EQ(log[i].message, expected[i].message) << i;
        EXPECT_EQ(log[i].name, expected[i].name) << i;
        EXPECT_EQ(log[i].value, expected[i].value) << i;
    }
}

TEST_F(SubstituteTest, NothingIsLoggedUntilLoggingIsOn) {
    HWND window = Create();
    SendMessageA(window, WM_USER, 0, 0);
    GetPropA(window, "A");
    EXPECT_TRUE(substitute::Log().empty());
}

TEST_F(SubstituteTest, LogRecordsCallsInOrderWithTheirArguments) {
    // Static because the hook below is a lambda without captures, as a plain function pointer
    // requires. It can still name a static local.
    static HWND inner;
    HWND outer = Create();
    inner = Create();
    // Set before logging is on, so it adds no entry. The later GetPropA on the outer window finds
    // this 12.
    SetPropA(outer, "KAVREL_SharedConfig_Date", reinterpret_cast<HANDLE>(12));
    HANDLE created = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 31,
                                        "KAVREL_SharedConfig");
    SetWindowsHookExA(
        WH_CALLWNDPROCRET,
        [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
            const auto* record = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
            // Only WM_USER triggers the nested send. The nested message is WM_USER + 1, so the
            // hook does not answer it with yet another send.
            if (record->message == WM_USER) SendMessageA(inner, WM_USER + 1, 2, 3);
            return CallNextHookEx(nullptr, code, wParam, lParam);
        },
        nullptr, GetCurrentThreadId());

    substitute::SetLogging(true);
    SendMessageA(outer, WM_USER, 4, 5);
    GetPropA(outer, "KAVREL_SharedConfig_Date");
    // This property was never set on the inner window, so the entry's value is 0.
    GetPropA(inner, "KAVREL_Scintilla");
    SetPropA(inner, "KAVREL_SharedConfig_Date", reinterpret_cast<HANDLE>(12));
    IsWindow(inner);
    PostMessageA(outer, WM_CLOSE, 0, 0);
    HANDLE opened = OpenFileMappingA(FILE_MAP_READ, FALSE, "KAVREL_SharedConfig");
    void* view = MapViewOfFile(opened, FILE_MAP_READ, 0, 0, 0);
    UnmapViewOfFile(view);
    CloseHandle(opened);
    // A writable array, since CharLowerA changes the text in place. The log is expected to hold
    // "If", the text as it was before lowering.
    char text[] = "If";
    CharLowerA(text);

    // A send is logged before its hooks run, so the outer send stands ahead of the inner one. The
    // first CallNextHookEx belongs to the inner message and the second to the outer, which resumes
    // last. The value column depends on the call: the property for GetProp and SetProp, the result
    // for IsWindow, the access asked for the mapping calls, the hook code for CallNextHookEx.
    ExpectLog({
        {Call::SendMessage, outer, WM_USER, "", 0},
        {Call::SendMessage, inner, WM_USER + 1, "", 0}, // sent from inside the outer's hook
        {Call::CallNextHookEx, nullptr, 0, "", HC_ACTION},
        {Call::CallNextHookEx, nullptr, 0, "", HC_ACTION},
        {Call::GetProp, outer, 0, "KAVREL_SharedConfig_Date", 12},
        {Call::GetProp, inner, 0, "KAVREL_Scintilla", 0},
        {Call::SetProp, inner, 0, "KAVREL_SharedConfig_Date", 12},
        {Call::IsWindow, inner, 0, "", TRUE},
        {Call::PostMessage, outer, WM_CLOSE, "", 0},
        {Call::OpenFileMapping, nullptr, 0, "KAVREL_SharedConfig", FILE_MAP_READ},
        {Call::MapViewOfFile, nullptr, 0, "", FILE_MAP_READ},
        {Call::UnmapViewOfFile, nullptr, 0, "", 0},
        {Call::CloseHandle, nullptr, 0, "", 0},
        {Call::CharLower, nullptr, 0, "If", 0},
    });
    // The indexes follow the list above: 0 is the outer send, 9 to 12 are open, map, unmap and
    // close.
    const auto& log = substitute::Log();
    EXPECT_EQ(log[0].wParam, 4u);
    EXPECT_EQ(log[0].lParam, 5);
    EXPECT_EQ(log[9].handle, opened);
    EXPECT_EQ(log[10].handle, view);
    EXPECT_EQ(log[11].handle, view);
    EXPECT_EQ(log[12].handle, opened);
    EXPECT_NE(created, opened);

    substitute::ClearLog();
    EXPECT_TRUE(substitute::Log().empty());
    substitute::SetLogging(false);
    // Logging is off again, so this call must leave the cleared log empty.
    IsWindow(inner);
    EXPECT_TRUE(substitute::Log().empty());
}

} // namespace
} // namespace platform_test

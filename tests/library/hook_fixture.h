// The library hooked in as the companion tool sets it up: the editor marked as served, the tool's
// window on the parent, and WndProc installed on the thread.
#pragma once

#include "library_fixture.h"

namespace kavrel::test {

class HookTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        Serve(editorWindow, parent);
        ASSERT_NE(SetWindowsHookExA(WH_CALLWNDPROCRET, WndProc, nullptr, GetCurrentThreadId()),
                  nullptr);
    }

    void Serve(HWND editorToServe, HWND parentWindow) {
        SetPropA(editorToServe, "KAVREL_Scintilla", reinterpret_cast<HANDLE>(1));
        SetPropA(parentWindow, "KAVREL_Tool", tool);
    }

    // The editor notifies its parent, as Scintilla does.
    static void Notify(HWND from, HWND to, UINT code, std::int32_t position = 0,
                       std::int32_t modificationType = 0, std::int32_t linesAdded = 0,
                       std::int32_t ch = 0) {
        sci::Notification32 n{};
        n.nmhdr.hwndFrom = from;
        n.nmhdr.code = code;
        n.position = position;
        n.modificationType = modificationType;
        n.linesAdded = linesAdded;
        n.ch = ch;
        SendMessageA(to, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
    }
    static void Insertion(HWND from, HWND to, std::int32_t position, std::int32_t linesAdded,
                          std::int32_t flags = sci::SC_MOD_INSERTTEXT | sci::SC_PERFORMED_USER) {
        Notify(from, to, sci::SCN_MODIFIED, position, flags, linesAdded);
    }

    static void SetStamp(HWND window, std::int64_t stamp) {
        SetPropA(window, "KAVREL_SharedConfig_Date",
                 reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(stamp)));
    }
    static std::int64_t StampOf(HWND window) {
        return reinterpret_cast<std::intptr_t>(GetPropA(window, "KAVREL_SharedConfig_Date"));
    }

    static std::size_t Count(const std::vector<UINT>& messages, UINT message) {
        return static_cast<std::size_t>(std::count(messages.begin(), messages.end(), message));
    }
};

} // namespace kavrel::test

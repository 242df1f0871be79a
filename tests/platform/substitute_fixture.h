// A fresh substitute per test, and a window class whose procedure records what it receives.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32.h"

namespace platform_test {

struct Delivery {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;

    bool operator==(const Delivery&) const = default;
};

// Everything the recording procedure and the test hooks saw, in order.
inline std::vector<std::string> events;
inline std::vector<Delivery> delivered;

inline LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    delivered.push_back({window, message, wParam, lParam});
    events.push_back("proc " + std::to_string(message));
    // A result that differs per message, so tests can see whose result came back.
    return static_cast<LRESULT>(message) * 10;
}

class SubstituteTest : public ::testing::Test {
protected:
    void SetUp() override {
        substitute::ResetAll();
        events.clear();
        delivered.clear();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.lpszClassName = "Recording";
        ASSERT_NE(RegisterClassA(&windowClass), 0);
    }
    void TearDown() override { substitute::ResetAll(); }

    static HWND Create(HWND parent = nullptr, const char* className = "Recording") {
        return CreateWindowExA(0, className, "", 0, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
    }
};

} // namespace platform_test

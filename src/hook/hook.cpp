#include "hook/hook.h"

namespace kavrel {
HookState hook;
void ResetHookState() { hook = HookState{}; }
std::intptr_t OnEditorNotify(std::int64_t, const void*) { return 0; }
std::intptr_t OnPasteDone() { return 0; }
} // namespace kavrel

LRESULT CALLBACK WndProc(int code, WPARAM wParam, LPARAM lParam) {
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

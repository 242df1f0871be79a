// The hook sees every message sent on the host's thread; one that is not for the library must
// cost next to nothing.
#include <benchmark/benchmark.h>

#include "hook/hook.h"

namespace {

void BM_WndProcPassesAnOrdinaryMessage(benchmark::State& state) {
    kavrel::OnProcessAttach();
    // A binding in place, so that the paste and destroy tests really compare.
    kavrel::hook.Binding.EditorWindow = reinterpret_cast<HWND>(0x1000);
    kavrel::hook.Binding.ParentWindow = reinterpret_cast<HWND>(0x2000);
    CWPRETSTRUCT message{0, 0, 0, WM_USER + 1, reinterpret_cast<HWND>(0x3000)};
    for (auto _ : state) {
        benchmark::DoNotOptimize(message);
        benchmark::DoNotOptimize(WndProc(HC_ACTION, 1, reinterpret_cast<LPARAM>(&message)));
    }
    kavrel::OnProcessDetach();
}
BENCHMARK(BM_WndProcPassesAnOrdinaryMessage);

// What the platform's own CallNextHookEx costs, for comparison: the rest is the library's.
void BM_CallNextHookExAlone(benchmark::State& state) {
    CWPRETSTRUCT message{0, 0, 0, WM_USER + 1, reinterpret_cast<HWND>(0x3000)};
    for (auto _ : state) {
        benchmark::DoNotOptimize(message);
        benchmark::DoNotOptimize(
            CallNextHookEx(nullptr, HC_ACTION, 1, reinterpret_cast<LPARAM>(&message)));
    }
}
BENCHMARK(BM_CallNextHookExAlone);

} // namespace

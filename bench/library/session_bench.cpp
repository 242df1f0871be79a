// The library in the hosting session, on the editor model: what a served editor's notifications
// cost when there is nothing to do, and what a selection change costs in a large document.
#include <benchmark/benchmark.h>

#include <string>

#include "editor/scintilla.h"
#include "highlight/highlight.h"
#include "hook/hook.h"
#include "session/session.h"

namespace {

using kavrel::host::Session;
using kavrel::host::SessionSettings;

// 100,000 lines of 13 bytes (about 1.3 MB); every tenth line holds the word "total" once, and
// others hold words that contain it.
std::string LargeDocument() {
    std::string text;
    text.reserve(1'300'000);
    for (int line = 0; line < 100'000; ++line) {
        switch (line % 10) {
            case 0: text += "total = ab+1\n"; break;
            case 5: text += "subtotal = 1\n"; break;
            case 7: text += "totals = x+2\n"; break;
            default: text += "count = cd+2\n"; break;
        }
    }
    return text;
}

SessionSettings ServedWithColour() {
    SessionSettings settings;
    settings.colour = 0x00A5FF;
    return settings;
}

void BM_ServedNotificationWithNothingChanged(benchmark::State& state) {
    Session session(ServedWithColour(), LargeDocument());
    session.Model().Select(0, 5);
    sci::Notification32 update{};
    update.nmhdr.hwndFrom = session.EditorWindow();
    update.nmhdr.code = sci::SCN_UPDATEUI;
    CWPRETSTRUCT message{0, reinterpret_cast<LPARAM>(&update), 0, WM_NOTIFY,
                         session.ParentWindow()};
    WndProc(HC_ACTION, 1, reinterpret_cast<LPARAM>(&message)); // styled and highlighted once
    for (auto _ : state)
        benchmark::DoNotOptimize(WndProc(HC_ACTION, 1, reinterpret_cast<LPARAM>(&message)));
}
BENCHMARK(BM_ServedNotificationWithNothingChanged);

// The clear and the scan alone: the selection stands on "total", and the library is made to see
// it as new each time.
void BM_HighlightClearAndScan(benchmark::State& state) {
    Session session(ServedWithColour(), LargeDocument());
    session.Model().Select(0, 5);
    std::int64_t marked = 0;
    for (auto _ : state) {
        kavrel::highlight.LastSelStart = -1;
        kavrel::HighlightSelection();
    }
    for (const auto& run : session.Model().IndicatorRuns(8)) marked += run.value != 0;
    state.counters["marked"] = static_cast<double>(marked);
}
BENCHMARK(BM_HighlightClearAndScan)->Unit(benchmark::kMillisecond);

// The user's selection change as a whole: the model moves the selection and notifies, and the
// hook clears and marks again.
void BM_SelectionChangeInALargeDocument(benchmark::State& state) {
    Session session(ServedWithColour(), LargeDocument());
    const std::int64_t occurrences[2] = {0, 13 * 50'000};
    int next = 0;
    for (auto _ : state) {
        const std::int64_t start = occurrences[next];
        next ^= 1;
        session.Model().Select(start, start + 5);
    }
}
BENCHMARK(BM_SelectionChangeInALargeDocument)->Unit(benchmark::kMillisecond);

} // namespace

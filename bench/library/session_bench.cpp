// The library in the hosting session, on the real editor control: what a served editor's
// notifications cost when there is nothing to do, and what a selection change costs in a large
// document, next to the control's own search loop over the same document.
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
    session.Control().Select(0, 5);
    sci::Notification64 update{}; // the record of the current control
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
    session.Control().Select(0, 5);
    std::int64_t marked = 0;
    for (auto _ : state) {
        kavrel::highlight.LastSelStart = -1;
        kavrel::HighlightSelection();
    }
    for (const auto& run : session.Control().IndicatorRuns(8)) marked += run.value != 0;
    state.counters["marked"] = static_cast<double>(marked);
}
BENCHMARK(BM_HighlightClearAndScan)->Unit(benchmark::kMillisecond);

// The user's selection change as a whole: the control moves the selection and notifies, and the
// hook clears and marks again.
void BM_SelectionChangeInALargeDocument(benchmark::State& state) {
    Session session(ServedWithColour(), LargeDocument());
    const std::int64_t occurrences[2] = {0, 13 * 50'000};
    int next = 0;
    for (auto _ : state) {
        const std::int64_t start = occurrences[next];
        next ^= 1;
        session.Control().Select(start, start + 5);
    }
}
BENCHMARK(BM_SelectionChangeInALargeDocument)->Unit(benchmark::kMillisecond);

// What the highlight costs without the library: the control's own whole-word search restarted
// behind each hit, sent to the editor window as the library sends it; with `mark` also the clear
// and one indicator fill per hit, the rest of the highlight's work.
void ControlSearchLoop(benchmark::State& state, bool mark) {
    Session session(ServedWithColour(), LargeDocument());
    const HWND editor = session.EditorWindow();
    const auto length = static_cast<std::int32_t>(SendMessageA(editor, sci::SCI_GETLENGTH, 0, 0));
    std::int64_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        if (mark) {
            SendMessageA(editor, sci::SCI_SETINDICATORCURRENT, 8, 0);
            SendMessageA(editor, sci::SCI_INDICATORCLEARRANGE, 0, length);
        }
        sci::TextToFind find{};
        find.lpstrText = "total";
        for (std::int32_t pos = 0; pos < length;) {
            find.chrg.cpMin = pos;
            find.chrg.cpMax = length;
            if (SendMessageA(editor, sci::SCI_FINDTEXT, sci::SCFIND_WHOLEWORD,
                             reinterpret_cast<LPARAM>(&find)) < 0)
                break;
            ++hits;
            if (mark)
                SendMessageA(editor, sci::SCI_INDICATORFILLRANGE,
                             static_cast<WPARAM>(find.chrgText.cpMin),
                             find.chrgText.cpMax - find.chrgText.cpMin);
            if (find.chrgText.cpMax <= find.chrgText.cpMin) break;
            pos = find.chrgText.cpMax;
        }
    }
    state.counters["hits"] = static_cast<double>(hits);
}

void BM_ControlSearchLoop(benchmark::State& state) {
    ControlSearchLoop(state, false);
}
BENCHMARK(BM_ControlSearchLoop)->Unit(benchmark::kMillisecond);

void BM_ControlSearchAndMarkLoop(benchmark::State& state) {
    ControlSearchLoop(state, true);
}
BENCHMARK(BM_ControlSearchAndMarkLoop)->Unit(benchmark::kMillisecond);

} // namespace

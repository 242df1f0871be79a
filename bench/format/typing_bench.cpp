// What typing costs in a 100,000-line program: every keystroke goes through the real editor
// control, the hook entry and the engine, as in the IDE. Each iteration undoes its own edits
// outside the timing, so every one starts from the same document. The ...ByMessages benchmarks
// do the same with a control that gives no direct function, so that the library sends messages:
// timed in the same run, they show what the direct calls save. The ...WithoutShortcuts ones turn
// the engine's line shortcuts off (every answer asked of the control, every segment through the
// spacing rules), for what those save, in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "editor/scintilla.h"
#include "realistic_document.h"
#include "session/library_link.h"
#include "session/session.h"

namespace kavrel::bench {
namespace {

using host::Session;

constexpr std::int64_t documentLines = 100000;

// The engine's line shortcuts off for one benchmark.
class WithoutShortcuts {
public:
    WithoutShortcuts() { host::SetLineShortcuts(false); }
    ~WithoutShortcuts() { host::SetLineShortcuts(true); }
    WithoutShortcuts(const WithoutShortcuts&) = delete;
    WithoutShortcuts& operator=(const WithoutShortcuts&) = delete;
};

// Served: the library formats as in the IDE. Not served: the control and the IDE stand-in alone,
// the same keys, so that the library's share of a keystroke is what the two differ by.
std::unique_ptr<Session> OpenSession(const std::string& text, bool direct = true,
                                     bool served = true) {
    host::SessionSettings settings;
    settings.tabWidth = 2;
    settings.directFunction = direct;
    settings.served = served;
    return std::make_unique<Session>(settings, text);
}

std::int64_t Ask(Session& session, UINT message, std::int64_t wParam) {
    return session.Control().Send(message, static_cast<WPARAM>(wParam), 0);
}

void PutCaret(Session& session, std::int64_t pos) {
    session.Control().PlaceCaret(pos);
}

std::int64_t LineEndOf(Session& session, std::int64_t line) {
    return Ask(session, sci::SCI_GETLINEENDPOSITION, line);
}

// Undoes until the document has its old length again: the reformat first, the keystroke last.
void UndoBackTo(Session& session, std::int64_t length) {
    for (int step = 0; step < 8 && session.Control().Length() != length; ++step)
        session.Control().Undo();
}

// A line in the middle of the program whose text is `  Protected result.i = *item\count + amount`.
constexpr std::int64_t middleLine = documentLines / 2 + 2;

void TypeWithoutTrigger(benchmark::State& state) {
    auto session = OpenSession(RealisticLines(documentLines));
    PutCaret(*session, LineEndOf(*session, middleLine));
    for (auto _ : state) {
        session->Control().TypeCharacter("x");
        session->Control().Backspace();
    }
    state.SetLabel("one character typed and deleted");
}
BENCHMARK(TypeWithoutTrigger);

void CommaInLine(benchmark::State& state) {
    auto session = OpenSession(RealisticLines(documentLines));
    const std::int64_t length = session->Control().Length();
    const std::int64_t afterAmount = LineEndOf(*session, middleLine) - 1; // before the last "t"
    for (auto _ : state) {
        PutCaret(*session, afterAmount);
        session->Control().TypeCharacter(",");
        state.PauseTiming();
        UndoBackTo(*session, length);
        state.ResumeTiming();
    }
}
BENCHMARK(CommaInLine);

// Enter on the last line of a 40-line view in the middle of a document of the given length.
void EnterAtViewBottomOf(benchmark::State& state, std::int64_t lines, std::int64_t viewTop = -1,
                         const std::string& text = std::string(), bool direct = true,
                         bool served = true) {
    auto session = OpenSession(text.empty() ? RealisticLines(lines) : text, direct, served);
    const std::int64_t length = session->Control().Length();
    if (viewTop < 0) viewTop = lines / 2;
    // One Enter before the timing: the first in a served editor finds its region markers by one
    // pass over the document (FirstEnterInLargeDocument times it), and would otherwise be spread
    // over however many iterations the run happens to make.
    session->Control().ScrollTo(viewTop);
    PutCaret(*session, LineEndOf(*session, viewTop + 39));
    session->Control().PressEnter();
    UndoBackTo(*session, length);
    for (auto _ : state) {
        state.PauseTiming();
        session->Control().ScrollTo(viewTop);
        PutCaret(*session, LineEndOf(*session, viewTop + 39));
        state.ResumeTiming();
        session->Control().PressEnter();
        state.PauseTiming();
        UndoBackTo(*session, length);
        state.ResumeTiming();
    }
    state.SetLabel("40-line view reformatted");
}

void EnterAtViewBottom(benchmark::State& state) {
    EnterAtViewBottomOf(state, documentLines);
}
BENCHMARK(EnterAtViewBottom)->Unit(benchmark::kMicrosecond);

// The same in documents of 1,000 to 1,000,000 lines: what a keystroke costs must not grow with
// the document.
void EnterAtViewBottomBySize(benchmark::State& state) {
    EnterAtViewBottomOf(state, state.range(0));
}
BENCHMARK(EnterAtViewBottomBySize)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void EnterAtViewBottomByMessages(benchmark::State& state) {
    EnterAtViewBottomOf(state, state.range(0), -1, std::string(), false);
}
BENCHMARK(EnterAtViewBottomByMessages)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void EnterAtViewBottomWithoutShortcuts(benchmark::State& state) {
    const WithoutShortcuts off;
    EnterAtViewBottomOf(state, state.range(0));
}
BENCHMARK(EnterAtViewBottomWithoutShortcuts)
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

void EnterAtViewBottomUnserved(benchmark::State& state) {
    EnterAtViewBottomOf(state, state.range(0), -1, std::string(), true, false);
}
BENCHMARK(EnterAtViewBottomUnserved)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The same at the end of a 1,000,000-line document, with no region marker (0) or with a region
// 500,000 lines up (1): the markers are found once, by the first Enter, and followed from the
// editor's change reports after that, so no keystroke reads the document up to the view.
void EnterAtViewBottomWithRegions(benchmark::State& state) {
    constexpr std::int64_t lines = 1000000;
    std::string text;
    if (state.range(0) == 0) {
        text = RealisticLines(lines);
    } else {
        // A region of as many lines as the code's repeating block, so that the view below shows
        // the same lines as without it and the two time the same keystroke.
        text = RealisticLines(lines / 2) + "; kavrel-format off: a table\n";
        for (std::int64_t i = 0; i < RealisticBlockLines() - 2; ++i) text += "  x  =  1\n";
        text += "; kavrel-format on\n" + RealisticLines(lines / 2 - RealisticBlockLines());
    }
    EnterAtViewBottomOf(state, lines, lines - 41, text);
}
BENCHMARK(EnterAtViewBottomWithRegions)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The first Enter in a freshly served 1,000,000-line editor, which finds its region markers by
// one pass over the whole document.
void FirstEnterInLargeDocument(benchmark::State& state) {
    constexpr std::int64_t lines = 1000000;
    const std::string text = RealisticLines(lines);
    for (auto _ : state) {
        state.PauseTiming();
        auto session = OpenSession(text);
        session->Control().ScrollTo(lines - 41);
        PutCaret(*session, LineEndOf(*session, lines - 2));
        state.ResumeTiming();
        session->Control().PressEnter();
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(FirstEnterInLargeDocument)->Iterations(3)->Unit(benchmark::kMillisecond);

void PasteLinesWith(benchmark::State& state, bool direct, bool served = true) {
    auto session = OpenSession(RealisticLines(documentLines), direct, served);
    const std::int64_t length = session->Control().Length();
    const std::string pasted = RealisticLines(state.range(0));
    const std::int64_t lineStart = Ask(*session, sci::SCI_POSITIONFROMLINE, documentLines / 2);
    // One paste before the timing, as for Enter: the first reformat finds the region markers.
    PutCaret(*session, lineStart);
    session->Paste(pasted);
    UndoBackTo(*session, length);
    for (auto _ : state) {
        state.PauseTiming();
        PutCaret(*session, lineStart);
        state.ResumeTiming();
        session->Paste(pasted);
        state.PauseTiming();
        UndoBackTo(*session, length);
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void PasteLines(benchmark::State& state) {
    PasteLinesWith(state, true);
}
BENCHMARK(PasteLines)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void PasteLinesByMessages(benchmark::State& state) {
    PasteLinesWith(state, false);
}
BENCHMARK(PasteLinesByMessages)->Arg(10000)->Unit(benchmark::kMillisecond);

void PasteLinesWithoutShortcuts(benchmark::State& state) {
    const WithoutShortcuts off;
    PasteLinesWith(state, true);
}
BENCHMARK(PasteLinesWithoutShortcuts)->Arg(10000)->Unit(benchmark::kMillisecond);

void PasteLinesUnserved(benchmark::State& state) {
    PasteLinesWith(state, true, false);
}
BENCHMARK(PasteLinesUnserved)->Arg(10000)->Unit(benchmark::kMillisecond);

// A generated line of about 1 MB: 50,000 commas and 50,000 «And»s.
std::string LongLine() {
    std::string line = "x = ";
    for (int i = 0; i < 50000; ++i) line += "alpha, beta And gam ";
    return line;
}

void CommaAtEndOfLongLineWith(benchmark::State& state, bool direct, bool served = true) {
    auto session = OpenSession(RealisticLines(documentLines) + LongLine(), direct, served);
    const std::int64_t length = session->Control().Length();
    for (auto _ : state) {
        state.PauseTiming();
        PutCaret(*session, length);
        state.ResumeTiming();
        session->Control().TypeCharacter(",");
        state.PauseTiming();
        UndoBackTo(*session, length);
        state.ResumeTiming();
    }
    state.SetLabel("1 MB line, 50,000 commas and Ands");
}

void CommaAtEndOfLongLine(benchmark::State& state) {
    CommaAtEndOfLongLineWith(state, true);
}
BENCHMARK(CommaAtEndOfLongLine)->Unit(benchmark::kMillisecond);

void CommaAtEndOfLongLineByMessages(benchmark::State& state) {
    CommaAtEndOfLongLineWith(state, false);
}
BENCHMARK(CommaAtEndOfLongLineByMessages)->Unit(benchmark::kMillisecond);

void CommaAtEndOfLongLineWithoutShortcuts(benchmark::State& state) {
    const WithoutShortcuts off;
    CommaAtEndOfLongLineWith(state, true);
}
BENCHMARK(CommaAtEndOfLongLineWithoutShortcuts)->Unit(benchmark::kMillisecond);

void CommaAtEndOfLongLineUnserved(benchmark::State& state) {
    CommaAtEndOfLongLineWith(state, true, false);
}
BENCHMARK(CommaAtEndOfLongLineUnserved)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kavrel::bench

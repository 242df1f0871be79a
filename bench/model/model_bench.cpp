// The editor model's cost per edit, per line lookup and per line search on a 10,000-line and a
// 100,000-line document: the two sizes should cost about the same.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "model/editor_model.h"

namespace {

using kavrel::host::EditorModel;

std::string Document(std::int64_t lines) {
    const char* const samples[] = {
        "If a = 1 ; check   ", "  x = Foo(a, b) + 2", "EndIf", "    Debug \"text\"  ", "",
        "Procedure Bar(*p)\t"};
    std::string text;
    for (std::int64_t i = 0; i < lines; ++i) {
        text += samples[i % std::size(samples)];
        text += '\n';
    }
    return text;
}

LRESULT Send(EditorModel& model, UINT message, std::int64_t w, std::int64_t l = 0) {
    return model.Message(message, static_cast<WPARAM>(w), static_cast<LPARAM>(l));
}

void Load(EditorModel& model, std::int64_t lines) {
    std::string text = Document(lines);
    model.Message(sci::SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    Send(model, sci::SCI_EMPTYUNDOBUFFER, 0);
}

std::vector<std::int64_t> RandomPositions(std::int64_t length, std::size_t count) {
    std::mt19937_64 random(42);
    std::uniform_int_distribution<std::int64_t> pick(0, length - 1);
    std::vector<std::int64_t> positions(count);
    for (std::int64_t& pos : positions) pos = pick(random);
    return positions;
}

// `inserted` in and out again at random places, as messages, with undo collection on (the
// history is emptied now and then so that it does not grow without end).
void InsertDeleteAtRandomPlaces(benchmark::State& state, const char* inserted) {
    EditorModel model;
    Load(model, state.range(0));
    std::vector<std::int64_t> positions = RandomPositions(model.Length(), 4096);
    const char nothing[] = "";
    std::size_t i = 0;
    for (auto _ : state) {
        std::int64_t pos = positions[i++ & 4095];
        model.Message(sci::SCI_INSERTTEXT, static_cast<WPARAM>(pos),
                      reinterpret_cast<LPARAM>(inserted));
        Send(model, sci::SCI_SETTARGETSTART, pos);
        Send(model, sci::SCI_SETTARGETEND, pos + 1);
        model.Message(sci::SCI_REPLACETARGET, static_cast<WPARAM>(-1),
                      reinterpret_cast<LPARAM>(nothing));
        if ((i & 1023) == 0) Send(model, sci::SCI_EMPTYUNDOBUFFER, 0);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// One character.
void BM_InsertDeleteAtRandomPlaces(benchmark::State& state) {
    InsertDeleteAtRandomPlaces(state, "x");
}
BENCHMARK(BM_InsertDeleteAtRandomPlaces)->Arg(10000)->Arg(100000);

// A line break: the line index gains and loses a line each time.
void BM_InsertDeleteLineBreakAtRandomPlaces(benchmark::State& state) {
    InsertDeleteAtRandomPlaces(state, "\n");
}
BENCHMARK(BM_InsertDeleteLineBreakAtRandomPlaces)->Arg(10000)->Arg(100000);

// Typing in one place, the editor's everyday load: a key press and a backspace.
void BM_TypeAndBackspaceAtTheCaret(benchmark::State& state) {
    EditorModel model;
    Load(model, state.range(0));
    Send(model, sci::SCI_GOTOPOS, model.Length() / 2);
    std::size_t i = 0;
    for (auto _ : state) {
        model.TypeCharacter("x");
        model.Backspace();
        if ((++i & 1023) == 0) Send(model, sci::SCI_EMPTYUNDOBUFFER, 0);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_TypeAndBackspaceAtTheCaret)->Arg(10000)->Arg(100000);

// A line lookup both ways after an edit somewhere else.
void BM_LineLookupAfterAnEdit(benchmark::State& state) {
    EditorModel model;
    Load(model, state.range(0));
    std::vector<std::int64_t> positions = RandomPositions(model.Length(), 4096);
    std::size_t i = 0;
    const char x[] = "x";
    model.Message(sci::SCI_INSERTTEXT, static_cast<WPARAM>(model.Length() / 3),
                  reinterpret_cast<LPARAM>(x));
    for (auto _ : state) {
        std::int64_t line = Send(model, sci::SCI_LINEFROMPOSITION, positions[i++ & 4095]);
        benchmark::DoNotOptimize(Send(model, sci::SCI_POSITIONFROMLINE, line));
        benchmark::DoNotOptimize(Send(model, sci::SCI_GETLINEENDPOSITION, line));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_LineLookupAfterAnEdit)->Arg(10000)->Arg(100000);

// The library's trailing-blank test: \s+$ over one whole line, for random lines, with the gap
// left in the middle of the document by an edit.
void BM_FindTrailingBlanksOverALine(benchmark::State& state) {
    EditorModel model;
    Load(model, state.range(0));
    const char x[] = "x";
    model.Message(sci::SCI_INSERTTEXT, static_cast<WPARAM>(model.Length() / 2),
                  reinterpret_cast<LPARAM>(x));
    std::int64_t lines = Send(model, sci::SCI_GETLINECOUNT, 0);
    std::vector<std::int64_t> picks = RandomPositions(lines, 4096);
    std::size_t i = 0;
    std::int64_t found = 0;
    for (auto _ : state) {
        std::int64_t line = picks[i++ & 4095];
        sci::TextToFind find{};
        find.chrg.cpMin = static_cast<std::int32_t>(Send(model, sci::SCI_POSITIONFROMLINE, line));
        find.chrg.cpMax = static_cast<std::int32_t>(Send(model, sci::SCI_GETLINEENDPOSITION, line));
        find.lpstrText = "\\s+$";
        found += model.Message(sci::SCI_FINDTEXT, sci::SCFIND_REGEXP | sci::SCFIND_POSIX,
                               reinterpret_cast<LPARAM>(&find)) >= 0;
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FindTrailingBlanksOverALine)->Arg(10000)->Arg(100000);

} // namespace

BENCHMARK_MAIN();

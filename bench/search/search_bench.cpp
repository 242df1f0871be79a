// How fast the searches the library leans on run: the highlighter's whole-word scan of a large
// document, and the single-line patterns of the line pass, several thousand of them per burst.
#include <benchmark/benchmark.h>

#include <string>

#include "editor/scintilla.h"
#include "search/search.h"
#include "string_text_view.h"

namespace kavrel::host::test {
namespace {

constexpr int kPosix = sci::SCFIND_REGEXP | sci::SCFIND_POSIX;

// About 1.3 MB of code in which "Counter" stands 10,000 times as a word, and as often inside
// longer words.
std::string LargeDocument() {
    std::string doc;
    for (int i = 0; doc.size() < 1'300'000; ++i) {
        if (i % 2 == 0 && i < 20000)
            doc += "    Counter + 1 : CounterMax = total ; counted\n";
        else
            doc += "  If value" + std::to_string(i) + " > 0 And flags & #PB_Mask ; test it\n";
    }
    return doc;
}

void BM_HighlighterScan(benchmark::State& state) {
    const StringTextView view(LargeDocument(), state.range(0) != 0);
    std::int64_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (std::int64_t pos = 0; pos < view.Length();) {
            const FoundText found =
                FindText(view, pos, view.Length(), "counter", sci::SCFIND_WHOLEWORD);
            if (found.start < 0) break;
            ++hits;
            pos = found.end;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_HighlighterScan)->Arg(1)->Arg(0)->ArgName("contiguous")->Unit(benchmark::kMillisecond);

struct LineSearch {
    const char* pattern;
    std::int64_t from;
};

const LineSearch kLineSearches[] = {
    {"[^\"';]*", 0},
    {"\\s+$", 0},
    {".\\s*", 10},
    {"^\\s*(\\w+)", 0},
    {"([,+|])\\s*$", 0},
    {"\\<(x?or)\\>\\s*$", 0},
    {"\\<(and)\\>\\s*$", 0},
    {"^\\s*;\\s*[-=*]+[ ]*$", 0},
    {"\"", 12},
};

void BM_LinePattern(benchmark::State& state) {
    const LineSearch& search = kLineSearches[state.range(0)];
    const StringTextView view("    If Foo(a, \"b;c\") = 1 And b Or c ; note   \n    Next\n");
    const std::int64_t lineEnd = view.LineEnd(0);
    state.SetLabel(search.pattern);
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindText(view, search.from, lineEnd, search.pattern, kPosix));
    }
}
BENCHMARK(BM_LinePattern)->DenseRange(0, std::size(kLineSearches) - 1);

} // namespace
} // namespace kavrel::host::test

BENCHMARK_MAIN();

// The spacing rules on one long segment: a run of blanks before a trailing comment, with and
// without punctuation in front of it, and a long word before a ".". Each case is measured at
// several lengths; the fitted complexity shows whether the cost grows with the length or faster.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "format/spacing.h"

namespace kavrel::bench {
namespace {

void Normalise(benchmark::State& state, const std::string& before, char fill,
               const std::string& after) {
    const auto length = static_cast<std::size_t>(state.range(0));
    const Text segment = before + std::string(length, fill) + after;
    for (auto _ : state) {
        Text out = NormalisedSegment(segment, true, false);
        benchmark::DoNotOptimize(out);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * segment.size()));
}

// «a» + blanks + «;»: the blanks before a comment keep their width.
void BlanksBeforeComment(benchmark::State& state) {
    Normalise(state, "a", ' ', ";");
}
// «Foo(a,» + blanks + «;»: every rule with a leading blank run has something to look at.
void PunctuationThenBlanksBeforeComment(benchmark::State& state) {
    Normalise(state, "Foo(a, b) : x And", ' ', ";");
}
// Tabs, which the rules count as blanks too, after a ")".
void TabsAfterParenthesis(benchmark::State& state) {
    Normalise(state, "Foo(a)", '\t', ";");
}
// A long word with a "." behind it and nothing after the ".".
void LongWordBeforeDot(benchmark::State& state) {
    Normalise(state, "x = ", 'a', ".");
}

constexpr std::int64_t shortest = 1 << 10;
constexpr std::int64_t longest = 64 << 10;

BENCHMARK(BlanksBeforeComment)->RangeMultiplier(4)->Range(shortest, longest)->Complexity();
BENCHMARK(PunctuationThenBlanksBeforeComment)
    ->RangeMultiplier(4)
    ->Range(shortest, longest)
    ->Complexity();
BENCHMARK(TabsAfterParenthesis)->RangeMultiplier(4)->Range(shortest, longest)->Complexity();
BENCHMARK(LongWordBeforeDot)->RangeMultiplier(4)->Range(shortest, longest)->Complexity();

} // namespace
} // namespace kavrel::bench

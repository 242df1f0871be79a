// The group rewrite runs on whole lines; its cost must grow with the line, not with its square.
#include <benchmark/benchmark.h>

#include "editor/patterns.h"

namespace {

void BM_ReplaceWithGroupsOnALongLine(benchmark::State& state) {
    kavrel::ResetPatternState();
    const kavrel::PatternHandle memberAccess =
        kavrel::CompilePattern("(\\w+)\\b\\s*\\.\\s*\\b(\\w+)\\b");
    kavrel::Text line;
    while (static_cast<std::int64_t>(line.size()) < state.range(0)) line += "a . b + ";
    for (auto _ : state)
        benchmark::DoNotOptimize(kavrel::ReplaceWithGroups(memberAccess, line, "\\1.\\2"));
    state.SetComplexityN(state.range(0));
    kavrel::ReleaseAllPatterns();
}
BENCHMARK(BM_ReplaceWithGroupsOnALongLine)
    ->RangeMultiplier(8)
    ->Range(1 << 10, 1 << 19)
    ->Complexity();

} // namespace

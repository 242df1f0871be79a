// kavrel-format next to clang-format on inputs of the same size, one thread each: PureBasic
// through the engine in process, C through a clang-format process reading the same number of
// bytes. Each size is one run, so the growth with the input can be read off the figures (and
// scripts/plot-formatter-speed.py draws them).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formatter/format_source.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using kavrel::formatter::FormatOutcome;
using kavrel::formatter::FormatSource;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The example programs repeated up to the size; each is a whole program, so the text stays
// balanced wherever a repeat starts.
std::string PureBasicOfSize(std::size_t bytes) {
    std::string corpus;
    for (const auto& entry : fs::directory_iterator(KAVREL_EXAMPLES_DIR))
        corpus += ReadFile(entry.path());
    std::string text;
    text.reserve(bytes + corpus.size());
    while (text.size() < bytes) text += corpus;
    return text;
}

// C with the usual amount of work for a formatter: blocks, expressions, calls, a comment.
std::string COfSize(std::size_t bytes) {
    std::string text;
    text.reserve(bytes + 512);
    for (int n = 0; text.size() < bytes; ++n) {
        const std::string id = std::to_string(n);
        text += "/* Sums the positive values, subtracts the others. */\n"
                "static int sum_values_" +
                id +
                "(const int *values,int count){\n"
                "  int total=0;\n"
                "  for(int i=0;i<count;++i){ if(values[i]>0) total+=values[i];\n"
                "    else   total -= values[i] ; }\n"
                "  return total+count*" +
                id +
                ";\n"
                "}\n\n";
    }
    return text;
}

std::size_t LineCount(const std::string& text) {
    std::size_t lines = 0;
    for (const char c : text) lines += c == '\n';
    return lines;
}

void SetRates(benchmark::State& state, const std::string& text) {
    const auto runs = static_cast<double>(state.iterations());
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(text.size()) * runs / 1e6,
                                                benchmark::Counter::kIsRate);
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(LineCount(text)) * runs,
                                                   benchmark::Counter::kIsRate);
    state.counters["bytes"] = static_cast<double>(text.size());
}

void KavrelFormat(benchmark::State& state) {
    const std::string text = PureBasicOfSize(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        FormatOutcome outcome = FormatSource(text, {});
        if (!outcome.ok) state.SkipWithError(outcome.error.c_str());
        benchmark::DoNotOptimize(outcome.text);
    }
    SetRates(state, text);
}

// clang-format reads the file and writes to /dev/null; its start-up is part of what a user waits
// for, and is small next to the larger sizes.
void ClangFormat(benchmark::State& state) {
    const char* program = std::getenv("CLANG_FORMAT");
    if (program == nullptr) program = "clang-format";
    const std::string text = COfSize(static_cast<std::size_t>(state.range(0)));
    const fs::path input =
        fs::temp_directory_path() / ("kavrel-bench-" + std::to_string(getpid()) + ".c");
    std::ofstream(input, std::ios::binary) << text;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string file = input.string();
    std::vector<char*> argv = {const_cast<char*>(program), const_cast<char*>("--style=LLVM"),
                               const_cast<char*>(file.c_str()), nullptr};
    for (auto _ : state) {
        pid_t child = 0;
        if (posix_spawnp(&child, program, &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("clang-format could not be started (set CLANG_FORMAT)");
            break;
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("clang-format failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    fs::remove(input);
    SetRates(state, text);
}

// 64 KB to 4 MB, in steps of four.
void Sizes(benchmark::internal::Benchmark* b) {
    for (std::int64_t size = 64 << 10; size <= 4 << 20; size *= 4) b->Arg(size);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
}
BENCHMARK(KavrelFormat)->Apply(Sizes);
BENCHMARK(ClangFormat)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();

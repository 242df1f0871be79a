// kavrel-format's throughput in lines per second: one large file through the engine, and many
// small files spread over worker processes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <csignal>
#include <cstdint>

#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "formatter/batch_run.h"
#include "formatter/format_source.h"
#include "formatter/worker_pool.h"

namespace {

namespace fs = std::filesystem;
using namespace kavrel::formatter;

// Binary mode keeps every byte, carriage returns included. A file that cannot be opened gives an
// empty string, not an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The example programs, one after the other, as lines; each is a whole program, so a repeat of
// them stays balanced.
const std::vector<std::string>& CorpusLines() {
    // Built on the first call and shared by every later one, so the examples are read from disk
    // once per process. If the lambda throws, nothing is stored and the next call tries again.
    static const std::vector<std::string> lines = [] {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(KAVREL_EXAMPLES_DIR))
            files.push_back(entry.path());
        // A directory iterator promises no order; sorting gives the same text on every run over
        // the same examples.
        std::sort(files.begin(), files.end());
        std::vector<std::string> all;
        for (const auto& file : files) {
            std::istringstream text(ReadFile(file));
            for (std::string line; std::getline(text, line);) all.push_back(line);
        }
        // CorpusText takes an index modulo the number of lines, so an empty list would divide by
        // zero there.
        if (all.empty()) throw std::runtime_error("no examples in " KAVREL_EXAMPLES_DIR);
        return all;
    }();
    return lines;
}

std::string CorpusText(std::size_t firstLine, std::size_t lineCount) {
    const auto& lines = CorpusLines();
    std::string text;
    for (std::size_t i = 0; i < lineCount; ++i) {
        text += lines[(firstLine + i) % lines.size()];
        text += '\n';
    }
    return text;
}

void FormatLargeFile(benchmark::State& state) {
    const auto lineCount = static_cast<std::size_t>(state.range(0));
    const std::string text = CorpusText(0, lineCount);
    for (auto _ : state) {
        FormatOutcome outcome = FormatSource(text, {});
        if (!outcome.ok) state.SkipWithError(outcome.error.c_str());
        benchmark::DoNotOptimize(outcome.text);
    }
    // A rate counter is divided by the measured time: 20 iterations of 100,000 lines in 4 seconds
    // show as 500,000 lines/s.
    state.counters["lines/s"] = benchmark::Counter(
        static_cast<double>(lineCount * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(FormatLargeFile)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

class ManyFiles {
public:
    ManyFiles(std::size_t files, std::size_t lines) : lines_(files * lines) {
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer; afterwards the
        // string holds the name of the folder it made.
        std::string pattern = (fs::temp_directory_path() / "kavrel-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        folder_ = pattern;
        for (std::size_t i = 0; i < files; ++i) {
            const fs::path path = folder_ / ("file" + std::to_string(i) + ".pb");
            // Each file starts 37 lines further into the corpus than the one before, so neighbours
            // differ in content. The temporary stream is closed at the end of this statement,
            // which puts the whole file on disk before anything reads it.
            std::ofstream(path, std::ios::binary) << CorpusText(i * 37, lines);
            paths_.push_back(path.string());
        }
    }
    ~ManyFiles() { fs::remove_all(folder_); }
    const std::vector<std::string>& Paths() const { return paths_; }
    std::size_t Lines() const { return lines_; }

private:
    fs::path folder_;
    std::vector<std::string> paths_;
    std::size_t lines_;
};

// --check reads and formats every file and writes nothing, so the run can repeat.
void FormatManyFiles(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the
    // iteration count; the files are written once and removed at normal exit. They hold 1,000 ×
    // 100 = 100,000 lines, as many as FormatLargeFile formats.
    static const ManyFiles files(1000, 100);
    RunOptions options;
    options.check = true;
    options.jobs = state.range(0) == 0 ? AvailableWorkers() : static_cast<unsigned>(state.range(0));
    std::istringstream in;
    std::ostringstream out, err;
    for (auto _ : state) {
        // Drops the previous run's output, which would otherwise pile up over the iterations.
        out.str({});
        const int code = RunBatch(files.Paths(), options, {in, out, err});
        if (code == kExitTrouble) state.SkipWithError(err.str().c_str());
    }
    state.SetLabel(std::to_string(options.jobs) + " workers");
    state.counters["lines/s"] = benchmark::Counter(
        static_cast<double>(files.Lines() * state.iterations()), benchmark::Counter::kIsRate);
}
// 0 stands for one worker per processor.
BENCHMARK(FormatManyFiles)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Busy processes beside the run, as other builds on a shared machine: each spins until it is
// stopped.
class Spinners {
public:
    explicit Spinners(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                // Has the kernel kill the child when the thread that forked it ends, so no spinner
                // outlives a benchmark that dies before the destructor runs.
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                std::uint64_t n = 0;
                while (true) benchmark::DoNotOptimize(++n);
            }
            // A failed fork returns -1, which must stay out of the list: kill(-1, SIGKILL) would
            // signal every process this user may signal.
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~Spinners() {
        // All are signalled before the first wait, so they stop together; waitpid then reaps them,
        // leaving no zombies. SIGKILL also ends a child without its exit handlers, so it never
        // removes the file folder it inherited through fork.
        for (const pid_t pid : pids_) kill(pid, SIGKILL);
        for (const pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }
    // A copy would signal the same process ids a second time, after they were reaped and perhaps
    // reused.
    Spinners(const Spinners&) = delete;
    Spinners& operator=(const Spinners&) = delete;

private:
    std::vector<pid_t> pids_;
};

// 1,500 files on N workers while other processes keep some processors busy; the speed-up is the
// time on one worker over the time on N, under the same load.
void FormatFilesUnderLoad(benchmark::State& state) {
    static const ManyFiles files(1500, 100);
    RunOptions options;
    options.check = true;
    options.jobs = static_cast<unsigned>(state.range(0));
    // Lives until the function returns, so the load covers every timed iteration and is gone
    // before the next worker count starts its own.
    const Spinners load(static_cast<std::size_t>(state.range(1)));
    std::istringstream in;
    std::ostringstream out, err;
    for (auto _ : state) {
        out.str({});
        const int code = RunBatch(files.Paths(), options, {in, out, err});
        if (code == kExitTrouble) state.SkipWithError(err.str().c_str());
    }
    state.SetLabel(std::to_string(options.jobs) + " workers, " + std::to_string(state.range(1)) +
                   " busy processes");
    state.counters["lines/s"] = benchmark::Counter(
        static_cast<double>(files.Lines() * state.iterations()), benchmark::Counter::kIsRate);
}
// Five runs, with 1, 4, 8, 12 and 15 workers, each beside 3 spinners. If one worker takes 12
// seconds and eight take 2, the speed-up is 6.
BENCHMARK(FormatFilesUnderLoad)
    ->ArgsProduct({{1, 4, 8, 12, 15}, {3}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();

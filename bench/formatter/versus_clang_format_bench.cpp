// kavrel-format next to clang-format and next to the floor of this machine, on inputs of the same
// size, one thread each, timed in one run so that a busy machine moves every side alike:
// - KavrelFormat: reads a PureBasic file, formats it through the engine in process with the
//   program's bound on the formatted size, writes it;
// - Floor: reads the same file, splits it into lines, collapses each run of blanks, writes it —
//   the least any formatter does;
// - ClangFormat: a clang-format-14 process (CLANG_FORMAT names another) on C++ of the same size,
//   writing to /dev/null; its start-up is part of what a user waits for.
// The PureBasic is whole files (the examples and the formatter's cases, valid UTF-8, each leaving
// the block depth where it found it), shuffled and repeated up to the size, cut at a line end; the
// C++ is this project's own sources, the same way. `--benchmark_repetitions=N` and
// `--benchmark_enable_random_interleaving=true` alternate the sides;
// `scripts/plot-formatter-speed.py` draws the JSON output.
//
// KavrelFormat's counters, from one untimed run before the timed ones: calls to the control per
// line (messages/line, direct/line and their sum calls/line), and the code segments per line
// (segments/line) and those left out of the spacing rules (skipped/line).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "control/editor_control.h"
#include "format/format_state.h"
#include "format/region_markers.h"
#include "formatter/batch_run.h"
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

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80                   ? 1
                                   : lead >= 0xC2 && lead < 0xE0 ? 2
                                   : lead >= 0xE0 && lead < 0xF0 ? 3
                                   : lead >= 0xF0 && lead < 0xF5 ? 4
                                                                 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// A file leaves the block depth (and every other state a reformat carries) where it found it when
// twice the file formats as the formatted file twice.
bool IsBalanced(const std::string& file) {
    const FormatOutcome once = FormatSource(file, {});
    const FormatOutcome twice = FormatSource(file + file, {});
    return once.ok && twice.ok && twice.text == once.text + once.text;
}

// A file that ends inside a region left alone («; kavrel-format off» with no «on» after it) would
// leave every file after it in the input alone too. Read as the library reads the markers.
bool EndsOutsideRegions(const std::string& file) {
    kavrel::LineRegions regions;
    for (std::size_t start = 0; start < file.size();) {
        std::size_t end = file.find_first_of("\r\n", start);
        if (end == std::string::npos) end = file.size();
        regions.LeftAlone(file.data() + start, end - start);
        start = end + (file.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return !regions.LeftAlone("x", 1);
}

// Whole PureBasic files: the examples and the formatter's cases, before and after, each valid
// UTF-8, balanced and ending outside any region, with a line end after its last line and no
// byte-order mark.
const std::vector<std::string>& PureBasicFiles() {
    static const std::vector<std::string> files = [] {
        std::vector<fs::path> paths;
        for (const char* folder : {KAVREL_EXAMPLES_DIR, KAVREL_FORMATTER_CASES_DIR})
            for (const auto& entry : fs::directory_iterator(folder)) {
                const std::string extension = entry.path().extension().string();
                if (extension == ".pb" || extension == ".pbi" || extension == ".pbf")
                    paths.push_back(entry.path());
            }
        std::sort(paths.begin(), paths.end());
        std::vector<std::string> kept;
        for (const fs::path& path : paths) {
            std::string text = ReadFile(path);
            if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
            if (text.empty()) continue;
            if (text.back() != '\n') text += '\n';
            if (IsValidUtf8(text) && EndsOutsideRegions(text) && IsBalanced(text))
                kept.push_back(std::move(text));
        }
        return kept;
    }();
    return files;
}

// This project's own C++ sources: real code, which clang-format finishes in time linear in it.
const std::vector<std::string>& CppFiles() {
    static const std::vector<std::string> files = [] {
        std::vector<fs::path> paths;
        for (const char* folder : {"src", "host"})
            for (const auto& entry :
                 fs::recursive_directory_iterator(fs::path(KAVREL_SOURCE_DIR) / folder)) {
                const std::string extension = entry.path().extension().string();
                if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h"))
                    paths.push_back(entry.path());
            }
        std::sort(paths.begin(), paths.end());
        std::vector<std::string> texts;
        for (const fs::path& path : paths) {
            std::string text = ReadFile(path);
            if (!text.empty() && text.back() != '\n') text += '\n';
            texts.push_back(std::move(text));
        }
        return texts;
    }();
    return files;
}

// The files in a new shuffled order each round until the size is reached, cut at the first line
// end from there.
std::string ShuffledToSize(const std::vector<std::string>& files, std::size_t bytes) {
    std::string text;
    if (files.empty()) return text;
    text.reserve(bytes + 64 * 1024);
    std::mt19937 random(20270101);
    std::vector<std::size_t> order(files.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    while (text.size() < bytes) {
        std::shuffle(order.begin(), order.end(), random);
        for (std::size_t i = 0; i < order.size() && text.size() < bytes; ++i)
            text += files[order[i]];
    }
    const std::size_t end = text.find('\n', bytes - 1);
    if (end != std::string::npos) text.resize(end + 1);
    return text;
}

std::size_t LineCount(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

void SetRates(benchmark::State& state, const std::string& text) {
    const auto runs = static_cast<double>(state.iterations());
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(text.size()) * runs / 1e6,
                                                benchmark::Counter::kIsRate);
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(LineCount(text)) * runs,
                                                   benchmark::Counter::kIsRate);
    state.counters["bytes"] = static_cast<double>(text.size());
}

// The input on disk for the benchmark's whole run, removed at its end.
class InputFile {
public:
    InputFile(const std::string& text, const char* extension)
        : path_(fs::temp_directory_path() /
                ("kavrel-bench-" + std::to_string(getpid()) + extension)) {
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~InputFile() { fs::remove(path_); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// As a program reads its input: the whole file, in one go.
std::string ReadWhole(const fs::path& path) {
    std::string text;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return text;
    char buffer[1 << 16];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        text.append(buffer, got);
    std::fclose(in);
    return text;
}

// Messages to any window in the Scintilla range, which only the control gets, that the thread's
// hooks see.
std::uint64_t controlMessages = 0;
LRESULT CALLBACK CountControlMessages(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        const UINT message = reinterpret_cast<const CWPRETSTRUCT*>(lParam)->message;
        if (message >= 2000 && message < 5000) ++controlMessages;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// What one format of the text costs in calls to the control and segments, per line.
void SetCallCounters(benchmark::State& state, const std::string& text) {
    const auto lines = static_cast<double>(std::max<std::size_t>(LineCount(text), 1));
    controlMessages = 0;
    const std::uint64_t directBefore = kavrel::host::EditorControl::DirectCallsInProcess();
    const std::uint64_t metBefore = kavrel::formatCounts.SegmentsMet;
    const std::uint64_t skippedBefore = kavrel::formatCounts.SegmentsSkipped;
    HHOOK counter =
        SetWindowsHookExA(WH_CALLWNDPROCRET, CountControlMessages, nullptr, GetCurrentThreadId());
    const FormatOutcome outcome = FormatSource(text, {});
    UnhookWindowsHookEx(counter);
    if (!outcome.ok) state.SkipWithError(outcome.error.c_str());
    const auto direct =
        static_cast<double>(kavrel::host::EditorControl::DirectCallsInProcess() - directBefore);
    const auto messages = static_cast<double>(controlMessages);
    state.counters["messages/line"] = messages / lines;
    state.counters["direct/line"] = direct / lines;
    state.counters["calls/line"] = (messages + direct) / lines;
    state.counters["segments/line"] =
        static_cast<double>(kavrel::formatCounts.SegmentsMet - metBefore) / lines;
    state.counters["skipped/line"] =
        static_cast<double>(kavrel::formatCounts.SegmentsSkipped - skippedBefore) / lines;
}

void KavrelFormat(benchmark::State& state) {
    const std::string text =
        ShuffledToSize(PureBasicFiles(), static_cast<std::size_t>(state.range(0)));
    const InputFile input(text, ".pb");
    SetCallCounters(state, text);
    // As the program formats a file: its formatted size bounded before it is made.
    kavrel::formatter::FormatOptions options;
    options.largestOutput = kavrel::formatter::LargestOutput(kavrel::formatter::kDefaultSizeLimit);
    FILE* out = std::fopen("/dev/null", "wb");
    for (auto _ : state) {
        const std::string bytes = ReadWhole(input.Path());
        FormatOutcome outcome = FormatSource(bytes, options);
        if (!outcome.ok) state.SkipWithError(outcome.error.c_str());
        std::fwrite(outcome.text.data(), 1, outcome.text.size(), out);
        std::fflush(out);
    }
    std::fclose(out);
    SetRates(state, text);
}

// The least a formatter does: every line read, its runs of blanks made one, written.
void Floor(benchmark::State& state) {
    const std::string text =
        ShuffledToSize(PureBasicFiles(), static_cast<std::size_t>(state.range(0)));
    const InputFile input(text, ".pb");
    FILE* out = std::fopen("/dev/null", "wb");
    for (auto _ : state) {
        const std::string bytes = ReadWhole(input.Path());
        std::string written;
        written.reserve(bytes.size());
        std::size_t start = 0;
        while (start < bytes.size()) {
            std::size_t end = bytes.find('\n', start);
            if (end == std::string::npos) end = bytes.size();
            bool blank = false;
            for (std::size_t i = start; i < end; ++i) {
                const char c = bytes[i];
                const bool isBlank = c == ' ' || c == '\t';
                if (!isBlank)
                    written += c;
                else if (!blank)
                    written += ' ';
                blank = isBlank;
            }
            written += '\n';
            start = end + 1;
        }
        std::fwrite(written.data(), 1, written.size(), out);
        std::fflush(out);
        benchmark::DoNotOptimize(written.data());
    }
    std::fclose(out);
    SetRates(state, text);
}

void ClangFormat(benchmark::State& state) {
    const char* program = std::getenv("CLANG_FORMAT");
    if (program == nullptr) program = "clang-format-14";
    const std::string text = ShuffledToSize(CppFiles(), static_cast<std::size_t>(state.range(0)));
    const InputFile input(text, ".cpp");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string file = input.Path().string();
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
    SetRates(state, text);
}

// 64 KB to 4 MB in steps of four, then 10 MB.
void Sizes(benchmark::internal::Benchmark* b) {
    for (std::int64_t size = 64 << 10; size <= 4 << 20; size *= 4) b->Arg(size);
    b->Arg(10 << 20);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(KavrelFormat)->Apply(Sizes);
BENCHMARK(Floor)->Apply(Sizes);
BENCHMARK(ClangFormat)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();

// kavrel-format's command-line layer on files of its own making: the options, reading (files,
// standard input, missing paths, the size limit), the modes (printed, --check, --diff, -i), the
// worker pool, and standard output that fails part way. Each run is checked file by file against
// FormatSource and UnifiedDiff: the exit code, the output, the messages, and the folder
// afterwards (each file rewritten to its formatted text or byte for byte as it was, nothing else).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <unistd.h>

#include "cpu_time_bound.h"
#include "formatter/batch_run.h"
#include "formatter/command_line.h"
#include "formatter/engine_paste.h"
#include "formatter/format_source.h"
#include "formatter/unified_diff.h"
#include "grown_document.h"

namespace fs = std::filesystem;
using kavrel::formatter::EolChoice;
using kavrel::formatter::FormatOptions;

namespace {

// A run sets up an editor per file, and a busy machine's shared cores slow every thread: the
// fixed allowance is the formatter target's twice over.
constexpr kavrel::fuzzing::TimeBound kRunBound{0.5, 40e-6};

// Standard output that takes `room` bytes and then fails, as a full disk does.
class FailingOutput : public std::streambuf {
public:
    explicit FailingOutput(std::size_t room) : room_(room) {}
    const std::string& Text() const { return text_; }

protected:
    std::streamsize xsputn(const char* data, std::streamsize count) override {
        const auto taken = std::min<std::size_t>(static_cast<std::size_t>(count), room_);
        text_.append(data, taken);
        room_ -= taken;
        return static_cast<std::streamsize>(taken);
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        if (room_ == 0) return traits_type::eof();
        text_ += traits_type::to_char_type(c);
        --room_;
        return c;
    }

private:
    std::size_t room_;
    std::string text_;
};

[[noreturn]] void Fail(const std::string& what, const std::vector<std::string>& args,
                       const std::string& expected, const std::string& actual,
                       const std::string& err) {
    std::fprintf(stderr, "%s\nargs:", what.c_str());
    for (const auto& arg : args) std::fprintf(stderr, " '%s'", arg.c_str());
    std::fprintf(stderr,
                 "\n--- expected (%zu bytes)\n%s\n--- actual (%zu bytes)\n%s\n--- err\n%s\n",
                 expected.size(), expected.c_str(), actual.size(), actual.c_str(), err.c_str());
    std::abort();
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One folder per process, removed when the process ends normally (a finding keeps it).
const fs::path& BaseFolder() {
    static const fs::path& base = *[] {
        std::string pattern =
            (fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
            "kavrel-command-line-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        // Never destroyed, so that it is still there for the clean-up at exit.
        auto* folder = new fs::path(pattern);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(BaseFolder(), ignored);
        });
        return folder;
    }();
    return base;
}

std::string SomeContents(FuzzedDataProvider& data) {
    if (!data.ConsumeBool()) return data.ConsumeRandomLengthString(600);
    const std::string description = data.ConsumeRandomLengthString(120);
    FuzzedDataProvider grow(reinterpret_cast<const std::uint8_t*>(description.data()),
                            description.size());
    return kavrel::fuzzing::GrowDocument(grow, 1 << 13);
}

struct Planned {
    enum Kind { File, StandardInput, Missing } kind;
    std::string path;     // as named on the command line
    std::string contents; // what it holds
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // As kavrel-format runs: one engine for every text, emptied in between.
    kavrel::formatter::ReuseEngineBetweenTexts(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    enum Mode { Print, Check, Diff, CheckDiff, InPlace };
    const auto mode = static_cast<Mode>(data.ConsumeIntegralInRange<int>(0, 4));
    FormatOptions format;
    format.tabWidth = data.ConsumeIntegralInRange<int>(1, 9);
    format.useTabs = data.ConsumeBool();
    const int eol = data.ConsumeIntegralInRange<int>(0, 2);
    format.eol = eol == 1 ? EolChoice::Lf : eol == 2 ? EolChoice::CrLf : EolChoice::Keep;
    // Worker processes now and then: a run that forks them costs some twenty that do not (the
    // sanitizers' memory is copied with the process).
    const int jobs = data.ConsumeIntegralInRange<int>(0, 63) == 0 ? 3 : 1;
    const bool smallLimit = data.ConsumeBool();
    // --max-size takes sizes from one byte up.
    const std::size_t sizeLimit =
        smallLimit ? data.ConsumeIntegralInRange<std::size_t>(1, 4096) : std::size_t{32} << 20;
    format.largestOutput = kavrel::formatter::LargestOutput(sizeLimit);
    const bool outputFails = data.ConsumeIntegralInRange<int>(0, 3) == 0;
    const std::size_t outputRoom = data.ConsumeIntegralInRange<std::size_t>(0, 3000);
    static const char* const badOptions[] = {"--no-such-option", "--tab-width=0",   "-j0",
                                             "--eol=cr",         "--max-size=lots", "--tab-width"};
    const bool badUsage = data.ConsumeIntegralInRange<int>(0, 31) == 0;

    const fs::path folder = BaseFolder() / "run";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);

    std::vector<Planned> planned;
    std::string standardInput;
    const int count = data.ConsumeIntegralInRange<int>(1, 4);
    for (int i = 0; i < count; ++i) {
        const int kind = data.ConsumeIntegralInRange<int>(0, 7);
        if (kind == 0 && mode != InPlace && standardInput.empty()) {
            standardInput = SomeContents(data);
            planned.push_back({Planned::StandardInput, "-", standardInput});
        } else if (kind == 1) {
            planned.push_back({Planned::Missing,
                               (folder / ("missing" + std::to_string(i) + ".pb")).string(),
                               {}});
        } else {
            const std::string path = (folder / ("f" + std::to_string(i) + ".pb")).string();
            planned.push_back({Planned::File, path, SomeContents(data)});
            std::ofstream(path, std::ios::binary) << planned.back().contents;
        }
    }

    std::vector<std::string> args = {"kavrel-format",
                                     "--tab-width",
                                     std::to_string(format.tabWidth),
                                     "--eol",
                                     eol == 1   ? "lf"
                                     : eol == 2 ? "crlf"
                                                : "keep",
                                     "-j",
                                     std::to_string(jobs),
                                     "--max-size",
                                     std::to_string(sizeLimit)};
    // Every setting comes from the command line, none from an .editorconfig above the folder.
    args.push_back("--no-editorconfig");
    if (format.useTabs) args.push_back("--use-tabs");
    if (mode == Check || mode == CheckDiff) args.push_back("--check");
    if (mode == Diff || mode == CheckDiff) args.push_back("--diff");
    if (mode == InPlace) args.push_back("-i");
    if (badUsage) args.push_back(badOptions[data.ConsumeIntegralInRange<std::size_t>(0, 5)]);
    for (const auto& file : planned) args.push_back(file.path);

    // What the run must give, file by file.
    std::string expectedOut, inputBytes;
    // The run writes each formatted text, to its output or only to compare it: deeply nested
    // blocks make it many times longer than the file, so its length counts for the bound too.
    std::size_t formattedBytes = 0;
    bool trouble = false, anyChanged = false;
    std::vector<std::string> troubled;
    std::vector<std::string> onDisk(planned.size());
    for (std::size_t i = 0; i < planned.size(); ++i) {
        const Planned& file = planned[i];
        onDisk[i] = file.contents;
        const std::string name = file.kind == Planned::StandardInput ? "<stdin>" : file.path;
        inputBytes += file.contents;
        if (file.kind == Planned::Missing || file.contents.size() > sizeLimit) {
            trouble = true;
            troubled.push_back(name);
            continue;
        }
        const auto outcome = kavrel::formatter::FormatSource(file.contents, format);
        if (!outcome.ok) {
            trouble = true;
            troubled.push_back(name);
            if (mode == Print) expectedOut += file.contents;
            continue;
        }
        formattedBytes += outcome.text.size();
        const bool changed = outcome.text != file.contents;
        anyChanged |= changed;
        if (mode == Print) expectedOut += outcome.text;
        if (mode == Check && changed) expectedOut += name + "\n";
        if (mode == Diff || mode == CheckDiff)
            expectedOut += kavrel::formatter::UnifiedDiff(file.contents, outcome.text,
                                                          kavrel::formatter::DiffPath(name));
        if (mode == InPlace) onDisk[i] = outcome.text;
    }
    if (badUsage) {
        expectedOut.clear();
        for (std::size_t i = 0; i < planned.size(); ++i) onDisk[i] = planned[i].contents;
    }
    const bool cutShort = outputFails && expectedOut.size() > outputRoom;

    std::vector<const char*> argv;
    for (const auto& arg : args) argv.push_back(arg.c_str());
    std::istringstream in(standardInput);
    FailingOutput failing(outputFails ? outputRoom : std::string::npos);
    std::ostream out(&failing);
    std::ostringstream err;
    // The program's workers start with no engine: the one kept for the expectations goes first.
    if (jobs > 1) {
        kavrel::formatter::ReuseEngineBetweenTexts(false);
        kavrel::formatter::ReuseEngineBetweenTexts(true);
    }
    const kavrel::fuzzing::TimedWork timed;
    const int exitCode = kavrel::formatter::RunCommandLine(static_cast<int>(argv.size()),
                                                           argv.data(), in, out, err, false);
    timed.Check(kRunBound, inputBytes.size() + formattedBytes + expectedOut.size(),
                "a command-line run");

    const int expectedExit = badUsage || trouble || cutShort                      ? 2
                             : (mode == Check || mode == CheckDiff) && anyChanged ? 1
                                                                                  : 0;
    if (exitCode != expectedExit)
        Fail("exit code " + std::to_string(exitCode) + ", expected " + std::to_string(expectedExit),
             args, expectedOut, failing.Text(), err.str());
    if (cutShort ? expectedOut.compare(0, failing.Text().size(), failing.Text()) != 0
                 : failing.Text() != expectedOut)
        Fail("the output is not what each file gives", args, expectedOut, failing.Text(),
             err.str());
    if (cutShort &&
        err.str().find("kavrel-format: standard output: write error") == std::string::npos)
        Fail("output cut short without a word", args, expectedOut, failing.Text(), err.str());
    if (!badUsage) {
        for (const auto& name : troubled)
            if (err.str().find("kavrel-format: " + name + ": ") == std::string::npos)
                Fail("a file's trouble went unreported: " + name, args, "", "", err.str());
    }
    std::size_t filesThere = 0;
    for (std::size_t i = 0; i < planned.size(); ++i) {
        if (planned[i].kind != Planned::File) continue;
        ++filesThere;
        if (ReadBytes(planned[i].path) != onDisk[i])
            Fail("a file on disk is not as it must be: " + planned[i].path, args, onDisk[i],
                 ReadBytes(planned[i].path), err.str());
    }
    const auto entries = static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    if (entries != filesThere) Fail("something was left in the folder", args, "", "", err.str());
    return 0;
}

#include "formatter/batch_run.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <ostream>
#include <set>
#include <string_view>

#include "formatter/editorconfig.h"
#include "formatter/source_files.h"
#include "formatter/unified_diff.h"
#include "formatter/utf8_path.h"
#include "formatter/worker_pool.h"

namespace kavrel::formatter {

namespace {

enum FileStatus : std::uint8_t { kUnchanged, kChanged, kFailed };

// Below this many files a progress line would only flicker.
constexpr std::size_t kFilesWorthAProgressLine = 20;

std::string DisplayName(const std::string& path, const RunOptions& options) {
    if (path != kStandardInput) return path;
    return options.stdinPath.empty() ? std::string("<stdin>") : options.stdinPath;
}

// The command line's settings, with what the .editorconfig files say for this file filling in
// the ones it left open. Standard input has no place to look from without --stdin-filepath.
bool SettingsFor(const std::string& path, const RunOptions& options, FormatOptions& format,
                 std::string& error) {
    format = options.format;
    const std::string lookup = path == kStandardInput ? options.stdinPath : path;
    if (!options.editorconfig || lookup.empty()) return true;
    const EditorConfigSettings config = ReadEditorConfig(lookup);
    if (!config.error.empty()) {
        error = config.error + ", not formatted";
        return false;
    }
    if (!options.tabWidthGiven && config.tabWidth) format.tabWidth = *config.tabWidth;
    if (!options.useTabsGiven && config.useTabs) format.useTabs = *config.useTabs;
    if (!options.eolGiven && config.eol) format.eol = *config.eol;
    return true;
}

bool PrintsFormattedText(const RunOptions& options) {
    return !options.inPlace && !options.check && !options.diff;
}

JobResult ProcessFile(const std::string& path, const ReadResult& standardInput,
                      const RunOptions& options) {
    JobResult result;
    result.status = kFailed;
    ReadResult read;
    if (path != kStandardInput) {
        if (options.inPlace) {
            // Reading a named pipe or a device would take what is meant for someone else.
            result.error = NotRewritableKind(path);
            if (!result.error.empty()) return result;
        }
        read = ReadWholeFile(path, options.sizeLimit);
    }
    const ReadResult& input = path == kStandardInput ? standardInput : read;
    if (!input.ok) {
        result.error = input.error;
        return result;
    }
    const std::string& bytes = input.bytes;

    FormatOptions settings;
    if (!SettingsFor(path, options, settings, result.error)) {
        if (PrintsFormattedText(options)) result.output = bytes;
        return result;
    }
    FormatOutcome formatted = FormatSource(bytes, settings);
    if (!formatted.ok) {
        result.error = formatted.error;
        // Printed output stays complete: what cannot be formatted passes through as it was.
        if (PrintsFormattedText(options)) result.output = bytes;
        return result;
    }
    const bool changed = formatted.text != bytes;
    result.status = changed ? kChanged : kUnchanged;
    if (options.inPlace) {
        if (changed) {
            const std::string failure = ReplaceFileAtomically(path, formatted.text, input);
            if (!failure.empty()) {
                result.status = kFailed;
                result.error = failure;
            }
        }
    } else if (options.diff) {
        result.output = UnifiedDiff(bytes, formatted.text, DisplayName(path, options));
        if (options.color) result.output = ColouredDiff(result.output);
    } else if (!options.check) {
        result.output = std::move(formatted.text);
    }
    return result;
}

class ProgressLine {
public:
    ProgressLine(std::ostream& err, std::size_t total, bool wanted)
        : err_(err), total_(total), shown_(wanted && total >= kFilesWorthAProgressLine) {}

    void Update(std::size_t finished) {
        if (!shown_) return;
        err_ << "\rkavrel-format: " << finished << "/" << total_ << " files" << std::flush;
        visible_ = true;
    }
    void Clear() {
        if (!visible_) return;
        err_ << "\r\x1b[K" << std::flush;
        visible_ = false;
    }

private:
    std::ostream& err_;
    std::size_t total_;
    bool shown_;
    bool visible_ = false;
};

} // namespace

int RunBatch(const std::vector<std::string>& paths, const RunOptions& options, BatchStreams io) {
    std::vector<std::string> named = paths;
    if (named.empty()) named.push_back(std::string(kStandardInput));
    for (const auto& path : named) {
        if (options.inPlace && path == kStandardInput) {
            io.err << "kavrel-format: standard input cannot be rewritten in place; name files for "
                      "-i\n";
            return kExitTrouble;
        }
    }
    bool trouble = false;
    auto report = [&](const std::string& name, const std::string& reason) {
        io.err << "kavrel-format: " << name << ": " << reason << "\n";
        trouble = true;
    };

    SourceList sources = CollectSources(named, options.walk);
    for (const auto& error : sources.errors) {
        io.err << "kavrel-format: " << error << "\n";
        trouble = true;
    }

    ReadResult standardInput;
    bool readInput = false;
    std::vector<std::uint64_t> weights;
    for (const auto& file : sources.files) {
        std::error_code error;
        if (file == kStandardInput) {
            if (!readInput) {
                standardInput = ReadWholeStream(io.in, options.sizeLimit);
                readInput = true;
            }
            weights.push_back(standardInput.bytes.size());
        } else {
            const auto size = std::filesystem::file_size(Utf8Path(file), error);
            weights.push_back(error ? 0 : size);
        }
    }

    if (options.inPlace) {
        // A rewrite killed between its temporary and the rename leaves the temporary behind.
        std::set<std::string> folders;
        for (const auto& file : sources.files) folders.insert(TemporaryFolderOf(file));
        for (const auto& folder : folders) {
            if (folder.empty()) continue;
            for (const auto& removed : RemoveStaleTemporaries(folder))
                io.err << "kavrel-format: removed " << removed
                       << ", left behind by an interrupted run\n";
        }
    }

    const std::size_t total = sources.files.size();
    std::vector<std::optional<JobResult>> results(total);
    std::size_t nextToShow = 0, finished = 0;
    bool anyChanged = false;
    ProgressLine progress(io.err, total, options.progress && !options.quiet);

    // Output that failed once is not tried again; the failure is reported once, at the end, with
    // the reason the system gave.
    bool outputFailed = false;
    int outputErrno = 0;
    auto checkOutput = [&] {
        if (outputFailed || io.out) return;
        outputFailed = true;
        outputErrno = errno;
    };
    auto write = [&](std::string_view text) {
        if (outputFailed || text.empty()) return;
        errno = 0;
        io.out.write(text.data(), static_cast<std::streamsize>(text.size()));
        checkOutput();
    };
    auto flush = [&] {
        if (outputFailed) return;
        errno = 0;
        io.out.flush();
        checkOutput();
    };

    // Results are shown in the order of the files, whichever worker finishes first.
    auto show = [&](std::size_t index) {
        const std::string name = DisplayName(sources.files[index], options);
        JobResult& result = *results[index];
        if (result.status == kFailed) report(name, result.error);
        if (result.status == kChanged) anyChanged = true;
        write(result.output);
        if (options.check && !options.diff && !options.quiet && result.status == kChanged)
            write(name + "\n");
        results[index].reset();
    };
    auto done = [&](std::size_t index, JobResult result) {
        results[index] = std::move(result);
        ++finished;
        if (nextToShow < total && results[nextToShow]) {
            progress.Clear();
            while (nextToShow < total && results[nextToShow]) show(nextToShow++);
            flush();
        }
        progress.Update(finished);
    };
    auto job = [&](std::size_t index) {
        try {
            return ProcessFile(sources.files[index], standardInput, options);
        } catch (const std::bad_alloc&) {
            return JobResult{kFailed, "not formatted: out of memory", {}};
        } catch (const std::exception& e) {
            return JobResult{kFailed, std::string("not formatted: ") + e.what(), {}};
        }
    };

    const unsigned workers = options.jobs ? options.jobs : AvailableWorkers();
    RunJobs(weights, workers, job, done, kFailed);
    progress.Clear();
    flush();
    if (outputFailed) {
        report("standard output", std::string("write error: ") +
                                      (outputErrno ? std::strerror(outputErrno) : "output failed") +
                                      "; the output is incomplete");
    }

    if (trouble) return kExitTrouble;
    if (options.check && anyChanged) return kExitWouldChange;
    return kExitDone;
}

} // namespace kavrel::formatter

#include "formatter/batch_run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <ostream>
#include <set>
#include <string_view>

#include "formatter/editorconfig.h"
#include "formatter/in_place_write.h"
#include "formatter/temporary_files.h"
#include "formatter/unified_diff.h"
#include "formatter/utf8_path.h"
#include "formatter/worker_pool.h"

namespace kavrel::formatter {

namespace {

enum FileStatus : std::uint8_t { kUnchanged, kChanged, kFailed };

// A run quicker than this is over before a progress line could be read.
constexpr std::chrono::milliseconds kRunWorthAProgressLine{500};

std::string DisplayName(const std::string& path, const RunOptions& options) {
    if (path != kStandardInput) return path;
    return options.stdinPath.empty() ? std::string("<stdin>") : options.stdinPath;
}

// What one file is formatted with: the command line's settings, with what the .editorconfig files
// say for this file filling in the ones it left open; or why its settings are not known.
struct FileSettings {
    FormatOptions format;
    std::string error;
};

// Standard input has no place to look from without --stdin-filepath.
FileSettings SettingsFor(const std::string& path, const RunOptions& options,
                         EditorConfigLookup& editorconfig) {
    FileSettings settings{options.format, {}};
    settings.format.largestOutput = LargestOutput(options.sizeLimit);
    const std::string lookup = path == kStandardInput ? options.stdinPath : path;
    if (!options.editorconfig || lookup.empty()) return settings;
    const EditorConfigSettings config = editorconfig.For(lookup);
    if (!config.error.empty()) {
        settings.error = config.error + ", not formatted";
        return settings;
    }
    if (!options.tabWidthGiven && config.tabWidth) settings.format.tabWidth = *config.tabWidth;
    if (!options.useTabsGiven && config.useTabs) settings.format.useTabs = *config.useTabs;
    if (!options.eolGiven && config.eol) settings.format.eol = *config.eol;
    if (config.trimTrailingWhitespace)
        settings.format.trimTrailingWhitespace = *config.trimTrailingWhitespace;
    if (config.insertFinalNewline)
        settings.format.finalNewline =
            *config.insertFinalNewline ? FinalNewline::Insert : FinalNewline::Remove;
    return settings;
}

// Every file's settings, looked up here before the workers start: a run reads each
// .editorconfig once and warns about it once, however many workers format the files below it.
std::vector<FileSettings> SettingsOfEach(const std::vector<std::string>& files,
                                         const RunOptions& options, std::ostream& err) {
    EditorConfigLookup editorconfig(
        [&](const std::string& warning) { err << "kavrel-format: " << warning << "\n"; });
    std::vector<FileSettings> settings;
    settings.reserve(files.size());
    for (const auto& file : files) settings.push_back(SettingsFor(file, options, editorconfig));
    return settings;
}

bool PrintsFormattedText(const RunOptions& options) {
    return !options.inPlace && !options.check && !options.diff;
}

// A file that is done but has something to say: carried in the error of a result whose status
// is not kFailed, one reason a line.
void AddWarning(JobResult& result, const std::string& reason) {
    result.error += reason + "\n";
}

// Bytes: the largest file whose rewrite waits in a batch, which holds what was read of it for the
// last look; a larger one is written back at once. A worker holds a batch's worth of these.
constexpr std::size_t kLargestBatchedRewrite = 128 * 1024;

// Where -i's rewrites wait to be flushed and renamed together, and the job's place in the list.
struct Rewrites {
    RewriteBatch& batch;
    std::size_t index;
};

// The file's formatted text written back, listed, diffed or printed. For -i, `read` is what input
// refers to, and may be taken over by the batch.
void FormatAndDeliver(const std::string& path, const ReadResult& input, ReadResult& read,
                      const FormatOptions& settings, const RunOptions& options,
                      const Rewrites& rewrites, JobResult& result) {
    const std::string& bytes = input.bytes;
    FormatOutcome formatted = FormatSource(bytes, settings);
    if (!formatted.ok) {
        result.error = formatted.error;
        // Printed output stays complete: what cannot be formatted passes through as it was.
        if (PrintsFormattedText(options)) result.output = bytes;
        return;
    }
    const bool changed = formatted.text != bytes;
    result.status = changed ? kChanged : kUnchanged;
    if (options.inPlace) {
        if (changed) {
            const bool batched = bytes.size() <= kLargestBatchedRewrite;
            const std::string failure =
                batched ? rewrites.batch.Add(rewrites.index, path, formatted.text, std::move(read))
                        : ReplaceFileAtomically(path, formatted.text, input);
            result.pending = batched && failure.empty();
            if (!failure.empty()) {
                result.status = kFailed;
                result.error = failure;
            }
        }
    } else if (options.diff) {
        result.output = UnifiedDiff(bytes, formatted.text, DiffPath(DisplayName(path, options)));
        if (options.color) result.output = ColouredDiff(result.output);
        if (changed && HasLoneCarriageReturn(bytes))
            AddWarning(result, "its lines end in a carriage return alone, which no patch tool "
                               "takes: the diff is for reading only");
    } else if (!options.check) {
        result.output = std::move(formatted.text);
    }
}

struct FileJob {
    const std::string& path;
    bool walked;
    const FileSettings& settings;
    Rewrites rewrites;
};

JobResult ProcessFile(const FileJob& file, const ReadResult& standardInput,
                      const RunOptions& options) {
    JobResult result;
    result.status = kFailed;
    ReadResult read;
    const bool fromStandardInput = file.path == kStandardInput;
    if (!fromStandardInput) {
        if (options.inPlace) {
            // Reading a named pipe or a device would take what is meant for someone else.
            result.error = NotRewritableKind(file.path);
            if (!result.error.empty()) return result;
        }
        read = ReadWholeFile(file.path, options.sizeLimit,
                             file.walked ? FileKinds::RegularOnly : FileKinds::Any);
    }
    const ReadResult& input = fromStandardInput ? standardInput : read;
    if (!input.ok) {
        result.error = input.error;
        return result;
    }
    if (!file.settings.error.empty()) {
        result.error = file.settings.error;
        if (PrintsFormattedText(options)) result.output = input.bytes;
        return result;
    }
    try {
        FormatAndDeliver(file.path, input, read, file.settings.format, options, file.rewrites,
                         result);
    } catch (const std::bad_alloc&) {
        // What formatting held is given back by now; printed output keeps the file as it was.
        result = {kFailed, "not formatted: out of memory", {}};
        if (PrintsFormattedText(options)) {
            try {
                if (fromStandardInput)
                    result.output = standardInput.bytes;
                else
                    result.output = std::move(read.bytes);
            } catch (const std::bad_alloc&) {
                result.error += "; left out of the output";
            }
        }
    }
    return result;
}

class ProgressLine {
public:
    ProgressLine(std::ostream& err, std::size_t total, bool wanted)
        : err_(err), total_(total), shown_(wanted), start_(std::chrono::steady_clock::now()) {}

    void Update(std::size_t finished) {
        if (!shown_ || std::chrono::steady_clock::now() - start_ < kRunWorthAProgressLine) return;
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
    std::chrono::steady_clock::time_point start_;
    bool visible_ = false;
};

// Problems go to err as "kavrel-format: NAME: reason"; any of them makes the exit code 2.
class Problems {
public:
    explicit Problems(std::ostream& err) : err_(err) {}
    void Report(const std::string& name, const std::string& reason) {
        err_ << "kavrel-format: " << name << ": " << reason << "\n";
        any_ = true;
    }
    void Report(const std::string& message) {
        err_ << "kavrel-format: " << message << "\n";
        any_ = true;
    }
    // Something worth knowing that leaves the exit code alone.
    void Warn(const std::string& name, std::string_view note) {
        err_ << "kavrel-format: " << name << ": " << note << "\n";
    }
    bool Any() const { return any_; }

private:
    std::ostream& err_;
    bool any_ = false;
};

// Standard output. Output that failed once is not tried again; the failure is reported once, at
// the end, with the reason the system gave.
class Output {
public:
    explicit Output(std::ostream& out) : out_(out) {}
    void Write(std::string_view text) {
        if (failed_ || text.empty()) return;
        errno = 0;
        out_.write(text.data(), static_cast<std::streamsize>(text.size()));
        Check();
    }
    void Flush() {
        if (failed_) return;
        errno = 0;
        out_.flush();
        Check();
    }
    void ReportFailure(Problems& problems) const {
        if (!failed_) return;
        problems.Report("standard output", std::string("write error: ") +
                                               (errno_ ? std::strerror(errno_) : "output failed") +
                                               "; the output is incomplete");
    }

private:
    void Check() {
        if (failed_ || out_) return;
        failed_ = true;
        errno_ = errno;
    }

    std::ostream& out_;
    bool failed_ = false;
    int errno_ = 0;
};

// Results are shown in the order of the files, whichever worker finishes first.
class ResultsInOrder {
public:
    ResultsInOrder(const std::vector<std::string>& files, const RunOptions& options,
                   Problems& problems, Output& output, ProgressLine& progress)
        : files_(files), options_(options), problems_(problems), output_(output),
          progress_(progress), results_(files.size()) {}

    void Arrived(std::size_t index, JobResult result) {
        results_[index] = std::move(result);
        ++finished_;
        if (next_ < results_.size() && results_[next_]) {
            progress_.Clear();
            while (next_ < results_.size() && results_[next_]) Show(next_++);
            output_.Flush();
        }
        progress_.Update(finished_);
    }
    bool AnyChanged() const { return changed_ > 0; }
    // One line for the end of a --check or -i run: "3 of 243 files would change".
    std::string Summary() const {
        const std::size_t total = results_.size();
        std::string line = std::to_string(changed_) + " of " + std::to_string(total) +
                           (total == 1 ? " file" : " files") +
                           (options_.inPlace ? " reformatted" : " would change");
        if (failed_)
            line += ", " + std::to_string(failed_) +
                    (options_.inPlace ? " could not be formatted" : " could not be checked");
        return line;
    }

private:
    void Show(std::size_t index) {
        const std::string name = DisplayName(files_[index], options_);
        JobResult& result = *results_[index];
        if (result.status == kFailed) {
            problems_.Report(name, result.error);
        } else {
            std::string_view warnings = result.error;
            for (std::size_t end; (end = warnings.find('\n')) != std::string_view::npos;) {
                problems_.Warn(name, warnings.substr(0, end));
                warnings.remove_prefix(end + 1);
            }
        }
        if (result.status == kChanged) ++changed_;
        if (result.status == kFailed) ++failed_;
        output_.Write(result.output);
        if (options_.check && !options_.diff && !options_.quiet && result.status == kChanged)
            output_.Write(name + "\n");
        results_[index].reset();
    }

    const std::vector<std::string>& files_;
    const RunOptions& options_;
    Problems& problems_;
    Output& output_;
    ProgressLine& progress_;
    std::vector<std::optional<JobResult>> results_;
    std::size_t next_ = 0, finished_ = 0;
    std::size_t changed_ = 0, failed_ = 0;
};

// One file's job, whatever goes wrong in it: nothing thrown leaves a worker.
JobResult GuardedProcessFile(const FileJob& file, const ReadResult& standardInput,
                             const RunOptions& options) {
    try {
        return ProcessFile(file, standardInput, options);
    } catch (const std::bad_alloc&) {
        return JobResult{kFailed, "not formatted: out of memory", {}};
    } catch (const std::exception& e) {
        return JobResult{kFailed, std::string("not formatted: ") + e.what(), {}};
    }
}

bool NamesStandardInput(const std::vector<std::string>& files) {
    return std::find(files.begin(), files.end(), kStandardInput) != files.end();
}

// What each job weighs, for the workers' taking order: the size of its input.
std::vector<std::uint64_t> InputSizes(const SourceList& sources, const ReadResult& standardInput) {
    std::vector<std::uint64_t> sizes = sources.sizes;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        if (sources.files[i] == kStandardInput) sizes[i] = standardInput.bytes.size();
    return sizes;
}

// A rewrite killed between its temporary and the rename leaves the temporary behind; the next
// run in that folder removes it.
void RemoveStaleTemporariesBeside(const std::vector<std::string>& files, RealFolders& real,
                                  std::ostream& err) {
    std::set<std::string> folders;
    for (const auto& file : files) folders.insert(real.Of(file));
    for (const auto& folder : folders) {
        if (folder.empty()) continue;
        for (const auto& removed : RemoveStaleTemporaries(folder))
            err << "kavrel-format: removed " << removed << ", left behind by an interrupted run\n";
    }
}

ReadResult ReadStandardInput(const BatchStreams& io, std::uint64_t sizeLimit) {
    ReadResult read =
        io.inFd >= 0 ? ReadWholeDescriptor(io.inFd, sizeLimit) : ReadWholeStream(io.in, sizeLimit);
    // Named as itself, whatever --stdin-filepath calls it: the file of that name is not at fault.
    if (!read.ok && read.error != TooLargeReason(sizeLimit))
        read.error = "standard input could not be read (" + read.error + "), not formatted";
    return read;
}

} // namespace

std::uint64_t LargestOutput(std::uint64_t sizeLimit) {
    // The formatted text may be a few times the input, not a thousand.
    return 4 * std::max(sizeLimit, kDefaultSizeLimit);
}

int RunBatch(const std::vector<std::string>& paths, const RunOptions& options, BatchStreams io) {
    std::vector<std::string> named = paths;
    if (named.empty()) named.push_back(std::string(kStandardInput));
    if (options.inPlace && NamesStandardInput(named)) {
        io.err << "kavrel-format: standard input cannot be rewritten in place; name files for "
                  "-i\n";
        return kExitTrouble;
    }
    Problems problems(io.err);
    SourceList sources = CollectSources(named, options.walk);
    for (const auto& error : sources.errors) problems.Report(error);

    ReadResult standardInput;
    if (NamesStandardInput(sources.files)) standardInput = ReadStandardInput(io, options.sizeLimit);
    RealFolders realFolders;
    if (options.inPlace) RemoveStaleTemporariesBeside(sources.files, realFolders, io.err);
    const std::vector<FileSettings> settings = SettingsOfEach(sources.files, options, io.err);

    Output output(io.out);
    ProgressLine progress(io.err, sources.files.size(), options.progress && !options.quiet);
    ResultsInOrder results(sources.files, options, problems, output, progress);
    std::set<std::string> rewrittenFolders;
    // Each process's own: the workers' are copies of this one, made before it holds anything.
    RewriteBatch rewrites;
    Settling settling;
    if (options.inPlace) {
        settling.maxPending = temporaries::kHeldAtOnce;
        settling.settle = [&](PendingJobs& pending) {
            for (const auto& [index, failure] : rewrites.Finish()) {
                if (failure.empty()) continue;
                for (auto& [job, result] : pending)
                    if (job == index) result = {kFailed, failure, {}};
            }
        };
    }
    RunJobs(
        InputSizes(sources, standardInput), options.jobs ? options.jobs : AvailableWorkers(),
        [&](std::size_t index) {
            return GuardedProcessFile(
                {sources.files[index], sources.walked[index], settings[index], {rewrites, index}},
                standardInput, options);
        },
        [&](std::size_t index, JobResult result) {
            if (options.inPlace && result.status == kChanged)
                rewrittenFolders.insert(realFolders.Of(sources.files[index]));
            results.Arrived(index, std::move(result));
        },
        kFailed, settling);
    // Once per folder rather than once per file: until then a crash brings back old files, whole.
    FlushFolders({rewrittenFolders.begin(), rewrittenFolders.end()});
    progress.Clear();
    output.Flush();
    output.ReportFailure(problems);
    if ((options.check || options.inPlace) && !options.quiet)
        io.err << "kavrel-format: " << results.Summary() << "\n";

    if (problems.Any()) return kExitTrouble;
    if (options.check && results.AnyChanged()) return kExitWouldChange;
    return kExitDone;
}

} // namespace kavrel::formatter

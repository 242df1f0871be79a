// kavrel-format against what a hostile folder, input or moment can do: each case is one that
// once made it hang, spin, lose a write, drop a file's attributes, exhaust memory, leave its
// temporaries behind or report success on a failed read. Every case is deterministic: the
// program's own moments are reached through its test seam or watched for with inotify, and a
// time limit only guards against a hang.
#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "../common/text_search.h"
#include "formatter/editorconfig.h"
#include "formatter/file_read.h"
#include "formatter/format_source.h"
#include "formatter/in_place_write.h"
#include "formatter/path_glob.h"
#include "formatter/source_walk.h"
#include "tool_runner.h"

namespace kavrel::formatter::testing {
namespace {

namespace fs = std::filesystem;

const std::string kFormatter = KAVREL_FORMAT_BINARY;
const std::string kMessy = "If a ,b  \nx = 1\nEndIf\n";
const std::string kTidy = "If a, b\n  x = 1\nEndIf\n";

// Generous: every case here ends in well under a second unless it hangs.
constexpr int kGuardSeconds = 60;

using test_text::Contains;
using test_text::Count;

struct GuardedRun {
    int exitCode = -1; // or 128 + the signal that ended it
    bool hung = false; // killed by the guard
    std::string out, err;
};

// Runs the formatter with args; prepare runs in the child before the program starts (to give it
// another standard input, or take it away). The run is killed after kGuardSeconds.
GuardedRun RunGuarded(const std::vector<std::string>& args,
                      const std::function<void()>& prepare = nullptr) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
        if (prepare) {
            prepare();
        } else {
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            close(null);
        }
        std::vector<char*> argv{const_cast<char*>(kFormatter.c_str())};
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(kFormatter.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    GuardedRun run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kGuardSeconds);
    int fds[2] = {out[0], err[0]};
    char buffer[1 << 16];
    while (fds[0] >= 0 || fds[1] >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            kill(pid, SIGKILL);
            run.hung = true;
            break;
        }
        std::vector<pollfd> waiting;
        for (int fd : fds)
            if (fd >= 0) waiting.push_back({fd, POLLIN, 0});
        if (poll(waiting.data(), waiting.size(), static_cast<int>(left)) <= 0) continue;
        for (const auto& w : waiting) {
            if (!w.revents) continue;
            const ssize_t n = read(w.fd, buffer, sizeof buffer);
            std::string& sink = w.fd == fds[0] ? run.out : run.err;
            if (n > 0) {
                sink.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            close(w.fd);
            (w.fd == fds[0] ? fds[0] : fds[1]) = -1;
        }
    }
    for (int fd : fds)
        if (fd >= 0) close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// 1. A failed read of standard input is no end of it.
TEST(HostileTest, AFailedReadOfStandardInputIsAnErrorNotTheEnd) {
    TempFolder folder;
    const std::string folderPath = folder.Path().string();
    std::string lines;
    while (lines.size() < 4096) lines += "x = 1 \n";
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* says;
    };
    int master = -1;
    const Case cases[] = {
        {"a folder",
         [&] {
             const int fd = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY);
             dup2(fd, 0);
             close(fd);
         },
         "(Is a directory)"},
        {"a closed descriptor", [] { close(0); }, "(Bad file descriptor)"},
        // A terminal that hangs up after 4 KB: the reads give that much, then EIO.
        {"a terminal that hangs up",
         [&] {
             const int slave = open(ptsname(master), O_RDONLY | O_NOCTTY);
             termios raw{};
             tcgetattr(slave, &raw);
             cfmakeraw(&raw);
             tcsetattr(slave, TCSANOW, &raw);
             dup2(slave, 0);
             close(slave);
             close(master);
         },
         "(Input/output error)"},
    };
    for (const auto& c : cases) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        std::thread writer;
        if (std::string(c.name) == "a terminal that hangs up") {
            writer = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                EXPECT_EQ(write(master, lines.data(), lines.size()), ssize_t(lines.size()));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                close(master);
                master = -1;
            });
        }
        const GuardedRun run = RunGuarded({"-"}, c.prepare);
        if (writer.joinable()) writer.join();
        if (master >= 0) close(master);
        EXPECT_FALSE(run.hung) << c.name;
        EXPECT_EQ(run.exitCode, 2) << c.name << "\n" << run.err;
        EXPECT_EQ(run.out, "") << c.name << ": nothing of a cut input is printed";
        EXPECT_TRUE(Contains(run.err, "standard input could not be read " + std::string(c.says)))
            << c.name << "\n"
            << run.err;
    }
}

// 2. A .editorconfig that is a pipe or a device, in any folder above, never stops a run.
TEST(HostileTest, AConfigurationFileThatIsNoRegularFileNeitherHangsNorSpins) {
    if (!EditorConfigBuiltIn()) GTEST_SKIP() << "built without .editorconfig support";
    TempFolder folder;
    const fs::path config = folder.Path() / ".editorconfig";
    const fs::path file = folder.Path() / "deep/er/a.pb";
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* says;
    };
    const Case cases[] = {
        {"a named pipe", [&] { ASSERT_EQ(mkfifo(config.c_str(), 0644), 0); }, "a named pipe"},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", config); }, "a device"},
        {"a link to /dev/urandom", [&] { fs::create_symlink("/dev/urandom", config); }, "a device"},
        {"a folder", [&] { fs::create_directory(config); }, "Is a directory"},
    };
    for (const auto& c : cases) {
        fs::remove_all(config);
        c.make();
        for (const std::string mode : {"", "--check", "--diff", "-i"}) {
            WriteBytes(file, kMessy);
            std::vector<std::string> args;
            if (!mode.empty()) args.push_back(mode);
            args.push_back(file.string());
            const GuardedRun run = RunGuarded(args);
            const std::string name = std::string(c.name) + " '" + mode + "'";
            EXPECT_FALSE(run.hung) << name;
            EXPECT_EQ(run.exitCode, 2) << name << "\n" << run.err;
            EXPECT_TRUE(Contains(run.err, file.string() + ": " + config.string() + ": "))
                << name << "\n"
                << run.err;
            EXPECT_TRUE(Contains(run.err, c.says)) << name << "\n" << run.err;
            EXPECT_EQ(ReadBytes(file), kMessy) << name;
            if (mode.empty()) {
                EXPECT_EQ(run.out, kMessy) << name << ": passed through as it was";
            }
        }
        const GuardedRun ignored = RunGuarded({"--no-editorconfig", file.string()});
        EXPECT_EQ(ignored.exitCode, 0) << c.name << ignored.err;
        EXPECT_EQ(ignored.out, kTidy);
    }
}

// 2. A walked file that turns into a pipe between the walk and the read is not read.
TEST(HostileTest, AWalkedFileReplacedByAPipeIsNotWaitedFor) {
    TempFolder folder;
    const fs::path file = folder.Write("a.pb", kMessy);
    const SourceList sources = CollectSources({folder.Path().string()});
    ASSERT_EQ(sources.files, (std::vector<std::string>{file.string()}));
    ASSERT_TRUE(sources.walked[0]);
    fs::remove(file);
    ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
    const ReadResult read = ReadWholeFile(file.string(), kDefaultSizeLimit, FileKinds::RegularOnly);
    EXPECT_FALSE(read.ok);
    EXPECT_TRUE(Contains(read.error, "is a named pipe, not a regular file")) << read.error;
    // Named on the command line it is still read, as <(command) and /dev/stdin are.
    EXPECT_FALSE(CollectSources({file.string()}).walked[0]);
}

// 3. -i sees every write that reaches the file before its last comparison, at the two moments a
// rename-based rewrite used to miss: between the last look and the rename, and after it.
TEST(HostileTest, InPlaceRewriteLosesNoWriteItCanSee) {
    const std::string appended = "Debug \"written meanwhile\"\n";
    const std::string saved = "; the editor's own save\n";
    struct Case {
        const char* name;
        RewriteMoment moment;
        std::function<void(const fs::path&, int held)> write;
        std::string result; // "" for a rewrite that went through
        std::string expected;
    };
    auto appendByName = [&](const fs::path& path, int) {
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
        ASSERT_EQ(write(fd, appended.data(), appended.size()), ssize_t(appended.size()));
        close(fd);
    };
    auto appendThroughHeld = [&](const fs::path&, int held) {
        ASSERT_EQ(write(held, appended.data(), appended.size()), ssize_t(appended.size()));
    };
    auto saveByRename = [&](const fs::path& path, int) {
        const fs::path fresh = path.parent_path() / "editor-save.tmp";
        WriteBytes(fresh, saved);
        fs::rename(fresh, path);
    };
    const std::string changed = "changed while it was being formatted; left as it is now";
    const Case cases[] = {
        {"nothing else writes", RewriteMoment::BeforeReplacing, nullptr, "", kTidy},
        {"appended by name before the rename", RewriteMoment::BeforeReplacing, appendByName,
         changed, kMessy + appended},
        {"saved by rename before the rename", RewriteMoment::BeforeReplacing, saveByRename, changed,
         saved},
        {"appended through an open descriptor after the exchange", RewriteMoment::AfterExchanging,
         appendThroughHeld, changed, kMessy + appended},
        {"appended by name after the exchange", RewriteMoment::AfterExchanging, appendByName, "",
         kTidy + appended},
        {"saved by rename after the exchange", RewriteMoment::AfterExchanging, saveByRename, "",
         saved},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const fs::path path = folder.Write("a.pb", kMessy);
        const int held = open(path.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(held, 0);
        const ReadResult read = ReadWholeFile(path.string());
        SetRewriteObserver([&](RewriteMoment moment, const std::string& target) {
            EXPECT_EQ(target, path.string());
            if (moment == c.moment && c.write) c.write(path, held);
        });
        const std::string result = ReplaceFileAtomically(path.string(), kTidy, read);
        SetRewriteObserver(nullptr);
        close(held);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(ReadBytes(path), c.expected) << c.name;
        EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"a.pb"})) << c.name;
    }
}

// 4. -i keeps the access control list and the extended attributes.
TEST(HostileTest, InPlaceKeepsTheAccessControlListAndExtendedAttributes) {
    TempFolder folder;
    const fs::path path = folder.Write("a.pb", kMessy);
    if (setxattr(path.c_str(), "user.kavrel.note", "keep me", 7, 0) != 0)
        GTEST_SKIP() << "no user extended attributes here: " << std::strerror(errno);
    acl_t acl = acl_from_text("u::rw-,u:nobody:rw-,g::r--,m::rw-,o::r--");
    ASSERT_NE(acl, nullptr);
    const int set = acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl);
    acl_free(acl);
    if (set != 0) GTEST_SKIP() << "no access control lists here: " << std::strerror(errno);

    const GuardedRun run = RunGuarded({"-i", path.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadBytes(path), kTidy);
    char value[64] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.kavrel.note", value, sizeof value), 7);
    EXPECT_STREQ(value, "keep me");
    acl_t kept = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    ASSERT_NE(kept, nullptr);
    char* text = acl_to_any_text(kept, nullptr, ',', 0);
    EXPECT_TRUE(Contains(text, "user:nobody:rw-")) << text;
    acl_free(text);
    acl_free(kept);
}

// 5. The formatted text is bounded before it is made: nested blocks multiply a file's size.
TEST(HostileTest, DeeplyNestedBlocksAreRefusedBeforeTheirOutputIsMade) {
    TempFolder folder;
    std::string nested;
    for (int i = 0; i < 20000; ++i) nested += "If a\n";
    for (int i = 0; i < 20000; ++i) nested += "EndIf\n";
    const fs::path deep = folder.Write("deep.pb", nested);
    const fs::path good = folder.Write("good.pb", kMessy);
    // The bound acts before the memory is spent: under a limit far below the 800 MB the text
    // would take, the file is refused by its bound, not by running out.
    const std::string limited =
#ifdef KAVREL_TEST_ASAN
        "";
#else
        "ulimit -v 400000; ";
#endif
    for (const std::string mode : {"", "--check", "-i"}) {
        const ToolRun run =
            RunProgram("/bin/sh", {"-c", limited + "exec " + kFormatter + " " + mode + " " +
                                             deep.string() + " " + good.string()});
        EXPECT_EQ(run.exitCode, 2) << mode << run.err;
        EXPECT_TRUE(Contains(run.err, deep.string() + ": formatted, it could grow to"))
            << mode << run.err;
        EXPECT_FALSE(Contains(run.err, "out of memory")) << mode << run.err;
        if (mode.empty()) {
            EXPECT_TRUE(run.out == nested + kTidy) << run.out.size();
        }
    }
    EXPECT_EQ(ReadBytes(deep), nested);
    EXPECT_EQ(ReadBytes(good), kTidy);
    // The bound follows --max-size, four times over.
    const ToolRun raised = RunFormatter({"--max-size", "1G", "--check", good.string()});
    EXPECT_EQ(raised.exitCode, 0) << raised.err;
}

// 5. --max-size takes sizes only: nothing negative, overflowing or zero means "no limit".
TEST(HostileTest, MaxSizeValuesOutOfRangeAreBadUsage) {
    for (const char* value : {"-1", "18446744073709551616", "1e23", "0", "2T", "99999999999999K"}) {
        const ToolRun run = RunFormatter({"--max-size", value}, kMessy);
        EXPECT_EQ(run.exitCode, 2) << value;
        EXPECT_TRUE(Contains(run.err, "--max-size takes a size from 1 to 1T")) << value << run.err;
        EXPECT_EQ(run.out, "") << value;
    }
    EXPECT_EQ(RunFormatter({"--max-size", "1T"}, kMessy).out, kTidy);
}

// Runs kavrel-format with args over folder and, when inotify sees its first temporary there,
// sends it signal, or kills its workers with SIGKILL; returns how the run ended (waitpid's
// status), and whether the temporary was seen.
int InterruptAtFirstTemporary(const TempFolder& folder, std::vector<std::string> args, int sent,
                              bool killWorkers, bool& seen) {
    int status = 0;
    seen = false;
    [&] { // for ASSERT_*
        const int watcher = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watcher, 0);
        ASSERT_GE(inotify_add_watch(watcher, folder.Path().c_str(), IN_CREATE), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            std::vector<char*> argv{const_cast<char*>(kFormatter.c_str())};
            for (auto& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            // As from a terminal: a background job of a script would start with SIGINT ignored,
            // which the program then leaves ignored.
            for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
            execv(kFormatter.c_str(), argv.data());
            _exit(127);
        }
        // The first temporary made: the run is writing a file now.
        char events[4096];
        while (!seen) {
            pollfd ready{watcher, POLLIN, 0};
            if (poll(&ready, 1, kGuardSeconds * 1000) != 1) break;
            const ssize_t n = read(watcher, events, sizeof events);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->len > 0 && Contains(event->name, ".kavrel-")) seen = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        close(watcher);
        if (killWorkers) {
            for (const auto& entry : fs::directory_iterator("/proc")) {
                std::ifstream stat(entry.path() / "stat");
                std::string line;
                std::getline(stat, line);
                const auto close = line.rfind(')');
                int parent = 0;
                char state = 0;
                if (close != std::string::npos &&
                    std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
                    parent == pid)
                    kill(std::stoi(entry.path().filename().string()), SIGKILL);
            }
        } else {
            kill(pid, sent);
        }
        waitpid(pid, &status, 0);
    }();
    return status;
}

struct InterruptCase {
    int signal;
    const char* jobs;
    bool killWorkers; // SIGKILL to the workers instead: the parent cleans up after them
};

struct InterruptedRun {
    std::string name; // the signal and -j, for messages
    int status;       // the parent's wait status
    std::size_t rewritten;
};

// Runs -i over files named `names`, each holding `original`, and interrupts it at the first
// temporary; the folder must then hold exactly those files, each old or formatted whole.
InterruptedRun InterruptAndCheck(const InterruptCase& c, const std::vector<std::string>& names,
                                 const std::string& original, const std::string& tidy) {
    TempFolder folder;
    std::vector<std::string> args = {"-i", "-j", c.jobs};
    for (const auto& name : names) args.push_back(folder.Write(name, original).string());
    bool seen = false;
    InterruptedRun run{std::string(strsignal(c.signal)) + " -j " + c.jobs, 0, 0};
    run.status = InterruptAtFirstTemporary(folder, args, c.signal, c.killWorkers, seen);
    EXPECT_TRUE(seen) << run.name;
    EXPECT_EQ(folder.Entries(), names) << run.name;
    for (const auto& file : names) {
        const std::string now = ReadBytes(folder.Path() / file);
        EXPECT_TRUE(now == original || now == tidy) << run.name << ": " << file;
        run.rewritten += now == tidy ? 1 : 0;
    }
    return run;
}

// 6. An interrupted run removes its temporaries, its workers' too; every file is old or new.
TEST(HostileTest, InterruptedRunsLeaveNoTemporaryBehind) {
    std::string original;
#ifdef KAVREL_TEST_ASAN
    const int procedures = 10000; // ten times slower to format, and as slow to write
#else
    const int procedures = 40000;
#endif
    for (int i = 0; i < procedures; ++i)
        original += "Procedure P" + std::to_string(i) + " ( a ,b )  \nx = a+b\nEndProcedure\n";
    const FormatOutcome tidy = FormatSource(original, {});
    ASSERT_TRUE(tidy.ok);
    // Twice as many files as workers: when the first temporary appears, files are still to come,
    // so the signal always meets a run at work.
    const std::vector<std::string> names = {"a.pb", "b.pb", "c.pb", "d.pb", "e.pb", "f.pb"};
    const InterruptCase cases[] = {
        {SIGINT, "1", false},  {SIGTERM, "1", false}, {SIGHUP, "1", false}, {SIGINT, "3", false},
        {SIGTERM, "3", false}, {SIGHUP, "3", false},  {SIGKILL, "3", true}};
    for (const auto& c : cases) {
        const InterruptedRun run = InterruptAndCheck(c, names, original, tidy.text);
        const int status = run.status;
        if (c.killWorkers) {
            // 2 for the files the killed workers took with them; 0 when each had sent its
            // result before the kill.
            EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 2 || WEXITSTATUS(status) == 0))
                << run.name;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << run.name;
        }
    }
}

// 6b. The same for many small files, whose rewrites wait in batches: a worker holds several
// temporaries written but not yet renamed when the signal comes.
TEST(HostileTest, InterruptedRunsLeaveNoBatchOfTemporariesBehind) {
    std::string original;
    for (int i = 0; i < 20; ++i)
        original += "Procedure P" + std::to_string(i) + " ( a ,b )  \nx = a+b\nEndProcedure\n";
    const FormatOutcome tidy = FormatSource(original, {});
    ASSERT_TRUE(tidy.ok);
    std::vector<std::string> names;
    for (int i = 0; i < 1500; ++i) names.push_back("f" + std::to_string(10000 + i) + ".pb");
    const InterruptCase cases[] = {
        {SIGTERM, "1", false}, {SIGTERM, "3", false}, {SIGINT, "3", false}, {SIGKILL, "3", true}};
    for (const auto& c : cases) {
        const InterruptedRun run = InterruptAndCheck(c, names, original, tidy.text);
        if (c.killWorkers)
            EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 2) << run.name;
        else
            EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == c.signal) << run.name;
        EXPECT_LT(run.rewritten, names.size())
            << run.name << ": the run was over before the signal";
    }
}

// 7. Output that cannot be written fails --help and --version too.
TEST(HostileTest, HelpAndVersionFailWhenTheirOutputCannotBeWritten) {
    for (const std::string option : {"--help", "--version"}) {
        for (const std::string redirection : {"> /dev/full", ">&-"}) {
            const ToolRun run =
                RunProgram("/bin/sh", {"-c", kFormatter + " " + option + " " + redirection});
            EXPECT_EQ(run.exitCode, 2) << option << " " << redirection;
            EXPECT_TRUE(Contains(run.err, "kavrel-format: standard output: write error"))
                << option << " " << redirection << run.err;
        }
    }
}

// 8. The glob matcher's time is linear in the name: stars do not multiply it.
TEST(HostileTest, ExcludePatternsWithManyStarsTakeLinearTime) {
    const std::string name(243, 'a');
    EXPECT_FALSE(GlobMatches("*a*a*a*a*x", name));
    EXPECT_FALSE(GlobMatches("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*x", name));
    EXPECT_TRUE(GlobMatches("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a", name));
    EXPECT_FALSE(GlobMatches("**a**a**a**a**a**a**a**a**a**a**x", name + "/" + name));
    TempFolder folder;
    const std::string file = std::string(240, 'a') + ".pb";
    folder.Write(file, kMessy);
    const GuardedRun run = RunGuarded({"--check", "--exclude", "*a*a*a*a*a*a*a*a*a*a*a*a*x",
                                       "--exclude", "*a*a*a*a*x", folder.Path().string()});
    EXPECT_FALSE(run.hung);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(Contains(run.out, file)) << run.out;
}

// 9. Invalid .editorconfig values are ignored, said once for the run, not for every file.
TEST(HostileTest, InvalidEditorconfigValuesAreIgnoredWithOneWarningARun) {
    if (!EditorConfigBuiltIn()) GTEST_SKIP() << "built without .editorconfig support";
    struct Case {
        std::string line;
        std::string says;
    };
    const Case cases[] = {
        {"indent_size = -1", "indent_size = -1 is not a number from 1 to 256; ignored"},
        {"indent_size = 0", "indent_size = 0 is not a number from 1 to 256; ignored"},
        {"indent_size = 1000000", "indent_size = 1000000 is not a number from 1 to 256"},
        {"indent_size = four", "indent_size = four is not a number from 1 to 256"},
        {"tab_width = -3", "tab_width = -3 is not a number from 1 to 256"},
        {"indent_style = sideways", "indent_style = sideways is neither tab nor space"},
        {"end_of_line = nl", "end_of_line = nl is none of lf, crlf and cr"},
    };
    for (const auto& c : cases) {
        for (const char* jobs : {"1", "3"}) {
            TempFolder folder;
            const fs::path config =
                folder.Write(".editorconfig", "root = true\n[*]\n" + c.line + "\n");
            std::vector<std::string> args = {"-j", jobs};
            for (const char* name : {"a.pb", "b.pb", "sub/c.pb"})
                args.push_back(folder.Write(name, kMessy).string());
            const GuardedRun run = RunGuarded(args);
            EXPECT_EQ(run.exitCode, 0) << c.line << run.err;
            EXPECT_EQ(run.out, kTidy + kTidy + kTidy) << c.line;
            EXPECT_EQ(Count(run.err, config.string() + ": " + c.says), 1u) << c.line << run.err;
            EXPECT_EQ(Count(run.err, "\n"), 1u) << c.line << run.err;
        }
    }
}

// 9. An .editorconfig that cannot be read is said, and the files below it are left alone.
TEST(HostileTest, AnUnreadableEditorconfigIsReported) {
    if (!EditorConfigBuiltIn()) GTEST_SKIP() << "built without .editorconfig support";
    TempFolder folder;
    fs::permissions(folder.Path(), fs::perms(0755));
    const fs::path config = folder.Write(".editorconfig", "root = true\n[*]\nindent_size = 4\n");
    ASSERT_EQ(chmod(config.c_str(), 0), 0);
    const fs::path file = folder.Write("a.pb", kMessy);
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    // The superuser reads anything: the run is made as nobody.
    const bool asNobody = geteuid() == 0;
    const GuardedRun run = RunGuarded({file.string()}, [&] {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        close(null);
        if (asNobody && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
    });
    ASSERT_NE(run.exitCode, 126) << "could not become nobody";
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_TRUE(Contains(run.err, file.string() + ": " + config.string() + ": Permission denied"))
        << run.err;
    EXPECT_EQ(run.out, kMessy);
}

// 9. However large, an .editorconfig is read and parsed once a run for files it tells apart by
// their endings alone; a section that names files asks again for each.
TEST(HostileTest, EditorconfigResultsAreKeptForTheRun) {
    if (!EditorConfigBuiltIn()) GTEST_SKIP() << "built without .editorconfig support";
    TempFolder folder;
    std::string big = "root = true\n[*.pb]\nindent_size = 4\n[*.{pbi,pbf}]\nindent_size = 3\n";
    while (big.size() < (8u << 20) + (600u << 10))
        big += "; a long comment line that the library reads every time it is asked\n";
    folder.Write(".editorconfig", big);
    std::size_t lookups = 0;
    std::vector<std::string> warnings;
    EditorConfigLookup lookup([&](const std::string& warning) { warnings.push_back(warning); });
    for (int i = 0; i < 200; ++i) {
        const auto settings =
            lookup.For((folder.Path() / ("f" + std::to_string(i) + ".pb")).string());
        ASSERT_EQ(settings.tabWidth, 4) << i;
        ++lookups;
    }
    EXPECT_EQ(lookup.For((folder.Path() / "x.pbi").string()).tabWidth, 3);
    EXPECT_EQ(lookup.For((folder.Path() / "sub/y.pbf").string()).tabWidth, 3);
    EXPECT_FALSE(lookup.For((folder.Path() / "z.txt").string()).tabWidth.has_value());
    EXPECT_EQ(lookup.LibraryCalls(), 4u) << "one a folder and ending, of " << lookups + 3;
    EXPECT_TRUE(warnings.empty());

    // [a*.pb] tells a.pb from b.pb: each name is its own question.
    TempFolder named;
    named.Write(".editorconfig", "root = true\n[a*.pb]\nindent_size = 4\n");
    EditorConfigLookup byName([](const std::string&) {});
    EXPECT_EQ(byName.For((named.Path() / "a1.pb").string()).tabWidth, 4);
    EXPECT_FALSE(byName.For((named.Path() / "b1.pb").string()).tabWidth.has_value());
    EXPECT_EQ(byName.For((named.Path() / "a1.pb").string()).tabWidth, 4);
    EXPECT_EQ(byName.LibraryCalls(), 2u);
}

// 10. Out of memory while formatting costs the file its formatting, not its place in the output.
#ifndef KAVREL_TEST_ASAN // the sanitizer's shadow memory does not fit under a memory limit
TEST(HostileTest, OutOfMemoryInStandardOutputModePrintsTheFileAsItWas) {
    TempFolder folder;
    std::string large;
    for (int i = 0; i < 1000000; ++i)
        large += "Procedure P" + std::to_string(i) + " ( a ,b )  \nx = a+b\nEndProcedure\n";
    const fs::path big = folder.Write("big.pb", large);
    const fs::path first = folder.Write("first.pb", kMessy);
    for (const char* jobs : {"1", "3"}) {
        const ToolRun run = RunProgram("/bin/sh", {"-c", "ulimit -v 100000; exec " + kFormatter +
                                                             " --max-size 1G -j " + jobs + " " +
                                                             first.string() + " " + big.string()});
        EXPECT_EQ(run.exitCode, 2) << jobs;
        EXPECT_TRUE(Contains(run.err, big.string() + ": not formatted: out of memory")) << run.err;
        EXPECT_TRUE(run.out == kTidy + large) << jobs << ": " << run.out.size();
    }
}
#endif

} // namespace
} // namespace kavrel::formatter::testing

// kavrel-format never reports success while losing data: output it cannot write, files that
// change under it, files -i must not replace, killed runs, inputs too large for memory.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../common/text_search.h"
#include "tool_runner.h"

namespace kavrel::formatter::testing {
namespace {

namespace fs = std::filesystem;

// Runs the built formatter as a separate process and checks its exit code, its messages and the
// bytes left on disk. Tests write inputs to a temporary folder, start the tool through
// RunFormatter, or through Shell where redirection or ulimit is needed, and read the files back.
// kMessy and kTidy are one text before and after formatting, so a file's bytes tell whether it was
// rewritten. Exit code 2 goes with a refused or failed file, even when the other files went
// through. SlowToFormat makes inputs large enough to act on during a run or to exhaust memory.
const std::string kMessy = "If a ,b  \nx = 1\nEndIf\n";
const std::string kTidy = "If a, b\n  x = 1\nEndIf\n";

const std::string kFormatter = KAVREL_FORMAT_BINARY;

// The command is one string that the shell splits itself, so paths pasted into it must hold no
// blanks or shell characters.
ToolRun Shell(const std::string& command) {
    return RunProgram("/bin/sh", {"-c", command});
}

using test_text::Contains;

// A file that takes the formatter a second or more: time enough to act while it runs.
std::string SlowToFormat(int procedures = 60000) {
    // Each procedure takes 44 bytes plus the digits of its number: the default 60000 come to about
    // 2.9 MB, a million to about 50 MB.
    std::string text;
    for (int i = 0; i < procedures; ++i)
        text += "Procedure P" + std::to_string(i) + " ( a ,b )  \nx = a+b\nEndProcedure\n";
    return text;
}

TEST(ReliabilityTest, OutputThatCannotBeWrittenIsAnError) {
    TempFolder folder;
    const auto messy = folder.Write("messy.pb", kMessy).string();
    // 20000 bytes go well past one block of ulimit -f, whether the shell counts 512 or 1024 bytes
    // to a block.
    std::string big;
    while (big.size() < 20000) big += kMessy;
    const auto large = folder.Write("large.pb", big).string();
    // This file takes the output that is cut short. An ignored signal stays ignored across exec,
    // so with XFSZ ignored the write beyond the limit returns an error the tool can report, where
    // the signal would have killed it.
    const std::string cut = (folder.Path() / "cut.out").string();
    struct Case {
        const char* name;
        std::string command;
    };
    // Opening /dev/full succeeds and only writing to it fails, so with buffered output the error
    // may first show at the final flush. A tool that did not check that flush would exit with 0.
    const Case cases[] = {
        {"printed to a full device", kFormatter + " " + messy + " > /dev/full"},
        {"diff to a full device", kFormatter + " --diff " + messy + " > /dev/full"},
        {"check listing to a full device", kFormatter + " --check " + messy + " > /dev/full"},
        {"from standard input", kFormatter + " < " + messy + " > /dev/full"},
        {"many files from workers",
         kFormatter + " -j 3 " + messy + " " + large + " " + messy + " > /dev/full"},
        // A file size limit of one block stands for a disk that fills up part way.
        {"cut short by a full disk",
         "trap '' XFSZ; ulimit -f 1; exec " + kFormatter + " " + large + " > " + cut},
    };
    for (const auto& c : cases) {
        const ToolRun run = Shell(c.command);
        EXPECT_EQ(run.exitCode, 2) << c.name << "\n" << run.err;
        EXPECT_TRUE(Contains(run.err, "kavrel-format: standard output: write error"))
            << c.name << "\n"
            << run.err;
    }
    // None of these modes may touch the input, whatever happens to the output.
    EXPECT_EQ(ReadBytes(messy), kMessy);
}

TEST(ReliabilityTest, FileChangedWhileBeingFormattedIsLeftAsItIsNow) {
    TempFolder folder;
    const std::string original = SlowToFormat();
    const auto path = folder.Write("busy.pb", original);
    const int watcher = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    // The watch must stand before the formatter starts, or its close could be missed.
    // IN_CLOSE_NOWRITE fires when a descriptor opened only for reading is closed.
    ASSERT_GE(inotify_add_watch(watcher, path.c_str(), IN_CLOSE_NOWRITE), 0);

    ToolRun run;
    // RunFormatter returns only when the tool has ended, so it needs a thread of its own. That
    // thread writes run, which may be read here only after the join.
    std::thread formatter([&] { run = RunFormatter({"-i", path.string()}); });
    // The formatter has read the file when it closes it; formatting then takes a second or more.
    pollfd ready{watcher, POLLIN, 0};
    // poll gives 1 when the event has come and 0 after 60 seconds without one.
    const bool readIt = poll(&ready, 1, 60000) == 1;
    const std::string appended = "Debug \"written meanwhile\"\n";
    if (readIt) {
        // The temporary stream closes at the end of this statement, so the added bytes are in the
        // file at once and not held in a buffer.
        std::ofstream(path, std::ios::app | std::ios::binary) << appended;
    }
    // Join before any ASSERT: a failed ASSERT returns from the test, and destroying a thread that
    // is still joinable ends the whole program.
    formatter.join();
    close(watcher);
    ASSERT_TRUE(readIt);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_TRUE(Contains(run.err, path.string() + ": changed while it was being formatted"))
        << run.err;
    // Both the old text and the added line must survive; writing the formatted result would have
    // lost the line.
    EXPECT_EQ(ReadBytes(path), original + appended);
    // No temporary file may stay behind after the refusal.
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"busy.pb"}));
}

TEST(ReliabilityTest, InPlaceReplacesRegularFilesOnly) {
    TempFolder folder;
    const auto fifo = folder.Path() / "pipe.pb";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const auto socketPath = folder.Path() / "socket.pb";
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array, so the temporary folder's path has to be short enough for
    // the whole name to fit.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    // bind alone creates the socket's entry in the folder; nobody needs to listen on it.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const auto good = folder.Write("good.pb", kMessy);

    struct Case {
        std::string path, says;
    };
    const Case cases[] = {
        {fifo.string(), "is a named pipe; -i rewrites regular files only"},
        {"/dev/null", "is a device; -i rewrites regular files only"},
        {socketPath.string(), "is a socket; -i rewrites regular files only"},
    };
    for (const auto& c : cases) {
        // Were the pipe opened, this would wait for a writer for ever.
        const ToolRun run = RunFormatter({"-i", c.path, good.string()});
        EXPECT_EQ(run.exitCode, 2) << c.path;
        EXPECT_TRUE(Contains(run.err, c.path + ": " + c.says)) << run.err;
        // The refused path comes first in the arguments, so a tidy good.pb shows that the run went
        // on past it.
        EXPECT_EQ(ReadBytes(good), kTidy);
        // Made messy again for the next round, and after the last one for the folder walk below.
        folder.Write("good.pb", kMessy);
    }
    close(listener);
    struct stat info {};
    // lstat looks at the entry itself and would show a regular file put in the pipe's place.
    ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // Inside a folder they are not PureBasic files to format; they are passed over quietly.
    const ToolRun walk = RunFormatter({"-i", folder.Path().string()});
    EXPECT_EQ(walk.exitCode, 0) << walk.err;
    // The pipe and the socket have names ending in .pb too, yet the count covers good.pb alone.
    EXPECT_EQ(walk.err, "kavrel-format: 1 of 1 file reformatted\n");
    EXPECT_EQ(ReadBytes(good), kTidy);
}

TEST(ReliabilityTest, ProtectedFilesAreRefusedAndOwnersKept) {
    TempFolder folder;
    const auto readOnly = folder.Write("read-only.pb", kMessy);
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    const auto tidyReadOnly = folder.Write("tidy-read-only.pb", kTidy);
    ASSERT_EQ(chmod(tidyReadOnly.c_str(), 0444), 0);
    const auto linked = folder.Write("linked.pb", kMessy);
    const auto otherName = folder.Path() / "other-name.pb";
    // Renaming a new file over linked.pb would leave other-name.pb with the old text and split the
    // two names apart.
    fs::create_hard_link(linked, otherName);

    ToolRun run = RunFormatter({"-i", readOnly.string(), linked.string(), tidyReadOnly.string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(Contains(run.err, readOnly.string() + ": is read-only, not rewritten")) << run.err;
    EXPECT_TRUE(Contains(run.err, linked.string() + ": has 2 hard links")) << run.err;
    // A read-only file that is already tidy needs no write, so it must not appear among the
    // errors.
    EXPECT_FALSE(Contains(run.err, tidyReadOnly.string())) << "nothing to write, nothing refused";
    EXPECT_EQ(ReadBytes(readOnly), kMessy);
    EXPECT_EQ(ReadBytes(linked), kMessy);
    struct stat info {};
    ASSERT_EQ(stat(readOnly.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0444u);
    ASSERT_EQ(stat(linked.c_str(), &info), 0);
    EXPECT_EQ(info.st_nlink, 2u);
    // The help says how to format such a file anyway, and that way keeps the links.
    EXPECT_TRUE(Contains(RunFormatter({"--help"}).out, "standard input"));
    // The result goes to a second file first, because redirecting straight onto the input would
    // empty it before it is read. cat then writes into the existing file, so both hard links show
    // the new text.
    ASSERT_EQ(Shell(kFormatter + " < " + linked.string() + " > " + folder.Path().string() +
                    "/t && cat " + folder.Path().string() + "/t > " + linked.string())
                  .exitCode,
              0);
    EXPECT_EQ(ReadBytes(otherName), kTidy);

    // Everything above has run by now. Without the superuser the test is reported as skipped, but
    // an earlier failure still counts.
    if (geteuid() != 0) GTEST_SKIP() << "giving files to other users needs the superuser";
    // Someone else's file that its mode does not let us write is theirs to change.
    const auto theirs = folder.Write("theirs.pb", kMessy);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(theirs.c_str(), 0644), 0);
    // One we may write keeps its owner and group.
    const auto shared = folder.Write("shared.pb", kMessy);
    ASSERT_EQ(chown(shared.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0666), 0);
    // The superuser could write both files, so the refusal has to come from the mode bits: 0644
    // gives others no write permission, 0666 does.
    run = RunFormatter({"-i", theirs.string(), shared.string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(Contains(run.err, theirs.string() + ": is read-only")) << run.err;
    EXPECT_EQ(ReadBytes(theirs), kMessy);
    EXPECT_EQ(ReadBytes(shared), kTidy);
    ASSERT_EQ(stat(shared.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
}

// Finds direct children by reading the parent id from the stat file of each process in /proc. A
// process that ends during the walk leaves an empty line and is passed over.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The second field is the program's name in brackets, and the name may itself hold blanks
        // or brackets. Searching from the end finds the true close: in "12 (a) b) S 7" the state
        // is S and the parent 7.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            children.push_back(std::stoi(name));
    }
    return children;
}

// A process counts as gone when its stat file cannot be read, or when it is a zombie: it has ended
// then, and only waits for its new parent to collect it.
bool Gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const auto close = line.rfind(')');
    // A blank follows the bracket, so the state letter stands two places after it.
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

TEST(ReliabilityTest, WorkersEndWithTheirParent) {
    TempFolder folder;
    std::vector<std::string> args = {"-i", "-j", "3"};
    const std::string original = SlowToFormat();
    for (const char* name : {"a.pb", "b.pb", "c.pb"})
        args.push_back(folder.Write(name, original).string());
    // Forked by hand because the test needs the process id, both to find the workers and to kill
    // their parent.
    const pid_t parent = fork();
    if (parent == 0) {
        std::vector<char*> argv{const_cast<char*>(kFormatter.c_str())};
        // These pointers lead into the strings of args, which stay unchanged until execv.
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(kFormatter.c_str(), argv.data());
        // Reached only if execv fails. _exit leaves at once, so the child does not run the rest of
        // the tests or the exit handlers it shares with the test program.
        _exit(127);
    }
    std::vector<pid_t> workers;
    // Looks every 10 ms, for about 5 seconds at most, until all three workers are there.
    for (int wait = 0; wait < 500 && workers.size() < 3; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        workers = ChildrenOf(parent);
    }
    // SIGKILL cannot be caught, so the parent gets no chance to stop its workers. The kill and the
    // wait come before the ASSERT so that a wrong count does not leave the parent running.
    kill(parent, SIGKILL);
    waitpid(parent, nullptr, 0);
    ASSERT_EQ(workers.size(), 3u);
    for (const pid_t worker : workers) {
        bool gone = false;
        // Each worker gets about one second to end.
        for (int wait = 0; wait < 100 && !gone; ++wait) {
            gone = Gone(worker);
            if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(gone) << "worker " << worker << " outlived its parent";
    }
    // None of them went on to rewrite its file.
    for (std::size_t i = 3; i < args.size(); ++i) EXPECT_EQ(ReadBytes(args[i]), original);
}

TEST(ReliabilityTest, StaleTemporariesOfOurOwnAreRemovedAndNothingElse) {
    TempFolder folder;
    const auto file = folder.Write("a.pb", kMessy);
    const std::vector<std::string> names = {
        ".a.pb.kavrel-AbC123",  // ours and old: removed
        ".a.pb.kavrel-Fresh1",  // ours but recent: another run may be writing it
        ".b.pb.kavrel-Q1w2E3",  // ours, old, of another file in the folder: removed
        "a.pb.kavrel-Z9y8X7",   // no leading dot: not a name we give
        ".a.pb.kavrel-1234567", // seven characters: not a name we give
        ".a.pb.kavrel-ab_123",  // not mkstemp's characters
        ".a.pb.kavrel-Linked",  // a hard link to something else
        ".a.pb.kavrel-Subdir",  // a folder
        ".a.pb.kavrel-Symlnk",  // a link
    };
    for (const auto& name : names) {
        if (name.ends_with("Subdir")) {
            fs::create_directory(folder.Path() / name);
        } else if (name.ends_with("Symlnk")) {
            fs::create_symlink(file, folder.Path() / name);
        } else {
            folder.Write(name, "half a file");
        }
    }
    // Now the name and keep.txt are one file with two links, which is what must keep it from being
    // removed.
    fs::create_hard_link(folder.Path() / ".a.pb.kavrel-Linked", folder.Path() / "keep.txt");
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
    for (const auto& name : names) {
        // last_write_time follows links, so ageing the symbolic link would change a.pb instead.
        // Fresh1 keeps the time of its creation.
        if (!name.ends_with("Fresh1") && !name.ends_with("Symlnk"))
            fs::last_write_time(folder.Path() / name, old);
    }

    const ToolRun run = RunFormatter({"-i", file.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(run.err, "removed " + (folder.Path() / ".a.pb.kavrel-AbC123").string()))
        << run.err;
    EXPECT_EQ(ReadBytes(file), kTidy);
    std::vector<std::string> expected = {"a.pb", "keep.txt"};
    for (const auto& name : names)
        if (!name.ends_with("AbC123") && !name.ends_with("Q1w2E3")) expected.push_back(name);
    // Entries are compared as one sorted list, so a file removed too many and a file left over
    // both fail.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.Entries(), expected);
}

TEST(ReliabilityTest, InputsAboveTheSizeLimitAreRefused) {
    TempFolder folder;
    // kMessy is 22 bytes, so the loop stops at 137 copies, 3014 bytes: above 2K (2048) and below
    // 4K (4096).
    std::string text;
    while (text.size() < 3000) text += kMessy;
    const auto path = folder.Write("three-k.pb", text);
    const auto small = folder.Write("small.pb", kMessy);
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int exitCode;
        std::string says;
    };
    // The limit is inclusive: at 3014 the file is read and --check answers 1 because it is messy,
    // at 3013 it is refused with 2. An empty says matches any error output, so those rows rest on
    // the exit code.
    const Case cases[] = {
        {{"--max-size", "2K", path.string(), small.string()},
         "",
         2,
         path.string() + ": larger than 2048 bytes (--max-size raises the limit)"},
        {{"--max-size", "2K"}, text, 2, "<stdin>: larger than 2048 bytes"},
        {{"--max-size", "2K", "-i", path.string(), small.string()}, "", 2, "larger than 2048"},
        {{"--max-size", "4K", path.string()}, "", 0, ""},
        {{"--max-size", std::to_string(text.size()), "--check", path.string()}, "", 1, ""},
        {{"--max-size", std::to_string(text.size() - 1), "--check", path.string()},
         "",
         2,
         "larger than " + std::to_string(text.size() - 1)},
        {{"--max-size", "lots", path.string()}, "", 2, "--max-size"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunFormatter(c.args, c.input);
        EXPECT_EQ(run.exitCode, c.exitCode) << ::testing::PrintToString(c.args) << run.err;
        EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
    }
    EXPECT_EQ(ReadBytes(path), text);
    // The -i row rewrote the small file although it refused the large one beside it.
    EXPECT_EQ(ReadBytes(small), kTidy);
    // A device that never ends is read only up to the limit.
    const ToolRun zero = RunFormatter({"/dev/zero", small.string()});
    EXPECT_EQ(zero.exitCode, 2);
    // No --max-size is given here, so this is the default limit: 32 * 1024 * 1024 bytes.
    EXPECT_TRUE(Contains(zero.err, "/dev/zero: larger than 33554432 bytes")) << zero.err;
    // Nothing of the refused device is printed, only the small file, which is already tidy from
    // the -i row.
    EXPECT_EQ(zero.out, kTidy);
}

#ifndef KAVREL_TEST_ASAN // the sanitizer's shadow memory does not fit under a memory limit
TEST(ReliabilityTest, OutOfMemoryCostsOnlyItsFile) {
    TempFolder folder;
    // Some 50 MB: the file, the editor's copy and the result alone are more than the limit allows.
    const std::string bigText = SlowToFormat(1000000);
    const auto big = folder.Write("big.pb", bigText).string();
    // ulimit -v counts in units of 1024 bytes and holds for the formatter and any workers it
    // starts. --max-size is raised because the 50 MB file would otherwise be refused for its size
    // before memory ran out.
    const std::string limited = "ulimit -v 100000; exec " + kFormatter + " --max-size 1G ";
    for (const std::string mode : {"", "--diff", "--check", "-i"}) {
        for (const std::string jobs : {"-j 1", "-j 3"}) {
            // Both small files are written anew each round, since -i leaves them tidy. They stand
            // on either side of the big one to show that the work before and after it is kept.
            const auto first = folder.Write("first.pb", kMessy).string();
            const auto last = folder.Write("last.pb", kMessy).string();
            const ToolRun run =
                Shell(limited + mode + " " + jobs + " " + first + " " + big + " " + last);
            const std::string name = "mode '" + mode + "' " + jobs;
            EXPECT_EQ(run.exitCode, 2) << name;
            EXPECT_TRUE(Contains(run.err, big + ": not formatted: out of memory")) << name << "\n"
                                                                                   << run.err;
            // The texts are compared inside EXPECT_TRUE, and only the size is printed, so a
            // failure does not put 50 MB into the log.
            if (mode == "") {
                // Printed output keeps the file it could not format, as it was.
                EXPECT_TRUE(run.out == kTidy + bigText + kTidy) << name << ": " << run.out.size();
            } else if (mode == "--check") {
                // The big file was never judged, so it is named among the errors and not in this
                // listing.
                EXPECT_EQ(run.out, first + "\n" + last + "\n") << name;
            } else if (mode == "-i") {
                EXPECT_EQ(ReadBytes(first), kTidy) << name;
                EXPECT_EQ(ReadBytes(last), kTidy) << name;
            } else {
                // The diff header shows the path without its leading slash, as relative_path gives
                // it.
                EXPECT_TRUE(Contains(run.out, "+++ b/" + fs::path(last).relative_path().string()))
                    << name;
            }
        }
    }
}
#endif

} // namespace
} // namespace kavrel::formatter::testing

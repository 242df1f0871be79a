// -i rewrites only what changes, atomically: the file keeps its permissions and links, a failed
// write leaves it exactly as it was, with no temporary behind, and so does a batch of rewrites
// that is given up or whose worker dies.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <map>

#include "formatter/in_place_write.h"
#include "formatter/temporary_files.h"
#include "formatter/worker_pool.h"
#include "tool_runner.h"

namespace kavrel::formatter::testing {
namespace {

namespace fs = std::filesystem;

const std::string kMessy = "If a ,b  \nx = 1\nEndIf\n";
const std::string kTidy = "If a, b\n  x = 1\nEndIf\n";

struct stat StatOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

TEST(InPlaceTest, RewritesWhatChangesKeepingPermissionsAndLinks) {
    TempFolder folder;
    const auto messy = folder.Write("messy.pb", kMessy);
    const auto tidy = folder.Write("tidy.pb", kTidy);
    const auto target = folder.Write("real/target.pb", kMessy);
    const auto link = folder.Path() / "link.pb";
    fs::create_symlink(target, link);
    ASSERT_EQ(chmod(messy.c_str(), 0640), 0);
    const auto tidyBefore = StatOf(tidy);

    const ToolRun run = RunFormatter({"-i", messy.string(), tidy.string(), link.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadBytes(messy), kTidy);
    EXPECT_EQ(StatOf(messy).st_mode & 07777, 0640u);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(target), kTidy);
    // An unchanged file is not written at all.
    EXPECT_EQ(StatOf(tidy).st_ino, tidyBefore.st_ino);
    EXPECT_EQ(StatOf(tidy).st_mtim.tv_nsec, tidyBefore.st_mtim.tv_nsec);
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"link.pb", "messy.pb", "real",
                                                          "real/target.pb", "tidy.pb"}));
}

// Where a rewrite puts its temporary and which folder it flushes: a link's target's folder, and
// for a file that is none its own folder, however its path names it.
TEST(InPlaceTest, RealFolderOfEachFileFollowsLinksAndNamesAlike) {
    TempFolder folder;
    folder.Write("a/file.pb", kMessy);
    folder.Write("b/target.pb", kMessy);
    fs::create_symlink(folder.Path() / "b" / "target.pb", folder.Path() / "a" / "link.pb");
    fs::create_symlink(folder.Path() / "b", folder.Path() / "linked-folder");
    const std::string root = fs::canonical(folder.Path()).string();
    const std::string base = folder.Path().string();
    struct Case {
        std::string path, folder;
    };
    const Case cases[] = {
        {base + "/a/file.pb", root + "/a"},
        {base + "/a/link.pb", root + "/b"}, // the same folder as named, another as real
        {base + "/a/../b/target.pb", root + "/b"},
        {base + "/linked-folder/target.pb", root + "/b"},
        {base + "/a/missing.pb", ""},
    };
    RealFolders real;
    for (int round = 0; round < 2; ++round) // the second from what the first resolved
        for (const Case& c : cases) EXPECT_EQ(real.Of(c.path), c.folder) << c.path;
}

TEST(InPlaceTest, FailedWriteLeavesTheFileWholeAndNoTemporary) {
    TempFolder folder;
    // Larger than the shell's file size limit below (one block of 512 bytes), so the write of
    // the temporary fails part way; the small file fits and is still rewritten.
    std::string big;
    while (big.size() < 4000) big += "If a ,b\nEndIf  \n";
    const auto large = folder.Write("large.pb", big);
    const auto small = folder.Write("small.pb", kMessy);
    const std::string command = "trap '' XFSZ; ulimit -f 1; exec " +
                                std::string(KAVREL_FORMAT_BINARY) + " -i " + large.string() + " " +
                                small.string();
    const ToolRun run = RunProgram("/bin/bash", {"-c", command});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(large.string() + ": write error"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the file is unchanged"), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(large), big);
    EXPECT_EQ(ReadBytes(small), kTidy);
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"large.pb", "small.pb"}));
}

// A change that keeps the size and puts the modification time back still shows in the bytes.
TEST(InPlaceTest, RewriteSeesAChangeThatKeepsSizeAndTime) {
    TempFolder folder;
    const auto path = folder.Write("f.pb", kMessy);
    const ReadResult read = ReadWholeFile(path.string());
    ASSERT_TRUE(read.ok);
    struct stat before = StatOf(path);
    std::string edited = kMessy;
    edited[0] = 'I', edited[1] = 'F';
    WriteBytes(path, edited);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(ReplaceFileAtomically(path.string(), kTidy, read),
              "changed while it was being formatted; left as it is now");
    EXPECT_EQ(ReadBytes(path), edited);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"f.pb"});
    // Unchanged, it is rewritten.
    const ReadResult again = ReadWholeFile(path.string());
    EXPECT_EQ(ReplaceFileAtomically(path.string(), kTidy, again), "");
    EXPECT_EQ(ReadBytes(path), kTidy);
}

// A batch holds every temporary until Finish, then renames each after its own last look: a file
// changed or removed meanwhile keeps what it has, and the others are rewritten.
TEST(InPlaceTest, BatchRenamesEachTemporaryAfterItsOwnLastLook) {
    TempFolder folder;
    const std::vector<std::string> names = {"a.pb", "b.pb", "c.pb", "d.pb"};
    std::vector<fs::path> paths;
    for (const auto& name : names) paths.push_back(folder.Write(name, kMessy));
    const auto readOnly = folder.Write("e.pb", kMessy);
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);

    RewriteBatch batch;
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(batch.Add(i, paths[i].string(), kTidy, ReadWholeFile(paths[i].string())), "");
    // Refused at once, and not part of the batch.
    EXPECT_EQ(batch.Add(9, readOnly.string(), kTidy, ReadWholeFile(readOnly.string())),
              "is read-only, not rewritten");
    EXPECT_EQ(batch.Size(), 4u);
    EXPECT_EQ(temporaries::Held().size(), 4u);
    EXPECT_EQ(folder.Entries().size(), 9u) << "four temporaries beside the five files";

    const std::string appended = "Debug 1\n";
    WriteBytes(paths[1], kMessy + appended);
    fs::remove(paths[2]);
    const auto outcomes = batch.Finish();
    const std::string changed = "changed while it was being formatted; left as it is now";
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_EQ(outcomes[0], (std::pair<std::size_t, std::string>{0, ""}));
    EXPECT_EQ(outcomes[1], (std::pair<std::size_t, std::string>{1, changed}));
    EXPECT_EQ(outcomes[2], (std::pair<std::size_t, std::string>{2, changed}));
    EXPECT_EQ(outcomes[3], (std::pair<std::size_t, std::string>{3, ""}));
    EXPECT_EQ(ReadBytes(paths[0]), kTidy);
    EXPECT_EQ(ReadBytes(paths[1]), kMessy + appended);
    EXPECT_EQ(ReadBytes(paths[3]), kTidy);
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"a.pb", "b.pb", "d.pb", "e.pb"}));
    EXPECT_TRUE(temporaries::Held().empty());
    EXPECT_EQ(batch.Size(), 0u);
}

// A batch given up before Finish (its run ended another way) leaves every file as it was.
TEST(InPlaceTest, BatchGivenUpLeavesNoTemporaryAndEveryFileAsItWas) {
    TempFolder folder;
    {
        RewriteBatch batch;
        for (const std::string name : {"a.pb", "b.pb", "c.pb"}) {
            const auto path = folder.Write(name, kMessy);
            EXPECT_EQ(batch.Add(0, path.string(), kTidy, ReadWholeFile(path.string())), "");
        }
        EXPECT_EQ(folder.Entries().size(), 6u);
    }
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"a.pb", "b.pb", "c.pb"}));
    for (const std::string name : {"a.pb", "b.pb", "c.pb"})
        EXPECT_EQ(ReadBytes(folder.Path() / name), kMessy);
    EXPECT_TRUE(temporaries::Held().empty());
}

// A worker killed while it holds a batch of temporaries written but not renamed: the parent
// removes them, the files of that batch are as they were, and every other file is rewritten
// whole.
TEST(InPlaceTest, WorkerKilledWithABatchWrittenLeavesNoTemporaryAndNoFileHalfWay) {
    TempFolder folder;
    constexpr std::size_t kFiles = 24;
    std::vector<std::string> names, paths;
    for (std::size_t i = 0; i < kFiles; ++i) {
        names.push_back("f" + std::to_string(100 + i) + ".pb");
        paths.push_back(folder.Write(names.back(), kMessy).string());
    }
    const pid_t parent = getpid();
    const auto mark = folder.Path().parent_path() / (folder.Path().filename().string() + ".died");
    RewriteBatch batch;
    Settling settling;
    settling.maxPending = temporaries::kHeldAtOnce;
    std::map<std::size_t, std::string> failures;
    settling.settle = [&](PendingJobs& pending) {
        for (const auto& [index, failure] : batch.Finish())
            for (auto& [job, result] : pending)
                if (job == index && !failure.empty()) result = {1, failure, {}};
    };
    std::map<std::size_t, JobResult> results;
    RunJobs(
        std::vector<std::uint64_t>(kFiles, 1), 3,
        [&](std::size_t i) {
            // The first worker to hold three temporaries dies at its next file.
            if (batch.Size() >= 3 && getpid() != parent &&
                open(mark.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600) >= 0)
                raise(SIGKILL);
            const std::string failure = batch.Add(i, paths[i], kTidy, ReadWholeFile(paths[i]));
            return JobResult{
                static_cast<std::uint8_t>(failure.empty() ? 0 : 1), failure, {}, failure.empty()};
        },
        [&](std::size_t index, JobResult result) { results[index] = std::move(result); }, 2,
        settling);
    ASSERT_TRUE(fs::remove(mark)) << "no worker held three temporaries";
    EXPECT_EQ(folder.Entries(), names);
    ASSERT_EQ(results.size(), kFiles);
    std::size_t lost = 0;
    for (std::size_t i = 0; i < kFiles; ++i) {
        const std::string now = ReadBytes(paths[i]);
        if (results[i].status == 2) {
            ++lost;
            EXPECT_EQ(now, kMessy) << names[i];
        } else {
            EXPECT_EQ(results[i].status, 0) << names[i] << ": " << results[i].error;
            EXPECT_EQ(now, kTidy) << names[i];
        }
    }
    EXPECT_GE(lost, 4u) << "the file it was on and the three it held";
}

} // namespace
} // namespace kavrel::formatter::testing

// -i rewrites only what changes, atomically: the file keeps its permissions and links, and a
// failed write leaves it exactly as it was, with no temporary behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "formatter/in_place_write.h"
#include "formatter/temporary_files.h"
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

} // namespace
} // namespace kavrel::formatter::testing

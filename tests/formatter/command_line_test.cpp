// kavrel-format run as a user runs it: modes, exit codes, messages, folders, and many files.
#include <gtest/gtest.h>

#include <algorithm>

#include "formatter/format_source.h"
#include "tool_runner.h"

namespace kavrel::formatter::testing {
namespace {

// Two of the three lines need work: the first for its blanks around "(", "," and ")" and at its
// end, the second for its indentation. The last line already stands as it should, so the diff test
// gets a context line from it.
const std::string kMessy = "Procedure Foo ( a ,b )  \nx = 1\nEndProcedure\n";
// What the default options make of kMessy, with a step of two spaces. It doubles as input that
// must come back unchanged, so a new default has to be carried over here.
const std::string kTidy = "Procedure Foo(a, b)\n  x = 1\nEndProcedure\n";

TEST(CommandLineTest, VersionIsOneLine) {
    const ToolRun version = RunFormatter({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // Searching backwards from position 0 can match nowhere but at the start, so this is a prefix
    // test that leaves the version itself open.
    EXPECT_EQ(version.out.rfind("kavrel-format ", 0), 0u) << version.out;
    EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1);
}

TEST(CommandLineTest, StandardInputToStandardOutput) {
    const ToolRun run = RunFormatter({}, kMessy);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, kTidy);
    EXPECT_EQ(run.err, "");
    // "-" names standard input explicitly. Each of these runs changes one option from the
    // defaults, so just the indentation or the line ends may differ from kTidy.
    EXPECT_EQ(RunFormatter({"-", "--tab-width", "4"}, kMessy).out,
              "Procedure Foo(a, b)\n    x = 1\nEndProcedure\n");
    EXPECT_EQ(RunFormatter({"--use-tabs"}, kMessy).out,
              "Procedure Foo(a, b)\n\tx = 1\nEndProcedure\n");
    EXPECT_EQ(RunFormatter({"--eol", "crlf"}, kMessy).out,
              "Procedure Foo(a, b)\r\n  x = 1\r\nEndProcedure\r\n");
    EXPECT_EQ(RunFormatter({"--eol", "lf"}, "a ,b\r\nc\r\n").out, "a, b\nc\n");
    // Empty input must stay empty: no line end is added to it.
    EXPECT_EQ(RunFormatter({}, "").out, "");
}

TEST(CommandLineTest, CheckListsWhatWouldChangeAndChangesNothing) {
    TempFolder folder;
    const auto messy = folder.Write("messy.pb", kMessy);
    const auto tidy = folder.Write("tidy.pb", kTidy);
    // The tidy file goes first, so the listing shows that a file without changes is passed over
    // and that one file needing changes is enough for exit code 1.
    const ToolRun run = RunFormatter({"--check", tidy.string(), messy.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, messy.string() + "\n");
    EXPECT_EQ(ReadBytes(messy), kMessy);

    const ToolRun clean = RunFormatter({"--check", tidy.string()});
    EXPECT_EQ(clean.exitCode, 0);
    EXPECT_EQ(clean.out, "");
    // Standard input has no path to list, so a fixed name takes its place in the output.
    EXPECT_EQ(RunFormatter({"--check", "-"}, kMessy).out, "<stdin>\n");
}

TEST(CommandLineTest, DiffShowsTheChangeWithoutMakingIt) {
    TempFolder folder;
    const auto messy = folder.Write("messy.pb", kMessy);
    const auto tidy = folder.Write("tidy.pb", kTidy);
    // Without --check a difference is no failure, hence exit code 0. The tidy file adds nothing to
    // the output, not even a header.
    const ToolRun run = RunFormatter({"--diff", messy.string(), tidy.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The test runs outside the folder: the path goes without its root, as git writes it.
    const std::string name = messy.relative_path().string();
    // Both sides of the hunk count three lines: two removed plus the EndProcedure context line for
    // the old text, two added plus the same context line for the new.
    EXPECT_EQ(run.out, "--- a/" + name + "\n+++ b/" + name +
                           "\n@@ -1,3 +1,3 @@\n-Procedure Foo ( a ,b )  \n"
                           "-x = 1\n+Procedure Foo(a, b)\n+  x = 1\n EndProcedure\n");
    EXPECT_EQ(ReadBytes(messy), kMessy);
    // With --check as well, the exit code tells whether anything would change.
    EXPECT_EQ(RunFormatter({"--diff", "--check", messy.string()}).exitCode, 1);
    EXPECT_EQ(RunFormatter({"--diff", "--check", tidy.string()}).out, "");
}

TEST(CommandLineTest, UnreadablePathIsReportedAndTheOthersAreStillDone) {
    TempFolder folder;
    const auto first = folder.Write("a.pb", kMessy);
    const auto last = folder.Write("c.pb", kMessy);
    const std::string missing = (folder.Path() / "b.pb").string();
    // A path that goes through a regular file as if it were a folder fails in another way than a
    // missing name. Just the path and its colon are checked below, not the system's wording.
    const std::string notAFolder = (first / "inside.pb").string();
    // The two bad paths stand between the good ones, so a tidy last file proves that the run went
    // on after both failures.
    const ToolRun run = RunFormatter({"-i", first.string(), missing, notAFolder, last.string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(missing + ": No such file or directory"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(notAFolder + ":"), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(first), kTidy);
    EXPECT_EQ(ReadBytes(last), kTidy);
    // A --check that also finds changes still exits 2: the trouble comes first.
    EXPECT_EQ(RunFormatter({"--check", missing, folder.Write("d.pb", kMessy).string()}).exitCode,
              2);
}

TEST(CommandLineTest, BinaryFileIsRefusedAndLeftAlone) {
    TempFolder folder;
    // The length is given because construction from a bare pointer would stop at the first NUL.
    // Ten bytes are the nine written here plus the literal's own terminating NUL. The blank before
    // the comma is one the formatter would remove from source text, so unchanged bytes show that
    // no formatting took place.
    const std::string binary("PK\x03\x04\0\0 ,\n", 10);
    const auto path = folder.Write("data.pb", binary);
    const auto good = folder.Write("good.pb", kMessy);
    const ToolRun run = RunFormatter({"-i", path.string(), good.string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(path.string() + ": binary file"), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(path), binary);
    EXPECT_EQ(ReadBytes(good), kTidy);
    // Printed, it passes through untouched, so the output stays whole.
    const ToolRun printed = RunFormatter({}, binary);
    EXPECT_EQ(printed.exitCode, 2);
    EXPECT_EQ(printed.out, binary);
}

TEST(CommandLineTest, FolderWalksTakeSourceFilesAndLeaveOutWhatIsNotTheUsers) {
    TempFolder folder;
    // Each file holds text that needs formatting, even those a walk should pass over, so a --check
    // listing names exactly the files that were taken.
    for (const char* name : {"b.pb",
                             "a/x.PBI",
                             "a/deeper/y.pb",
                             "notes.txt",
                             "a/x.pb.bak",
                             "readme.md",
                             "z.Pb",
                             "form.pbf",
                             "a/Form2.PBF",
                             ".hidden.pb",
                             ".git/hooks/h.pb",
                             "a/.cache/c.pb",
                             "build/gen.pb",
                             "build/CMakeCache.txt",
                             "out/o.pb",
                             "out/CACHEDIR.TAG",
                             "lib/gen_1.pb",
                             "lib/keep.pb",
                             "lib/old/gen_2.pb",
                             "vendor/v.pbi"})
        folder.Write(name, kMessy);
    const std::string root = folder.Path().string();
    // Runs --check and returns the listing with the temporary root cut off. Exit code 1 is
    // expected each time, so a call must leave at least one file to be listed.
    auto check = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "--check");
        const ToolRun run = RunFormatter(args);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        std::string listed = run.out;
        // Each turn erases one occurrence of the root and searches again, so the text shrinks
        // until none is left.
        for (std::size_t at; (at = listed.find(root + "/")) != std::string::npos;)
            listed.erase(at, root.size() + 1);
        return listed;
    };
    // The comparison fixes the order too: sorted by path, with upper case before lower, which is
    // why a/Form2.PBF precedes a/deeper/y.pb in the next listing.
    EXPECT_EQ(check({root}), "a/deeper/y.pb\na/x.PBI\nb.pb\nlib/gen_1.pb\nlib/keep.pb\n"
                             "lib/old/gen_2.pb\nvendor/v.pbi\nz.Pb\n");
    EXPECT_EQ(check({"--include-forms", root}),
              "a/Form2.PBF\na/deeper/y.pb\na/x.PBI\nb.pb\nform.pbf\nlib/gen_1.pb\n"
              "lib/keep.pb\nlib/old/gen_2.pb\nvendor/v.pbi\nz.Pb\n");
    // Names, the ends of paths, and folders, which are then not entered.
    EXPECT_EQ(check({"--exclude", "gen_*", "--exclude", "vendor", "--exclude", "*.PBI", root}),
              "a/deeper/y.pb\nb.pb\nlib/keep.pb\nz.Pb\n");
    EXPECT_EQ(check({"--exclude", "lib/*.pb", "--exclude", "a/**", root}),
              "b.pb\nlib/old/gen_2.pb\nvendor/v.pbi\nz.Pb\n");
    // "**" also stands for no folder at all, so both lib/gen_1.pb and lib/old/gen_2.pb are left
    // out. The pattern's "lib/" matches although the walk itself starts inside lib.
    EXPECT_EQ(check({"--exclude=lib/**/gen_*.pb", root + "/lib"}), "lib/keep.pb\n");
    // Whatever is named is taken: a hidden or build folder, a form, any extension, an excluded
    // file.
    EXPECT_EQ(check({"--exclude", "*.pbf", "--exclude", "gen_*", root + "/.git", root + "/build",
                     root + "/form.pbf", root + "/notes.txt", root + "/lib/gen_1.pb"}),
              ".git/hooks/h.pb\nbuild/gen.pb\nform.pbf\nnotes.txt\nlib/gen_1.pb\n");
}

TEST(CommandLineTest, EachFileIsDoneOnceUnderTheFirstNameThatLeadsToIt) {
    TempFolder folder;
    const std::string root = folder.Path().string();
    folder.Write("a.pb", kMessy);
    folder.Write("sub/c.pb", kMessy);
    // A second name for the same file: the cases below hold only if files are told apart by what a
    // path leads to, not by its spelling.
    std::filesystem::create_symlink(folder.Path() / "a.pb", folder.Path() / "link.pb");
    struct Case {
        std::vector<std::string> named;
        std::string listed;
    };
    // The listing keeps the spelling of the first name that reached the file. With "sub" ahead of
    // ".", c.pb appears as sub/c.pb and the later walk adds just ./a.pb.
    const Case cases[] = {
        {{"a.pb", "a.pb"}, "a.pb\n"},          {{"a.pb", "./a.pb", "sub/../a.pb"}, "a.pb\n"},
        {{"a.pb", "."}, "a.pb\n./sub/c.pb\n"}, {{"sub", "sub/c.pb", "."}, "sub/c.pb\n./a.pb\n"},
        {{"link.pb", "a.pb"}, "link.pb\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--check"};
        // Joined as plain text, so that "./" and "sub/.." reach the tool as written; a normalised
        // path would make the spellings equal beforehand.
        for (const auto& name : c.named) args.push_back(root + "/" + name);
        const ToolRun run = RunFormatter(args);
        EXPECT_EQ(run.exitCode, 1) << c.listed << run.err;
        std::string listed = run.out;
        for (std::size_t at; (at = listed.find(root + "/")) != std::string::npos;)
            listed.erase(at, root.size() + 1);
        EXPECT_EQ(listed, c.listed);
    }
    // Two workers on one file would each see the other's rewrite as a change under it.
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Restored before each attempt, since the previous one left the file tidy and there would
        // be no rewrite to collide with. Several attempts give a timing-dependent clash more
        // chances to show.
        folder.Write("a.pb", kMessy);
        const ToolRun run = RunFormatter({"-i", "-j", "4", root + "/a.pb", root + "/a.pb", root});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ReadBytes(folder.Path() / "a.pb"), kTidy);
    }
}

TEST(CommandLineTest, ManyFilesInParallelGiveWhatOneWorkerGives) {
    TempFolder folder;
    std::vector<std::string> args;
    // File i has i + 1 "If" lines and as many "EndIf" lines, so the work per file varies and
    // parallel workers are likely to finish out of order. Starting the names at 100 keeps the
    // numbers equally wide.
    for (int i = 0; i < 60; ++i) {
        std::string text;
        for (int k = 0; k <= i; ++k) text += "If a" + std::to_string(k) + " ,b\n";
        for (int k = 0; k <= i; ++k) text += "EndIf  \n";
        args.push_back(folder
                           .Write("f" + std::to_string(100 + i) + ".pb",
                                  i % 7 == 3 ? FormatSource(text, {}).text : text)
                           .string());
    }
    auto with = [&](std::vector<std::string> options) {
        options.insert(options.end(), args.begin(), args.end());
        return options;
    };
    const ToolRun one = RunFormatter(with({"-j", "1"}));
    const ToolRun many = RunFormatter(with({"-j", "8"}));
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_EQ(many.exitCode, 0);
    // With several files printed to one stream, equal output means that the texts come out whole
    // and in the same order however the work was shared out.
    EXPECT_EQ(many.out, one.out);
    EXPECT_EQ(many.err, "");
    const ToolRun checkOne = RunFormatter(with({"--check", "-j", "1"}));
    const ToolRun checkMany = RunFormatter(with({"--check", "-j", "8"}));
    EXPECT_EQ(checkMany.exitCode, 1);
    EXPECT_EQ(checkMany.out, checkOne.out);
    // i % 7 == 3 holds for 3, 10, 17 and so on up to 59, nine files written already formatted,
    // which leaves 51 to list. This also requires FormatSource's default options to agree with the
    // tool's.
    EXPECT_EQ(std::count(checkMany.out.begin(), checkMany.out.end(), '\n'), 60 - 9);

    // Kept last because it rewrites the files the earlier runs compare. The check after it shows
    // that formatted output needs no second pass.
    ASSERT_EQ(RunFormatter(with({"-i", "-j", "8"})).exitCode, 0);
    EXPECT_EQ(RunFormatter(with({"--check", "-j", "8"})).exitCode, 0);
}

} // namespace
} // namespace kavrel::formatter::testing

// kavrel-format as `cmake --install` leaves it, used where users use it: in a Git hook, its diffs
// handed to git apply and patch, its messages for a bad command line, its version line.
#include <gtest/gtest.h>

#include <pcre.h>

#include <regex>
#include <set>
#include <sstream>

#include "formatter/editorconfig.h"
#include "tool_runner.h"

namespace kavrel::formatter::testing {
namespace {

namespace fs = std::filesystem;

// The two texts are a pair compared byte for byte: kTidy is exactly what a run with default
// settings must make of kMessy. The difference covers the blanks inside the parentheses and round
// the comma, the trailing blanks and the two-space indentation, so changing one text means
// changing the other.
const std::string kMessy = "Procedure Foo ( a ,b )  \nx = 1\nEndProcedure\n";
const std::string kTidy = "Procedure Foo(a, b)\n  x = 1\nEndProcedure\n";

// Turns each line feed into end, so "a\nb" with "\r\n" gives "a\r\nb"; a text without a final line
// end still has none afterwards. The input must use line feeds alone, as a "\r\n" already in it
// would come out as "\r\r\n".
std::string WithEnds(std::string text, const std::string& end) {
    if (end == "\n") return text;
    std::string out;
    for (const char c : text) out += c == '\n' ? end : std::string(1, c);
    return out;
}

// The lines of the first ```sh block of the README that begins with first.
std::string ReadmeScript(const std::string& first) {
    std::istringstream readme(ReadBytes(fs::path(KAVREL_SOURCE_DIR) / "README.md"));
    std::string script;
    // inside is true between the fences of a shell block, and wanted once the line looked for has
    // been met in that block. Lines are collected only while both hold.
    bool inside = false, wanted = false;
    for (std::string line; std::getline(readme, line);) {
        // A fence either ends the wanted block, which finishes the search, or switches inside. The
        // language is compared in full, so a block in another language leaves inside false, and
        // its bare closing fence cannot open a block by mistake.
        if (line.starts_with("```")) {
            if (inside && wanted) return script;
            inside = !inside && line == "```sh";
            wanted = false;
            continue;
        }
        // The whole line must equal first. The test comes before the append below, so the matching
        // line is itself part of the script, which a hook needs for its "#!" line.
        if (inside && script.empty() && line == first) wanted = true;
        if (inside && wanted) script += line + "\n";
    }
    // Reached when no closing fence ended a wanted block. With no match at all the result is
    // empty, which the check for "git show" in HookedRepository then reports.
    return script;
}

// A scratch repository with the README's hook installed, and nothing of the user's Git setup.
class HookedRepository {
public:
    // The order matters: the home folder has to exist before Git runs with it, and init has to
    // create .git before the hook goes in. The hook is in place before the first commit, so that
    // commit already runs through it.
    HookedRepository() {
        const std::string hook = ReadmeScript("#!/bin/sh");
        // EXPECT rather than ASSERT, since GoogleTest's fatal assertions cannot be used in a
        // constructor. A failed setup is reported, and the test that made the object still goes
        // on.
        EXPECT_NE(hook.find("git show"), std::string::npos) << hook;
        folder_.Write(".git-home/.keep", "");
        EXPECT_EQ(Git("init -q").exitCode, 0);
        folder_.Write(".git/hooks/pre-commit", hook);
        // Git passes over a hook that is not executable, and the unformatted commits these tests
        // expect to be refused would then go through.
        fs::permissions(folder_.Path() / ".git/hooks/pre-commit", fs::perms::owner_all);
        folder_.Write(".gitignore", ".git-home/\n");
        folder_.Write("README.txt", "not PureBasic ,at all  \n");
        // README.txt has a blank before its comma and blanks at its end, so this commit also shows
        // that the hook lets a badly spaced file through when it is not PureBasic.
        EXPECT_EQ(Git("add -A && git commit -q -m start").exitCode, 0);
    }
    // The command is pasted after "git -c ...", so it starts with a subcommand, and further
    // commands joined by && must name git themselves, as in "add -A && git commit". The exported
    // variables hold for the whole line and for the hook Git starts, while the -c option reaches
    // only the first git.
    ToolRun Git(const std::string& command) const {
        return InstalledShell(folder_.Path(),
                              "export HOME=\"$PWD/.git-home\" GIT_CONFIG_NOSYSTEM=1 "
                              "GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@t GIT_COMMITTER_NAME=t "
                              "GIT_COMMITTER_EMAIL=t@t && git -c init.defaultBranch=main " +
                                  command);
    }
    // The reference lives no longer than the repository object, so callers keep that object while
    // they use the folder.
    const TempFolder& Folder() const { return folder_; }

private:
    TempFolder folder_;
};

// Each case stages one text, then overwrites the file on disk without staging again. The index and
// the work tree can thus disagree, and the outcome of the commit shows which of the two the hook
// read.
TEST(GitHookTest, TheReadmeHookChecksTheStagedTextNotTheWorkTree) {
    struct Case {
        const char* name;
        std::string staged, workTree; // of the file, when committed
        const char* file;
        bool committed;
    };
    const Case cases[] = {
        // The work tree holds an edit that is not being committed.
        {"formatted, the work tree dirty", kTidy, kMessy, "src/main.pb", true},
        // Formatted afterwards but not staged: what would go in is still unformatted.
        {"unformatted, the work tree clean", kMessy, kTidy, "src/main.pb", false},
        {"an upper-case extension", kMessy, kMessy, "Three.PB", false},
        {"an include file in mixed case", kMessy, kMessy, "lib/Util.Pbi", false},
        {"a name with blanks", kMessy, kMessy, "my code/a b.pb", false},
        {"formatted, in any case", kTidy, kTidy, "Four.pBi", true},
    };
    for (const auto& c : cases) {
        // A new repository for each case, because a refused commit leaves its file staged and the
        // next case's commit would be judged on that file too.
        HookedRepository repository;
        repository.Folder().Write(c.file, c.staged);
        // The single quotes keep a name such as "my code/a b.pb" one argument; a name holding a
        // single quote would break the command. Without a staged file the commit would prove
        // nothing, hence the ASSERT.
        ASSERT_EQ(repository.Git(std::string("add -- '") + c.file + "'").exitCode, 0) << c.name;
        repository.Folder().Write(c.file, c.workTree);
        const ToolRun commit = repository.Git("commit -q -m change");
        EXPECT_EQ(commit.exitCode == 0, c.committed) << c.name << "\n" << commit.out << commit.err;
        if (!c.committed) {
            // Git shows what a hook writes on its error output.
            EXPECT_NE(commit.err.find(std::string(c.file) + "\n"), std::string::npos)
                << c.name << "\n"
                << commit.err;
        }
        // Whether the commit went through or not, the hook may only look: the text on disk must be
        // the one written after staging.
        EXPECT_EQ(ReadBytes(repository.Folder().Path() / c.file), c.workTree) << c.name;
    }
}

TEST(GitHookTest, RenamesDeletionsAndOtherFilesPassAndSettingsComeFromEditorConfig) {
    HookedRepository repository;
    // Both files need to be in a commit first, or the later commit would hold neither a rename nor
    // a deletion for the hook to meet.
    repository.Folder().Write("old.pb", kTidy);
    repository.Folder().Write("gone.pb", kTidy);
    ASSERT_EQ(repository.Git("add -A && git commit -q -m two").exitCode, 0);
    // A rename and a deletion, a text file that is not PureBasic, and a file formatted to the
    // project's own indentation, which only its .editorconfig makes right.
    const std::string four = "Procedure Foo(a, b)\n    x = 1\nEndProcedure\n";
    repository.Folder().Write(".editorconfig", "root = true\n[wide/*.pb]\nindent_size = 4\n");
    repository.Folder().Write("wide/w.pb", four);
    repository.Folder().Write("notes.txt", "x ,y  \n");
    const ToolRun commit =
        repository.Git("mv old.pb new.pb && git rm -q gone.pb && git add -A && git commit -q -m m");
    // The four-space file counts as formatted only if .editorconfig is read. A build without that
    // support takes it as unformatted and the hook refuses the commit, so the expected result
    // follows the build.
    EXPECT_EQ(commit.exitCode == 0, EditorConfigBuiltIn()) << commit.out << commit.err;
}

// Ten runs, two line ends by five ways of naming the same file. Each makes a patch, applies it
// with git in the project and with patch in a copy, and compares both results byte for byte.
TEST(DiffTest, GitApplyAndPatchTakeItWithLfAndCrLf) {
    // The last line changes and has no line end, so the diff must also carry the marker for a
    // missing final newline; without it the patched file could not match after exactly.
    const std::string before = "If a\nx ,y  \nEndIf\nPrint(1 ,2)";
    const std::string after = "If a\n  x, y\nEndIf\nPrint(1, 2)";
    struct Case {
        const char* how;  // how the file is named, run from the project's folder
        const char* name; // what the headers must call it
    };
    const Case namings[] = {
        {"src/m.pb", "src/m.pb"},
        {"./src/m.pb", "src/m.pb"},
        {"src/../src/m.pb", "src/m.pb"},
        {"\"$PWD/src/m.pb\"", "src/m.pb"},
        {".", "src/m.pb"}, // found by the walk
    };
    for (const std::string end : {"\n", "\r\n"}) {
        for (const auto& naming : namings) {
            const std::string what = naming.how + (end == "\n" ? std::string(" LF") : " CRLF");
            TempFolder folder;
            // The project is a folder inside the temporary one, so that the patch file and the
            // copy lie beside it and are not part of the tree that is walked and copied.
            const fs::path project = folder.Path() / "project";
            WriteBytes(project / "src/m.pb", WithEnds(before, end));
            const ToolRun diff = InstalledShell(project, "kavrel-format --diff " +
                                                             std::string(naming.how) + " > ../p");
            // A diff with changes in it still exits with 0; only --check turns a change into exit
            // code 1. The rest of the round needs the patch, so a failure here ends the test.
            ASSERT_EQ(diff.exitCode, 0) << what << diff.err;
            EXPECT_EQ(diff.err, "") << what;
            const std::string patch = ReadBytes(folder.Path() / "p");
            // Both headers carry the same cleaned name behind a/ and b/, the one leading part that
            // git apply strips by default and patch strips with -p1. The header lines end in a
            // plain line feed for the CRLF file as well.
            EXPECT_TRUE(patch.starts_with("--- a/" + std::string(naming.name) + "\n+++ b/" +
                                          naming.name + "\n@@ "))
                << what << "\n"
                << patch;
            // The copy has to be taken before git apply changes the project, as patch needs the
            // unformatted text to work on.
            fs::copy(project, folder.Path() / "copy", fs::copy_options::recursive);
            const ToolRun git = InstalledShell(project, "git apply ../p");
            EXPECT_EQ(git.exitCode, 0) << what << git.err;
            EXPECT_EQ(ReadBytes(project / "src/m.pb"), WithEnds(after, end)) << what;
            const ToolRun gnu = InstalledShell(folder.Path() / "copy", "patch -s -p1 < ../p");
            EXPECT_EQ(gnu.exitCode, 0) << what << gnu.out << gnu.err;
            EXPECT_EQ(ReadBytes(folder.Path() / "copy/src/m.pb"), WithEnds(after, end)) << what;
        }
    }
}

TEST(DiffTest, APathOutsideTheCurrentFolderLosesOnlyItsRoot) {
    TempFolder folder;
    const auto file = folder.Write("m.pb", kMessy);
    const ToolRun diff = InstalledShell("/", "kavrel-format --diff " + file.string());
    EXPECT_EQ(diff.exitCode, 0) << diff.err;
    // relative_path drops only the root: /tmp/d/m.pb becomes tmp/d/m.pb, the name the headers must
    // show when the run starts in the root folder.
    const std::string name = file.relative_path().string();
    EXPECT_TRUE(diff.out.starts_with("--- a/" + name + "\n+++ b/" + name + "\n")) << diff.out;
    // From a folder beside it, it keeps the path it was given.
    fs::create_directory(folder.Path() / "elsewhere");
    const ToolRun named =
        InstalledShell(folder.Path() / "elsewhere", "kavrel-format --diff ../m.pb");
    EXPECT_NE(named.out.find("--- a/../m.pb\n+++ b/../m.pb\n"), std::string::npos) << named.out;
    // Standard input goes by its --stdin-filepath.
    const ToolRun input =
        InstalledShell(folder.Path(), "kavrel-format --diff --stdin-filepath lib/x.pb -", kMessy);
    EXPECT_TRUE(input.out.starts_with("--- a/lib/x.pb\n+++ b/lib/x.pb\n")) << input.out;
}

// Three files tell the cases apart: cr.pb has carriage returns alone and changes, crlf.pb changes
// but has ordinary line ends, and tidy-cr.pb has carriage returns alone but nothing to change.
TEST(DiffTest, ACarriageReturnOnlyFileIsSaidToBeForReadingOnly) {
    TempFolder folder;
    folder.Write("cr.pb", "If a\rx ,y\rEndIf\r");
    folder.Write("crlf.pb", "If a\r\nx ,y\r\nEndIf\r\n");
    folder.Write("tidy-cr.pb", "If a\r  x, y\rEndIf\r");
    const ToolRun diff =
        InstalledShell(folder.Path(), "kavrel-format --diff cr.pb crlf.pb tidy-cr.pb");
    EXPECT_EQ(diff.exitCode, 0);
    EXPECT_NE(diff.out.find("+++ b/cr.pb\n"), std::string::npos) << diff.out;
    // Comparing the whole error output shows that the note appears once, for cr.pb, and that
    // neither the CRLF file nor the unchanged one brings a note of its own.
    EXPECT_EQ(diff.err, "kavrel-format: cr.pb: its lines end in a carriage return alone, which no "
                        "patch tool takes: the diff is for reading only\n");
    // With --check the note comes with the exit code, which it does not change.
    EXPECT_EQ(InstalledShell(folder.Path(), "kavrel-format --check --diff cr.pb").exitCode, 1);
}

TEST(BadUsageTest, TheFormatterSaysWhatIsWrongInItsOwnWordsAndPointsToHelp) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // An option is named the way it was typed: -j0 is answered with -j and --jobs 0 with --jobs.
    // In the bundle -iz the -i is accepted and only -z is reported.
    const Case cases[] = {
        {{"--no-such-option", "x.pb"}, "unknown option '--no-such-option'"},
        {{"-x"}, "unknown option '-x'"},
        {{"-iz", "x.pb"}, "unknown option '-z'"},
        {{"--tab-width", "0"}, "--tab-width takes a whole number from 1 to 256, not '0'"},
        {{"--tab-width=four"}, "--tab-width takes a whole number from 1 to 256, not 'four'"},
        {{"--tab-width"}, "--tab-width needs a value"},
        {{"--eol", "cr"}, "--eol takes lf, crlf or keep, not 'cr'"},
        {{"--color", "sometimes"}, "--color takes auto, always or never, not 'sometimes'"},
        {{"-j0"}, "-j takes a whole number from 1 to 1024, not '0'"},
        {{"--jobs", "0"}, "--jobs takes a whole number from 1 to 1024, not '0'"},
        {{"--max-size=lots"},
         "--max-size takes a size from 1 to 1T such as 64K, 100M or 1G, not 'lots'"},
        {{"--check=yes"}, "--check takes no value"},
        {{"-i", "--check", "x.pb"}, "-i and --check do not go together"},
        {{"-i", "--diff", "x.pb"}, "-i and --diff do not go together"},
        {{"--use-tabs", "--use-spaces"}, "--use-tabs and --use-spaces do not go together"},
        {{"--exclude"}, "--exclude needs a value"},
        {{"--stdin-filepath"}, "--stdin-filepath needs a value (a path)"},
        {{"-i"}, "standard input cannot be rewritten in place"},
    };
    for (const auto& c : cases) {
        std::string command = "kavrel-format";
        for (const auto& arg : c.args) command += " '" + arg + "'";
        // The empty input keeps a command that gets past the option checks, such as -i alone, from
        // waiting for text.
        const ToolRun run = InstalledShell(fs::temp_directory_path(), command + " < /dev/null");
        EXPECT_EQ(run.exitCode, 2) << command;
        EXPECT_EQ(run.out, "") << command;
        // Only the beginning of the first line is fixed here. The checks below fix the closing
        // help line and the number of lines, so nothing else can slip in between.
        EXPECT_TRUE(run.err.starts_with("kavrel-format: " + c.message)) << command << "\n"
                                                                        << run.err;
        if (!c.message.starts_with("standard input")) {
            EXPECT_TRUE(run.err.ends_with("\nTry 'kavrel-format --help' for more.\n")) << run.err;
        }
        // One line for the refusal to rewrite standard input, which carries no pointer to the
        // help, and two for the other mistakes: the message and the pointer.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'),
                  c.message.starts_with("standard input") ? 1 : 2)
            << run.err;
    }
    // What the parser takes besides: values after "=", attached to a short name, bundles, "--".
    TempFolder folder;
    // A name that begins with a dash can be given only after "--"; before it, the same word is
    // read as options.
    folder.Write("-odd.pb", kMessy);
    const ToolRun fine = InstalledShell(
        folder.Path(),
        "kavrel-format -qj2 --tab-width=4 --max-size 1K --colour=never --check -- -odd.pb");
    // Exit code 1 means that the options were accepted and the file was read and found
    // unformatted. A mistake in the options would give 2.
    EXPECT_EQ(fine.exitCode, 1) << fine.err;
    // Without "--" the name is taken as a bundle of short options, and its first letter is the one
    // reported.
    EXPECT_NE(
        InstalledShell(folder.Path(), "kavrel-format -odd.pb").err.find("unknown option '-o'"),
        std::string::npos);
    // kMessy is 44 bytes long, over the limit of 10, while the run above allowed it 1K. The
    // message must begin with the file's name, leading dash included.
    EXPECT_NE(InstalledShell(folder.Path(), "kavrel-format --max-size 10 -- -odd.pb")
                  .err.find("kavrel-format: -odd.pb: "),
              std::string::npos);
}

TEST(VersionTest, NamesTheEditorControlAndThePatternLibraryItRunsOn) {
    const ToolRun run = InstalledShell(fs::temp_directory_path(), "kavrel-format --version");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    std::smatch match;
    // The expression has to match the whole output, so nothing may come before or after the one
    // line. match refers into run.out, which therefore has to outlive it.
    ASSERT_TRUE(std::regex_match(
        run.out, match,
        std::regex(
            R"(kavrel-format [0-9]+\.[0-9]+\.[0-9]+ \(Scintilla 5\.[0-9]+\.[0-9]+, PCRE (.+)\)\n)")))
        << run.out;
    // pcre_version() gives the release of the library loaded into this test, and the program must
    // report the same text for the one it runs on.
    EXPECT_EQ(match[1].str(), pcre_version());
}

// Runs command in folder on a terminal (script gives it one, for standard input, output and
// error alike); what it wrote there comes back as out.
ToolRun OnATerminal(const fs::path& folder, const std::string& command) {
    // The command stands inside double quotes of the outer shell, so it must not contain any
    // itself, and a dollar sign meant for the inner shell needs a backslash. -q leaves out
    // script's own messages and -e passes on the command's exit code. A terminal turns "\n" into
    // "\r\n", so callers search the output instead of comparing it whole.
    return InstalledShell(folder, "script -qec \"" + command + "\" /dev/null");
}

// The cases come down to this: --check or --diff without a file is bad usage even with a real file
// on standard input, while "-" or --stdin-filepath makes the same input welcome. Without either
// mode, redirected input is simply formatted.
TEST(StandardInputTest, NoPathIsBadUsageWhereStandardInputIsNotPlainlyMeant) {
    TempFolder folder;
    const std::string says = "kavrel-format: no files named: give files, folders, or - for "
                             "standard input\nTry 'kavrel-format --help' for more.\n";
    struct Case {
        const char* command;
        int exitCode;
        std::string out, err;
    };
    const Case cases[] = {
        // A CI job with nothing on its input must not pass.
        {"kavrel-format --check < /dev/null", 2, "", says},
        {"kavrel-format --diff < /dev/null", 2, "", says},
        {"kavrel-format --check --diff -q < messy.pb", 2, "", says},
        // Named, standard input is read.
        {"kavrel-format --check - < messy.pb", 1, "<stdin>\n",
         "kavrel-format: 1 of 1 file would change\n"},
        {"kavrel-format --check --stdin-filepath src/m.pb < messy.pb", 1, "src/m.pb\n",
         "kavrel-format: 1 of 1 file would change\n"},
        {"cat messy.pb | kavrel-format --stdin-filepath m.pb --diff", 0, "--- a/m.pb\n+++ b/m.pb\n",
         ""},
        // A pipe into the plain formatter is what it is for.
        {"kavrel-format < messy.pb", 0, kTidy, ""},
        {"cat messy.pb | kavrel-format --tab-width 2", 0, kTidy, ""},
    };
    folder.Write("messy.pb", kMessy);
    for (const auto& c : cases) {
        const ToolRun run = InstalledShell(folder.Path(), c.command);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.command << "\n" << run.err;
        // out gives only the beginning of what is expected, since a diff goes on with its hunks
        // after the headers. The error output is compared whole.
        EXPECT_TRUE(run.out.starts_with(c.out)) << c.command << "\n" << run.out;
        EXPECT_EQ(run.err, c.err) << c.command;
    }
    // On a terminal a bare kavrel-format would only wait for input that is not coming.
    const ToolRun terminal = OnATerminal(folder.Path(), "kavrel-format; echo exit=\\$?");
    EXPECT_NE(terminal.out.find("no files named"), std::string::npos) << terminal.out;
    // The caller writes the dollar sign with a backslash so that it reaches the inner shell, where
    // $? is the exit code of kavrel-format and not that of an earlier command outside.
    EXPECT_NE(terminal.out.find("exit=2"), std::string::npos) << terminal.out;
}

// Files that take the formatter over a second in all, on one worker: well over the half second
// after which a run shows its progress, however much faster the engine gets on them.
std::string SlowFiles(const TempFolder& folder, int count) {
    std::string names;
    std::string text;
    // Three lines of 18 bytes in all, 30000 times over, make 90000 lines and 540000 bytes a file.
    // The twelve files asked for below come to more than a million lines.
    for (int i = 0; i < 30000; ++i) text += "If a ,b\nx=1\nEndIf\n";
    // Each name gets a blank in front, so the result can be put straight after a command. The
    // names have no folder, so the command must run in that folder.
    for (int i = 0; i < count; ++i)
        names += " " + folder.Write("slow" + std::to_string(i) + ".pb", text).filename().string();
    return names;
}

TEST(ProgressTest, OnlyWhenBothOutputsAreATerminalAndTheRunIsLong) {
    TempFolder folder;
    const std::string slow = SlowFiles(folder, 12);
    folder.Write("quick.pb", kMessy);
    // The carriage return is what tells the progress line from the summary, where the word "files"
    // is followed by more text.
    const std::string progress = " files\r"; // then cleared
    struct Case {
        std::string command;
        bool shown;
    };
    // Redirections and pipes belong to the command inside the terminal, so each takes just one
    // stream off it. -j 1 keeps the slow runs on a single worker and so long enough to reach the
    // point where progress would show.
    const Case cases[] = {
        {"kavrel-format -j 1 --check" + slow, true},
        {"kavrel-format -j 1" + slow + " > /dev/null", false},          // output to a file
        {"kavrel-format -j 1 --check --diff" + slow + " | cat", false}, // into a pipe
        {"kavrel-format -j 1 --check" + slow + " 2>/dev/null", false},
        {"kavrel-format -j 1 --check -q" + slow, false},
        {"kavrel-format --check quick.pb", false}, // over at once
    };
    for (const auto& c : cases) {
        const ToolRun run = OnATerminal(folder.Path(), c.command);
        // The total of twelve is part of the text looked for, so a progress line that counted
        // anything but the files named would not pass.
        EXPECT_EQ(run.out.find("/12 files") != std::string::npos, c.shown) << c.command << "\n"
                                                                           << run.out;
        EXPECT_EQ(run.out.find(progress) != std::string::npos, c.shown) << c.command;
    }
}

TEST(SummaryTest, CheckAndInPlaceRunsEndWithOneLineOnTheErrorOutput) {
    TempFolder folder;
    for (const char* name : {"a.pb", "b.pb", "c/d.pbi"}) folder.Write(name, kMessy);
    folder.Write("tidy.pb", kTidy);
    // The length is given because the text holds a zero byte; built from the literal alone the
    // string would stop after "x" and the file would be ordinary text.
    folder.Write("binary.pb", std::string("x\0y", 3));
    struct Case {
        const char* command;
        const char* summary; // "" for none
    };
    // The cases share one folder and run in this order. a.pb stays unformatted until the first -i
    // run rewrites it, so the later -i a.pb finds nothing to do. In the case with missing.pb,
    // binary.pb counts both in the total and as not checked, while the missing file is in neither
    // number: 1 of 2, not 1 of 3.
    const Case cases[] = {
        {"kavrel-format --check a.pb tidy.pb c", "2 of 3 files would change"},
        {"kavrel-format --check tidy.pb", "0 of 1 file would change"},
        {"kavrel-format --check --diff a.pb tidy.pb", "1 of 2 files would change"},
        {"kavrel-format --check a.pb binary.pb missing.pb",
         "1 of 2 files would change, 1 could not be checked"},
        {"kavrel-format --check -q a.pb", ""},
        {"kavrel-format --diff a.pb", ""},
        {"kavrel-format a.pb", ""},
        {"kavrel-format -i a.pb tidy.pb binary.pb",
         "1 of 3 files reformatted, 1 could not be formatted"},
        {"kavrel-format -i a.pb", "0 of 1 file reformatted"}, // done already
        {"kavrel-format -i -q b.pb", ""},
    };
    for (const auto& c : cases) {
        const ToolRun run = InstalledShell(folder.Path(), c.command);
        // Searching from the last but one character skips the final line end and finds the one
        // before the last line: for "x\ny\n" the search starts at 2, finds 1 and yields "y\n". If
        // there is no earlier line end, npos + 1 wraps to 0 and the whole text is taken.
        const std::string last = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
        if (*c.summary) {
            EXPECT_EQ(last, std::string("kavrel-format: ") + c.summary + "\n") << c.command << "\n"
                                                                               << run.err;
        } else {
            EXPECT_EQ(run.err.find(" of "), std::string::npos) << c.command << "\n" << run.err;
        }
        // Never on the standard output, which may be a file list or a diff.
        EXPECT_EQ(run.out.find(" of "), std::string::npos) << c.command;
    }
}

// The --check list of a run, its folder's path taken off.
std::string Listed(const ToolRun& run, const fs::path& folder) {
    std::string listed = run.out;
    const std::string prefix = folder.string() + "/";
    // The search starts over after each removal, until the prefix is gone from the whole list.
    for (std::size_t at; (at = listed.find(prefix)) != std::string::npos;)
        listed.erase(at, prefix.size());
    return listed;
}

TEST(GitIgnoreTest, FolderWalksInAWorkTreeLeaveOutWhatGitIgnores) {
    HookedRepository repository;
    const TempFolder& folder = repository.Folder();
    // This replaces the .gitignore written with the repository, so it has to name .git-home/
    // again. The last matching pattern wins in Git, which is why the exception for keep.gen.pb
    // stands after *.gen.pb.
    folder.Write(".gitignore", ".git-home/\nvendor/\n*.gen.pb\n!keep.gen.pb\n");
    for (const char* name : {"main.pb", "vendor/lib.pb", "vendor/deep/x.pbi", "src/tables.gen.pb",
                             "src/keep.gen.pb", "src/new.pb", "src/sub/.gitignore",
                             "src/sub/local.pb", "src/sub/other.pb", "nested/inner.pb"})
        folder.Write(name, kMessy);
    // The loop above put PureBasic text into this file as well. The real rule replaces it and
    // applies to src/sub and what lies below, so it hides local.pb but not other.pb.
    folder.Write("src/sub/.gitignore", "local.pb\n");
    // Tracked despite the ignore rule: git lists it, so it is the project's own.
    folder.Write("vendor/patched.pb", kMessy);
    // -f is needed because vendor/ is ignored. Being in the index is enough for git to list the
    // file, so no commit follows.
    ASSERT_EQ(repository.Git("add main.pb && git add -f vendor/patched.pb").exitCode, 0);
    // A repository of its own inside, untracked: git lists it as a folder, taken whole.
    ASSERT_EQ(InstalledShell(folder.Path() / "nested", "git init -q").exitCode, 0);
    struct Case {
        std::string args;
        std::string listed;
    };
    const Case cases[] = {
        {".", "main.pb\nnested/inner.pb\nsrc/keep.gen.pb\nsrc/new.pb\nsrc/sub/other.pb\n"
              "vendor/patched.pb\n"},
        {"src", "src/keep.gen.pb\nsrc/new.pb\nsrc/sub/other.pb\n"},
        {"\"$PWD/src/sub\"", "src/sub/other.pb\n"},
        // Named, an ignored folder or file is the user's choice.
        {"vendor", "vendor/deep/x.pbi\nvendor/lib.pb\nvendor/patched.pb\n"},
        {"src/tables.gen.pb", "src/tables.gen.pb\n"},
        {"--no-ignore src",
         "src/keep.gen.pb\nsrc/new.pb\nsrc/sub/local.pb\nsrc/sub/other.pb\nsrc/tables.gen.pb\n"},
    };
    for (const auto& c : cases) {
        const ToolRun run = InstalledShell(folder.Path(), "kavrel-format --check " + c.args);
        // The PureBasic files here all hold kMessy, so each file the walk reaches would change.
        // The --check list is therefore the list of files found, and the exit code is 1 in each
        // case.
        EXPECT_EQ(run.exitCode, 1) << c.args << "\n" << run.err;
        std::string listed = Listed(run, folder.Path());
        // Takes off the "./" that a walk of "." puts before its names, so the expected lists can
        // be written the same way for each form of argument.
        for (std::size_t at; (at = listed.find("./")) != std::string::npos;) listed.erase(at, 2);
        EXPECT_EQ(listed, c.listed) << c.args;
    }
    // Without git the walk cannot know, and says so rather than formatting vendor/.
    const fs::path program = InstalledPrefix() / "bin/kavrel-format";
    // The search path names a folder without git, so the program itself has to be called by its
    // full path. One folder and one file are given, as only the folder needs git's list.
    const ToolRun noGit = RunProgram("/usr/bin/env", {"PATH=/nonexistent", program.string(), "-i",
                                                      (folder.Path() / "vendor").string(),
                                                      (folder.Path() / "main.pb").string()});
    // The folder that could not be listed decides the exit code, even though main.pb in the same
    // run is rewritten.
    EXPECT_EQ(noGit.exitCode, 2);
    EXPECT_NE(noGit.err.find((folder.Path() / "vendor").string() +
                             ": inside a git work tree, but git could not list its files (git "
                             "is not on the PATH)"),
              std::string::npos)
        << noGit.err;
    EXPECT_NE(noGit.err.find("--no-ignore"), std::string::npos) << noGit.err;
    EXPECT_EQ(ReadBytes(folder.Path() / "vendor/lib.pb"), kMessy);
    EXPECT_EQ(ReadBytes(folder.Path() / "main.pb"), kTidy); // named: no git needed
}

TEST(FilesFromTest, NamesComeFromAFileOrStandardInputByLineOrNul) {
    TempFolder folder;
    for (const char* name : {"a.pb", "b c.pb", "d/e.pbi"}) folder.Write(name, kMessy);
    folder.Write("tidy.pb", kTidy);
    // Holds no zero byte, so it is read by lines. The first name ends in "\r\n", an empty line
    // follows, and a name with a blank comes next; the expected list shows the carriage return
    // removed, the empty line skipped and the blank kept.
    folder.Write("lines.txt", "a.pb\r\n\nb c.pb\ntidy.pb\n");
    // The 15 bytes are the 14 written out plus the literal's own closing zero, so the list ends in
    // an empty name, which is passed over. The entry d is a folder and stands for the file inside
    // it.
    folder.Write("nul.txt", std::string("a.pb\0b c.pb\0d\0", 15));
    struct Case {
        const char* command;
        int exitCode;
        std::string out;
    };
    // tidy.pb is named in several lists but needs no change and so is not printed. Arguments come
    // before the names of the list, which puts d/e.pbi first in the case that has both, and names
    // are printed as given, "./" included.
    const Case cases[] = {
        {"kavrel-format --check --files-from lines.txt", 1, "a.pb\nb c.pb\n"},
        {"kavrel-format --check --files-from=nul.txt", 1, "a.pb\nb c.pb\nd/e.pbi\n"},
        {"printf 'tidy.pb\\na.pb\\n' | kavrel-format --check --files-from -", 1, "a.pb\n"},
        {"find . -name '*.pb' -print0 | sort -z | kavrel-format --check --files-from -", 1,
         "./a.pb\n./b c.pb\n"},
        {"kavrel-format --check --files-from lines.txt d", 1, "d/e.pbi\na.pb\nb c.pb\n"},
        // An empty list is nothing to do, not a read of standard input.
        {"kavrel-format --check --files-from /dev/null < a.pb", 0, ""},
        {"kavrel-format --check --files-from - < /dev/null", 0, ""},
    };
    for (const auto& c : cases) {
        const ToolRun run = InstalledShell(folder.Path(), c.command);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.command << "\n" << run.err;
        EXPECT_EQ(run.out, c.out) << c.command;
    }
    const ToolRun both =
        InstalledShell(folder.Path(), "kavrel-format --files-from - - < lines.txt");
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_TRUE(both.err.starts_with("kavrel-format: --files-from - reads the names from "
                                     "standard input, so - cannot name it as a file too\n"))
        << both.err;
    const ToolRun missing = InstalledShell(folder.Path(), "kavrel-format --files-from no.txt");
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "kavrel-format: no.txt: the list of files could not be read: No such "
                           "file or directory\n");
    // -i takes its files from the list too.
    EXPECT_EQ(InstalledShell(folder.Path(), "kavrel-format -i --files-from nul.txt").exitCode, 0);
    // The list names only the folder d, so this file can have been rewritten only through the walk
    // of that folder.
    EXPECT_EQ(ReadBytes(folder.Path() / "d/e.pbi"), kTidy);
}

TEST(EditorConfigPropertiesTest, TrailingWhitespaceAndTheFinalNewline) {
    if (!EditorConfigBuiltIn()) GTEST_SKIP() << "built without .editorconfig support";
    TempFolder folder;
    // One folder for each setting, so a file's folder alone decides which rule applies to it. The
    // folder other, used further down, matches no section at all.
    folder.Write(".editorconfig", "root = true\n"
                                  "[trim/*]\ntrim_trailing_whitespace = true\n"
                                  "[keep/*]\ntrim_trailing_whitespace = false\n"
                                  "[add/*]\ninsert_final_newline = true\n"
                                  "[drop/*]\ninsert_final_newline = false\n"
                                  "[unset/*]\ntrim_trailing_whitespace = unset\n"
                                  "insert_final_newline = unset\nmax_line_length = 80\n"
                                  "[bad/*]\ntrim_trailing_whitespace = yes\n"
                                  "insert_final_newline = 1\n");
    // The engine keeps the blanks of a line of blanks (the IDE fills them) and of the last line.
    const std::string code = "If a  \n  \t\n  x = 1\nEndIf  ";
    // The block has trailing blanks on both lines and no final line end, so trimming it or adding
    // a line end would show in the comparison.
    const std::string ide = "; IDE Options = PureBasic 6.04 LTS (Windows - x64)  \n"
                            "; Folding = -  ";
    struct Case {
        const char* file;
        std::string in, out;
        std::vector<std::string> options = {};
    };
    // Each property acts alone: trim/a.pb gets no final line end, although it has none. An added
    // line end follows the file, or --eol if given, and is a line feed in a file without any line
    // end. An empty file stays empty. Removal takes more than one: drop/lines.pb loses all three
    // of its closing "\r\n". After an IDE block nothing is added or removed.
    const Case cases[] = {
        {"trim/a.pb", code, "If a\n\n  x = 1\nEndIf"},
        {"trim/crlf.pb", "If a \r\n \r\nEndIf \r\n", "If a\r\n\r\nEndIf\r\n"},
        {"trim/tabs.pb", "If a\t\n\t\nx\t\nEndIf\n", "If a\n\n\tx\nEndIf\n", {"--use-tabs"}},
        // The IDE's block stays as the IDE wrote it, trailing blanks and all.
        {"trim/ide.pb", "If a  \nx  \n" + ide, "If a\n  x\n" + ide},
        {"add/a.pb", "If a\nEndIf", "If a\nEndIf\n"},
        {"add/crlf.pb", "If a\r\nEndIf", "If a\r\nEndIf\r\n"},
        {"add/one.pb", "x = 1", "x = 1\n"},
        {"add/chosen.pb", "If a\nEndIf", "If a\r\nEndIf\r\n", {"--eol", "crlf"}},
        {"add/ide.pb", "x\n" + ide, "x\n" + ide},
        {"add/empty.pb", "", ""},
        {"drop/a.pb", "If a\nEndIf\n", "If a\nEndIf"},
        {"drop/lines.pb", "If a\r\nEndIf\r\n\r\n\r\n", "If a\r\nEndIf"},
        {"drop/ide.pb", "x\n" + ide + "\n", "x\n" + ide + "\n"},
    };
    for (const auto& c : cases) {
        folder.Write(c.file, c.in);
        std::string command = "kavrel-format";
        for (const auto& option : c.options) command += " " + option;
        const ToolRun run = InstalledShell(folder.Path(), command + " " + c.file);
        EXPECT_EQ(run.exitCode, 0) << c.file << run.err;
        EXPECT_EQ(run.err, "") << c.file;
        EXPECT_EQ(run.out, c.out) << c.file;
        // Formatted once, it stays as it is.
        folder.Write(c.file, run.out);
        // The second run needs the same options as the first, since a file formatted with
        // --use-tabs is not in its final form under the default indentation.
        EXPECT_EQ(InstalledShell(folder.Path(), command + " --check " + c.file).exitCode, 0)
            << c.file;
    }
    // false, unset and properties it does not read leave the engine's own result.
    const std::string engine = RunFormatter({"--no-editorconfig"}, code).out;
    for (const char* file : {"keep/a.pb", "unset/a.pb", "bad/a.pb", "other/a.pb"}) {
        folder.Write(file, code);
        const ToolRun run = InstalledShell(folder.Path(), std::string("kavrel-format ") + file);
        EXPECT_EQ(run.exitCode, 0) << file;
        EXPECT_EQ(run.out, engine) << file;
    }
    // A value the property does not take is said once, naming the .editorconfig that says it,
    // however many files it applies to.
    folder.Write("bad/b.pb", code);
    const ToolRun bad = InstalledShell(folder.Path(), "kavrel-format --check bad/a.pb bad/b.pb");
    // Both files still have changes the engine itself asks for, so they are reported as
    // unformatted. The two values that were not understood bring a message but do not change the
    // exit code to 2.
    EXPECT_EQ(bad.exitCode, 1);
    const std::string config = (folder.Path() / ".editorconfig").string();
    // The whole error output is compared: two messages for two files sharing the section, one for
    // each property, both ahead of the summary.
    EXPECT_EQ(bad.err, "kavrel-format: " + config +
                           ": trim_trailing_whitespace = yes is neither true nor false; ignored\n"
                           "kavrel-format: " +
                           config +
                           ": insert_final_newline = 1 is neither true nor false; ignored\n"
                           "kavrel-format: 2 of 2 files would change\n");
    // --no-editorconfig reads none of it.
    folder.Write("trim/raw.pb", code);
    EXPECT_EQ(InstalledShell(folder.Path(), "kavrel-format --no-editorconfig trim/raw.pb").out,
              engine);
}

// What the README walks a new user through, after the build: install, help, man page, a real
// tree in a git work tree, the commit hook, the CI check and an editor that pipes its buffer.
TEST(NewUserWalkTest, FromInstallToCommitHookCiAndEditor) {
    const fs::path prefix = InstalledPrefix();
    ASSERT_TRUE(fs::exists(prefix / "bin/kavrel-format"));
    const fs::path page = prefix / "share/man/man1/kavrel-format.1";
    ASSERT_TRUE(fs::exists(page));

    const ToolRun help = InstalledShell(prefix, "kavrel-format --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: kavrel-format ")) << help.out;
    for (const char* part : {"--files-from", "--no-ignore", "NO_COLOR", "Exit codes:"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    // The page is displayed only where man is installed. That the file itself exists has been
    // checked above in any case. cat as the pager keeps man from waiting for a key.
    if (fs::exists("/usr/bin/man")) {
        const ToolRun man =
            InstalledShell(prefix, "MANPATH=\"$PWD/share/man\" man -P cat kavrel-format");
        EXPECT_EQ(man.exitCode, 0) << man.err;
        for (const char* part : {"ENVIRONMENT", "NO_COLOR", "TERM", "FILES", ".editorconfig",
                                 "SEE ALSO", "git-apply(1)", "--stdin-filepath"})
            EXPECT_NE(man.out.find(part), std::string::npos) << part;
    }

    // The project: the examples, a vendored library git ignores, and a build folder.
    HookedRepository repository;
    const TempFolder& project = repository.Folder();
    fs::create_directories(project.Path() / "src");
    for (const auto& entry : fs::directory_iterator(KAVREL_EXAMPLES_DIR))
        fs::copy(entry.path(), project.Path() / "src" / entry.path().filename(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    project.Write(".gitignore", ".git-home/\nvendor/\n");
    // Two unformatted files that the checks below must not list: this one is ignored by git, while
    // build/gen.pb is not and even becomes part of the import commit.
    project.Write("vendor/lib.pb", kMessy);
    project.Write("build/CMakeCache.txt", "");
    project.Write("build/gen.pb", kMessy);
    project.Write("src/messy.pb", kMessy);
    // --no-verify skips the hook, which would otherwise refuse the import because of the
    // unformatted files in it.
    ASSERT_EQ(repository.Git("add -A && git commit -q --no-verify -m import").exitCode, 0);

    // The CI step fails on the unformatted file, and its diff applies.
    const std::string ci = "kavrel-format --check --diff --color always .";
    const ToolRun check = InstalledShell(project.Path(), ci);
    EXPECT_EQ(check.exitCode, 1) << check.err;
    EXPECT_NE(check.out.find("b/src/messy.pb"), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find("vendor"), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find("build/"), std::string::npos) << check.out;
    const ToolRun plain = InstalledShell(project.Path(), "kavrel-format --diff . > ../fix.diff");
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(InstalledShell(project.Path(), "git apply ../fix.diff").exitCode, 0);
    // The same CI command now passes, so the diff held each change that the first check had
    // complained about.
    EXPECT_EQ(InstalledShell(project.Path(), ci).exitCode, 0);
    EXPECT_EQ(ReadBytes(project.Path() / "vendor/lib.pb"), kMessy);

    // The hook stops an unformatted commit and lets the formatted one through.
    project.Write("src/new.pb", kMessy);
    ASSERT_EQ(repository.Git("add -A").exitCode, 0);
    const ToolRun refused = repository.Git("commit -q -m new");
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.err.find("src/new.pb\n"), std::string::npos) << refused.err;
    // -i changes only the file on disk while the index keeps the unformatted text, so the commit
    // below has to add the file again before the hook can accept it.
    EXPECT_EQ(InstalledShell(project.Path(), "kavrel-format -i src/new.pb").exitCode, 0);
    const ToolRun committed = repository.Git("add -A && git commit -q -m new");
    EXPECT_EQ(committed.exitCode, 0) << committed.err;

    // An editor hands over its buffer and takes the formatted text back.
    const ToolRun editor =
        InstalledShell(project.Path(), "kavrel-format --stdin-filepath src/buffer.pb", kMessy);
    // src/buffer.pb was never written: with --stdin-filepath the path only names the text, which
    // comes from standard input and goes back to standard output.
    EXPECT_EQ(editor.exitCode, 0) << editor.err;
    EXPECT_EQ(editor.out, kTidy);
    EXPECT_EQ(editor.err, "");
}

TEST(EditorConfigPropertiesTest, WhatTheEngineLeavesAloneTrimmingLeavesAloneToo) {
    if (!EditorConfigBuiltIn()) GTEST_SKIP() << "built without .editorconfig support";
    TempFolder folder;
    folder.Write(
        ".editorconfig",
        "root = true\n[*]\ntrim_trailing_whitespace = true\ninsert_final_newline = true\n");
    // Lines 2, 3 and 7 are inside regions; a file that ends in one keeps its end as it is.
    const std::vector<std::string> lines = {"If a  ",
                                            "; kavrel-format off  ",
                                            "x   =   1   ",
                                            "   ",
                                            "; Kavrel-Format ON: done  ",
                                            "y ,z  ",
                                            "EnableASM  ",
                                            "  mov eax, 1   ",
                                            "DisableASM  ",
                                            "EndIf  ",
                                            "; kavrel-format off",
                                            "last  "};
    // Places in the list counted from 0: 2 and 3 lie between off and on, 7 is the assembler line,
    // and 11 follows an off that is never ended. The marker lines are outside the regions and are
    // trimmed.
    const std::set<std::size_t> inside = {2, 3, 7, 11};
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    // Takes off the last line end, so the text stops at "last  " within an open region. Both
    // settings of the .editorconfig would change that end if they applied there.
    text.pop_back();
    folder.Write("r.pb", text);
    const ToolRun run = InstalledShell(folder.Path(), "kavrel-format r.pb");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The engine's own result, trimmed where the engine formats.
    std::istringstream engine(RunFormatter({"--no-editorconfig"}, text).out);
    std::string expected;
    std::size_t i = 0;
    for (std::string line; std::getline(engine, line); ++i) {
        if (inside.count(i)) {
            // Confirms first that the engine left the region's lines alone; only then does
            // expected describe text that formatting and trimming have both passed over.
            EXPECT_EQ(line, lines[i]) << i;
        } else {
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        }
        expected += line + "\n";
    }
    // The loop ends each line with a line feed, the last one too. Removing it says that
    // insert_final_newline adds nothing to a file that ends inside a region.
    expected.pop_back();
    EXPECT_EQ(run.out, expected);
}

TEST(InstalledFilesTest, TheLicenceAndTheNoticesComeWithTheProgram) {
    for (const char* name : {"LICENSE", "THIRD-PARTY-NOTICES.txt"}) {
        const fs::path installed = InstalledPrefix() / "share/doc/kavrel" / name;
        ASSERT_TRUE(fs::exists(installed)) << installed;
        // Compared byte for byte with the source tree, so an installed file that is cut short or
        // out of date fails as well as a missing one.
        EXPECT_EQ(ReadBytes(installed), ReadBytes(fs::path(KAVREL_SOURCE_DIR) / name)) << name;
    }
    EXPECT_NE(ReadBytes(InstalledPrefix() / "share/doc/kavrel/LICENSE").find("MIT License"),
              std::string::npos);
}

} // namespace
} // namespace kavrel::formatter::testing

// kavrel-format as `cmake --install` leaves it, used where users use it: in a Git hook, its diffs
// handed to git apply and patch, its messages for a bad command line, its version line.
#include <gtest/gtest.h>

#include <pcre.h>

#include <regex>
#include <sstream>

#include "formatter/editorconfig.h"
#include "tool_runner.h"

namespace kavrel::formatter::testing {
namespace {

namespace fs = std::filesystem;

const std::string kMessy = "Procedure Foo ( a ,b )  \nx = 1\nEndProcedure\n";
const std::string kTidy = "Procedure Foo(a, b)\n  x = 1\nEndProcedure\n";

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
    bool inside = false, wanted = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.starts_with("```")) {
            if (inside && wanted) return script;
            inside = !inside && line == "```sh";
            wanted = false;
            continue;
        }
        if (inside && script.empty() && line == first) wanted = true;
        if (inside && wanted) script += line + "\n";
    }
    return script;
}

// A scratch repository with the README's hook installed, and nothing of the user's Git setup.
class HookedRepository {
public:
    HookedRepository() {
        const std::string hook = ReadmeScript("#!/bin/sh");
        EXPECT_NE(hook.find("git show"), std::string::npos) << hook;
        folder_.Write(".git-home/.keep", "");
        EXPECT_EQ(Git("init -q").exitCode, 0);
        folder_.Write(".git/hooks/pre-commit", hook);
        fs::permissions(folder_.Path() / ".git/hooks/pre-commit", fs::perms::owner_all);
        folder_.Write(".gitignore", ".git-home/\n");
        folder_.Write("README.txt", "not PureBasic ,at all  \n");
        EXPECT_EQ(Git("add -A && git commit -q -m start").exitCode, 0);
    }
    ToolRun Git(const std::string& command) const {
        return InstalledShell(folder_.Path(),
                              "export HOME=\"$PWD/.git-home\" GIT_CONFIG_NOSYSTEM=1 "
                              "GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@t GIT_COMMITTER_NAME=t "
                              "GIT_COMMITTER_EMAIL=t@t && git -c init.defaultBranch=main " +
                                  command);
    }
    const TempFolder& Folder() const { return folder_; }

private:
    TempFolder folder_;
};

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
        HookedRepository repository;
        repository.Folder().Write(c.file, c.staged);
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
        EXPECT_EQ(ReadBytes(repository.Folder().Path() / c.file), c.workTree) << c.name;
    }
}

TEST(GitHookTest, RenamesDeletionsAndOtherFilesPassAndSettingsComeFromEditorConfig) {
    HookedRepository repository;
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
    EXPECT_EQ(commit.exitCode == 0, EditorConfigBuiltIn()) << commit.out << commit.err;
}

TEST(DiffTest, GitApplyAndPatchTakeItWithLfAndCrLf) {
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
            const fs::path project = folder.Path() / "project";
            WriteBytes(project / "src/m.pb", WithEnds(before, end));
            const ToolRun diff = InstalledShell(project, "kavrel-format --diff " +
                                                             std::string(naming.how) + " > ../p");
            ASSERT_EQ(diff.exitCode, 0) << what << diff.err;
            EXPECT_EQ(diff.err, "") << what;
            const std::string patch = ReadBytes(folder.Path() / "p");
            EXPECT_TRUE(patch.starts_with("--- a/" + std::string(naming.name) + "\n+++ b/" +
                                          naming.name + "\n@@ "))
                << what << "\n"
                << patch;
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

TEST(DiffTest, ACarriageReturnOnlyFileIsSaidToBeForReadingOnly) {
    TempFolder folder;
    folder.Write("cr.pb", "If a\rx ,y\rEndIf\r");
    folder.Write("crlf.pb", "If a\r\nx ,y\r\nEndIf\r\n");
    folder.Write("tidy-cr.pb", "If a\r  x, y\rEndIf\r");
    const ToolRun diff =
        InstalledShell(folder.Path(), "kavrel-format --diff cr.pb crlf.pb tidy-cr.pb");
    EXPECT_EQ(diff.exitCode, 0);
    EXPECT_NE(diff.out.find("+++ b/cr.pb\n"), std::string::npos) << diff.out;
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
        {{"--max-size=lots"}, "--max-size takes a size such as 64K, 100M or 1G, not 'lots'"},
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
        const ToolRun run = InstalledShell(fs::temp_directory_path(), command + " < /dev/null");
        EXPECT_EQ(run.exitCode, 2) << command;
        EXPECT_EQ(run.out, "") << command;
        EXPECT_TRUE(run.err.starts_with("kavrel-format: " + c.message)) << command << "\n"
                                                                        << run.err;
        if (!c.message.starts_with("standard input")) {
            EXPECT_TRUE(run.err.ends_with("\nTry 'kavrel-format --help' for more.\n")) << run.err;
        }
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'),
                  c.message.starts_with("standard input") ? 1 : 2)
            << run.err;
    }
    // What the parser takes besides: values after "=", attached to a short name, bundles, "--".
    TempFolder folder;
    folder.Write("-odd.pb", kMessy);
    const ToolRun fine = InstalledShell(
        folder.Path(),
        "kavrel-format -qj2 --tab-width=4 --max-size 1K --colour=never --check -- -odd.pb");
    EXPECT_EQ(fine.exitCode, 1) << fine.err;
    EXPECT_NE(
        InstalledShell(folder.Path(), "kavrel-format -odd.pb").err.find("unknown option '-o'"),
        std::string::npos);
    EXPECT_NE(InstalledShell(folder.Path(), "kavrel-format --max-size 10 -- -odd.pb")
                  .err.find("kavrel-format: -odd.pb: "),
              std::string::npos);
}

TEST(VersionTest, NamesTheEditorControlAndThePatternLibraryItRunsOn) {
    const ToolRun run = InstalledShell(fs::temp_directory_path(), "kavrel-format --version");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(
        run.out, match,
        std::regex(
            R"(kavrel-format [0-9]+\.[0-9]+\.[0-9]+ \(Scintilla 5\.[0-9]+\.[0-9]+, PCRE (.+)\)\n)")))
        << run.out;
    EXPECT_EQ(match[1].str(), pcre_version());
}

} // namespace
} // namespace kavrel::formatter::testing

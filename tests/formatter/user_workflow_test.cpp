// kavrel-format as its users meet it: the help and the man page, the README's and the help's
// examples run as written, .editorconfig, colour, --quiet, the IDE's temporary file, the
// pre-commit hooks, the installation and the main job.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "formatter/editorconfig.h"
#include "formatter/help_text.h"
#include "tool_runner.h"

namespace kavrel::formatter::testing {
namespace {

namespace fs = std::filesystem;

// Needs a change on its first two lines: blanks around the parenthesis and the comma, blanks at
// the line end, and a body without indentation.
const std::string kMessy = "Procedure Foo ( a ,b )  \nx = 1\nEndProcedure\n";
// kMessy as formatted with the default settings, two blanks a level. The tests compare whole files
// with it, so any change of the defaults shows up here first.
const std::string kTidy = "Procedure Foo(a, b)\n  x = 1\nEndProcedure\n";

// Splits at line feeds and drops them. Empty lines inside the text are kept, but a final line feed
// adds no empty line: "a\n\nb\n" gives "a", "" and "b". A carriage return stays at the end of its
// line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs a shell command in folder with kavrel-format on the PATH, as a user types it.
ToolRun Shell(const fs::path& folder, const std::string& command) {
    // This is the program in the build tree, where InstalledShell takes the installed one. The
    // folder names are put in single quotes, so they must not contain one; command is left bare
    // for the shell to parse its own quotes and redirections.
    const std::string bin = fs::path(KAVREL_FORMAT_BINARY).parent_path().string();
    return RunProgram("/bin/sh", {"-c", "cd '" + folder.string() + "' && PATH='" + bin +
                                            "':\"$PATH\" && " + command});
}

// A small project of the kind the examples speak of.
void WriteProject(const TempFolder& folder) {
    // The gen_ files and the hidden .backup folder are bait: they are as messy as the others, so
    // the tests can see whether an example left them out.
    for (const char* name : {"file.pb", "in.pb", "src/main.pb", "src/lib/gen_tables.pb",
                             "src/lib/util.pbi", "src/.backup/main.pb", "gen_x.pb"})
        folder.Write(name, kMessy);
    folder.Write("src/form.pbf", "; generated\nOpenWindow(0,0,0,100,100,\"x\")\n");
}

// Returns the text from the start of from, which is included, up to the next to, which is not.
// Without a to it runs to the end of text, since substr cuts an oversized count.
std::string Section(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t start = text.find(from);
    EXPECT_NE(start, std::string::npos) << from;
    // EXPECT_NE records the failure but goes on, and substr from npos would throw.
    if (start == std::string::npos) return {};
    return text.substr(start, text.find(to, start) - start);
}

// The ```lang blocks in text, each as its lines.
std::vector<std::vector<std::string>> CodeBlocks(const std::string& text, const std::string& lang) {
    std::vector<std::vector<std::string>> blocks;
    bool inside = false;
    for (const auto& line : Lines(text)) {
        if (line.starts_with("```")) {
            // A fence inside a wanted block closes it. Outside one, only a fence with exactly this
            // language opens a block, so for "sh" both fences of a yaml block leave inside false.
            // lang must not be empty, or the closing fence of another block would count as an
            // opening one.
            inside = !inside && line == "```" + lang;
            if (inside) blocks.emplace_back();
            continue;
        }
        if (inside) blocks.back().push_back(line);
    }
    return blocks;
}

// Joins the blocks in order, for callers that don't care where one ends and the next begins.
std::vector<std::string> CodeBlockLines(const std::string& text, const std::string& lang) {
    std::vector<std::string> lines;
    for (const auto& block : CodeBlocks(text, lang))
        lines.insert(lines.end(), block.begin(), block.end());
    return lines;
}

TEST(HelpTest, OneLinePerOptionTheExitCodesAndThreeExamples) {
    const ToolRun help = RunFormatter({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    const std::string options = Section(help.out, "\nOptions:\n", "\n\n");
    // The section starts with the line feed before its heading, so the cut after ":\n" leaves the
    // option lines alone. Equal counts then mean that no option is missing or wrapped onto a
    // second line, and they make the index into Help().options valid.
    const auto optionLines = Lines(options.substr(options.find(":\n") + 2));
    ASSERT_EQ(optionLines.size(), Help().options.size()) << options;
    for (std::size_t i = 0; i < optionLines.size(); ++i) {
        const std::string& names = Help().options[i].names;
        EXPECT_NE(optionLines[i].find(names), std::string::npos) << optionLines[i];
        EXPECT_NE(optionLines[i].find(Help().options[i].text), std::string::npos);
        EXPECT_LE(optionLines[i].size(), 100u) << optionLines[i];
    }
    // The loop above compares the output with Help() only, so an option dropped from both would go
    // unnoticed. This list is written out to catch that.
    for (const char* option :
         {"--in-place", "--check", "--diff", "--color", "--quiet", "--tab-width", "--use-tabs",
          "--use-spaces", "--eol", "--no-editorconfig", "--stdin-filepath", "--exclude",
          "--include-forms", "--jobs", "--help", "--version"})
        EXPECT_NE(options.find(option), std::string::npos) << option;
    // CLI11's own help lines are not ours.
    for (const char* noise : {"TEXT", "Excludes", "REQUIRED", "UINT"})
        EXPECT_EQ(help.out.find(noise), std::string::npos) << noise;
    EXPECT_NE(help.out.find("(default 2)"), std::string::npos);
    const std::string exits = Section(help.out, "\nExit codes:\n", "\n\n");
    for (const char* code : {"\n  0  ", "\n  1  --check", "\n  2  bad usage"})
        EXPECT_NE(exits.find(code), std::string::npos) << code;
    const std::string examples = Section(help.out, "\nExamples:\n", "\n\n");
    const auto exampleLines = Lines(examples);
    // Only lines that begin with two blanks and the program's name count as examples; the heading
    // and any explanation between them do not.
    EXPECT_EQ(
        std::count_if(exampleLines.begin(), exampleLines.end(),
                      [](const std::string& line) { return line.starts_with("  kavrel-format "); }),
        3);
    // The expected words depend on how the program was built, so the test holds with and without
    // .editorconfig support.
    EXPECT_NE(help.out.find(EditorConfigBuiltIn() ? "from .editorconfig files"
                                                  : "no .editorconfig support"),
              std::string::npos);
}

TEST(HelpTest, TheManPageSaysWhatTheHelpSays) {
    std::string page = ReadBytes(KAVREL_MAN_PAGE);
    EXPECT_TRUE(page.starts_with(".TH KAVREL-FORMAT 1 ")) << page.substr(0, 80);
    // The page writes a dash as "\-", while Help() has plain dashes, so the escapes are undone
    // before the texts are compared. Each replacement makes the page shorter, which is why
    // searching again from the start comes to an end.
    for (std::size_t at; (at = page.find("\\-")) != std::string::npos;) page.replace(at, 2, "-");
    // Names and descriptions must appear word for word, so an edit to the help alone fails here
    // until the page follows.
    for (const auto& option : Help().options) {
        EXPECT_NE(page.find(".B " + option.names), std::string::npos) << option.names;
        EXPECT_NE(page.find(option.text), std::string::npos) << option.text;
    }
    for (const auto& example : Help().examples)
        EXPECT_NE(page.find(".B " + example.command), std::string::npos) << example.command;
    for (const char* section :
         {".SH NAME", ".SH SYNOPSIS", ".SH OPTIONS", ".SH EXIT STATUS", ".SH EXAMPLES",
          ".SH ENVIRONMENT\n.TP\n.B NO_COLOR\n", "\n.B TERM\n", ".SH FILES\n", ".SH SEE ALSO\n"})
        EXPECT_NE(page.find(section), std::string::npos) << section;
    // man itself can show it.
    if (fs::exists("/usr/bin/man")) {
        // With cat as the pager, man prints the page and returns instead of waiting for a key.
        const ToolRun man = RunProgram("/usr/bin/man", {"-l", "-P", "cat", KAVREL_MAN_PAGE});
        EXPECT_EQ(man.exitCode, 0) << man.err;
        EXPECT_NE(man.out.find("--stdin-filepath"), std::string::npos) << man.out;
    }
}

TEST(HelpTest, ItsExamplesRunAsWritten) {
    const auto& examples = Help().examples;
    // An ASSERT, because the blocks below index the examples from 0 to 2 and rely on their order.
    // Each block has its own project, so files rewritten by one example can't influence the next.
    ASSERT_EQ(examples.size(), 3u);
    {
        TempFolder folder;
        WriteProject(folder);
        const ToolRun run = Shell(folder.Path(), examples[0].command); // -i src/
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ReadBytes(folder.Path() / "src/main.pb"), kTidy);
        EXPECT_EQ(ReadBytes(folder.Path() / "src/lib/util.pbi"), kTidy);
        // The hidden folder lies under src/ too, yet its file must stay as it was.
        EXPECT_EQ(ReadBytes(folder.Path() / "src/.backup/main.pb"), kMessy);
    }
    {
        TempFolder folder;
        WriteProject(folder);
        const ToolRun run = Shell(folder.Path(), examples[1].command); // --check --diff .
        // Exit code 1 means that files would change. The diff goes to the output, and the files
        // themselves keep their bytes.
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.out.find("+++ b/src/main.pb\n"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("gen_"), std::string::npos) << run.out;
        EXPECT_EQ(ReadBytes(folder.Path() / "src/main.pb"), kMessy);
    }
    {
        TempFolder folder;
        WriteProject(folder);
        // An indentation of 4 differs from the default of 2, so the result shows whether the
        // settings were found through the name given for standard input. root = true stops the
        // search from going on above the temporary folder.
        folder.Write(".editorconfig", "root = true\n[*]\nindent_size = 4\n");
        const ToolRun run = Shell(folder.Path(), examples[2].command); // --stdin-filepath
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // The example itself redirects the output to this file; without .editorconfig support the
        // default indentation is expected.
        EXPECT_EQ(ReadBytes(folder.Path() / "main-formatted.pb"),
                  EditorConfigBuiltIn() ? "Procedure Foo(a, b)\n    x = 1\nEndProcedure\n" : kTidy);
    }
}

TEST(ReadmeTest, TheFormatterExamplesRunAsWritten) {
    const std::string readme = ReadBytes(fs::path(KAVREL_SOURCE_DIR) / "README.md");
    const std::string section = Section(readme, "## Formatting files", "\n## Layout");
    int ran = 0;
    for (const auto& block : CodeBlocks(section, "sh")) {
        // A script (the Git hook) is run where it belongs, by GitHookTest.
        if (!block.empty() && block[0].starts_with("#!")) continue;
        // Every remaining line runs as a command of its own in a new project, so an example can't
        // depend on the one before it, nor continue on the next line.
        for (const auto& line : block) {
            if (line.empty() || line.starts_with("#")) continue;
            TempFolder folder;
            WriteProject(folder);
            const ToolRun run = InstalledShell(folder.Path(), line);
            // A --check example ends with 1 because the project is messy; 2 would mean an error.
            EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << line << "\n" << run.err;
            // Nothing on the error output but the summary of a --check or -i run.
            EXPECT_TRUE(
                std::regex_match(run.err, std::regex("(kavrel-format: [0-9]+ of [0-9]+ files? "
                                                     "(would change|reformatted)\n)?")))
                << line << "\n"
                << run.err;
            ++ran;
        }
    }
    // Guards against passing on nothing: if the heading or the fences in the README changed, the
    // loops might find no command to run.
    EXPECT_GE(ran, 6);
}

TEST(EditorConfigTest, SettingsComeFromTheFilesUnlessTheCommandLineGivesThem) {
    if (!EditorConfigBuiltIn()) GTEST_SKIP() << "built without .editorconfig support";
    TempFolder outer;
    // Above the root .editorconfig: never read.
    outer.Write(".editorconfig", "[*]\nindent_size = 8\nindent_style = tab\n");
    const fs::path project = outer.Path() / "project";
    // Later sections win over earlier ones. For step.pb, [*.pb] first gives 4, then [step.pb] sets
    // the indentation to the tab width, 6. For tabs/c.pb the style becomes tab, but the size of 4
    // remains and shows again under --use-spaces.
    WriteBytes(project / ".editorconfig", "root = true\n"
                                          "[*.pb]\nindent_size = 4\n"
                                          "[tabs/**]\nindent_style = tab\ntab_width = 3\n"
                                          "[crlf.pb]\nend_of_line = crlf\n"
                                          "[step.pb]\nindent_size = tab\ntab_width = 6\n");
    // Without root = true the search goes on to the parent folder, so deeper/b.pb still gets 4
    // from there, while deeper/b.pbi gets 3 from here.
    WriteBytes(project / "deeper/.editorconfig", "[*.pbi]\nindent_size = 3\n");
    struct Case {
        const char* file;
        std::vector<std::string> options;
        std::string body; // the line inside the procedure, as written
        bool crlf = false;
    };
    const Case cases[] = {
        {"a.pb", {}, "    x = 1"},
        {"a.pbi", {}, "  x = 1"}, // no section for it: the default
        {"deeper/b.pbi", {}, "   x = 1"},
        {"deeper/b.pb", {}, "    x = 1"},
        {"tabs/c.pb", {}, "\tx = 1"},
        {"tabs/c.pb", {"--use-spaces"}, "    x = 1"},
        {"crlf.pb", {}, "    x = 1", true},
        {"crlf.pb", {"--eol", "lf"}, "    x = 1"},
        {"step.pb", {}, "      x = 1"},
        {"a.pb", {"--tab-width", "5"}, "     x = 1"},
        {"a.pb", {"--no-editorconfig"}, "  x = 1"},
    };
    for (const auto& c : cases) {
        const auto path = project / c.file;
        // Some names appear in several cases. Each case writes its file anew, and without -i the
        // result goes to the output, so the cases stay independent.
        WriteBytes(path, kMessy);
        std::vector<std::string> args = c.options;
        args.push_back(path.string());
        const ToolRun run = RunFormatter(args);
        std::string expected = "Procedure Foo(a, b)\n" + c.body + "\nEndProcedure\n";
        // The input has plain line feeds, so the setting must convert each line end, not merely
        // keep what it finds.
        if (c.crlf) expected = "Procedure Foo(a, b)\r\n" + c.body + "\r\nEndProcedure\r\n";
        EXPECT_EQ(run.exitCode, 0) << c.file << run.err;
        EXPECT_EQ(run.out, expected) << c.file << " " << ::testing::PrintToString(c.options);
    }

    // Standard input has settings only under a name, which also names it in messages.
    EXPECT_EQ(RunFormatter({}, kMessy).out, kTidy);
    const std::string named = (project / "tabs/in.pb").string();
    EXPECT_EQ(RunFormatter({"--stdin-filepath", named}, kMessy).out,
              "Procedure Foo(a, b)\n\tx = 1\nEndProcedure\n");
    EXPECT_EQ(RunFormatter({"--stdin-filepath", named, "--check"}, kMessy).out, named + "\n");
}

TEST(EditorConfigTest, ABrokenFileStopsTheFilesItAppliesTo) {
    if (!EditorConfigBuiltIn()) GTEST_SKIP() << "built without .editorconfig support";
    TempFolder folder;
    const auto good = folder.Write("good/a.pb", kMessy);
    // The section header lacks its closing bracket, which makes the whole file unreadable as
    // settings. The zero folder below has a well-formed file with a value out of range, which is a
    // milder case.
    folder.Write("bad/.editorconfig", "root = true\n[*\nindent_size = 2\n");
    folder.Write("zero/.editorconfig", "root = true\n[*]\nindent_size = 0\n");
    const auto bad = folder.Write("bad/a.pb", kMessy);
    const auto zero = folder.Write("zero/a.pb", kMessy);
    // The failing file comes first, so the other two show that the run goes on after it. The exit
    // code is still 2.
    const ToolRun run = RunFormatter({"-i", bad.string(), good.string(), zero.string()});
    EXPECT_EQ(run.exitCode, 2);
    // The message names the source file first and then the .editorconfig file that stopped it.
    EXPECT_NE(run.err.find(bad.string() + ": " + (folder.Path() / "bad/.editorconfig").string()),
              std::string::npos)
        << run.err;
    // An invalid value is ignored, as EditorConfig says, with a warning.
    EXPECT_NE(run.err.find("kavrel-format: " + (folder.Path() / "zero/.editorconfig").string() +
                           ": indent_size = 0 is not a number from 1 to 256; ignored"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadBytes(bad), kMessy);
    // With the 0 ignored, the default of two blanks applies, hence kTidy.
    EXPECT_EQ(ReadBytes(zero), kTidy);
    EXPECT_EQ(ReadBytes(good), kTidy);
    // Told to ignore .editorconfig, the program formats them.
    EXPECT_EQ(RunFormatter({"--no-editorconfig", "--check", bad.string()}).exitCode, 1);
}

TEST(OutputTest, DiffColourOnATerminalOrWhenAsked) {
    TempFolder folder;
    const auto messy = folder.Write("messy.pb", kMessy);
    // The reset comes before the line feed, so the colour never runs over into the next line.
    const std::string red = "\x1b[31m-x = 1\x1b[m\n", green = "\x1b[32m+  x = 1\x1b[m\n";
    const ToolRun always = RunFormatter({"--diff", "--color", "always", messy.string()});
    // --diff without --check ends with 0 even though there are differences.
    EXPECT_EQ(always.exitCode, 0);
    EXPECT_NE(always.out.find(red), std::string::npos) << always.out;
    EXPECT_NE(always.out.find(green), std::string::npos) << always.out;
    // relative_path drops the leading slash of the absolute path, so the header reads "a/tmp/..."
    // and not "a//tmp/...".
    EXPECT_TRUE(always.out.starts_with("\x1b[1m--- a/" + messy.relative_path().string()))
        << always.out;
    // RunProgram reads the output through a pipe, which is no terminal, so auto behaves like never
    // here.
    for (const char* when : {"never", "auto"})
        EXPECT_EQ(RunFormatter({"--diff", "--color", when, messy.string()}).out.find('\x1b'),
                  std::string::npos)
            << when;
    // The file list of --check is never coloured.
    EXPECT_EQ(RunFormatter({"--check", "--color", "always", messy.string()}).out,
              messy.string() + "\n");

    // On a terminal (script gives one), auto colours, unless NO_COLOR says not to.
    const std::string command = std::string(KAVREL_FORMAT_BINARY) + " --diff " + messy.string();
    // script runs the command on a pseudo-terminal and hands on its exit code; /dev/null takes the
    // recording. TERM is set because the environment of a test run may have none or one without
    // colours.
    const ToolRun terminal =
        RunProgram("/usr/bin/env", {"TERM=xterm", "/usr/bin/script", "-qec", command, "/dev/null"});
    // The line end is left out of the pattern, since a terminal turns "\n" into "\r\n".
    EXPECT_NE(terminal.out.find("\x1b[31m-x = 1"), std::string::npos) << terminal.out;
    const ToolRun noColor =
        RunProgram("/usr/bin/env",
                   {"TERM=xterm", "NO_COLOR=1", "/usr/bin/script", "-qec", command, "/dev/null"});
    EXPECT_EQ(noColor.out.find('\x1b'), std::string::npos) << noColor.out;
    // Finding the line itself shows that the diff was printed, so the absence of escapes above
    // isn't just an empty output.
    EXPECT_NE(noColor.out.find("-x = 1"), std::string::npos) << noColor.out;
}

TEST(OutputTest, QuietKeepsTheExitCodeAndTheErrors) {
    TempFolder folder;
    std::string command = std::string(KAVREL_FORMAT_BINARY) + " --check -q";
    std::vector<std::string> args = {"--check", "--quiet"};
    // The same files go into args for the direct run and into command for the run under script,
    // which takes one shell line.
    for (int i = 0; i < 30; ++i) {
        const auto path = folder.Write("f" + std::to_string(i) + ".pb", kMessy).string();
        command += " " + path;
        args.push_back(path);
    }
    const ToolRun quiet = RunFormatter(args);
    EXPECT_EQ(quiet.exitCode, 1);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
    // No progress line either, even on a terminal.
    const ToolRun terminal =
        RunProgram("/usr/bin/script", {"-qec", command + " 2>&1", "/dev/null"});
    // This code passes through script because of its option e. The error output is joined to the
    // standard output inside the command, so an empty terminal.out covers both.
    EXPECT_EQ(terminal.exitCode, 1);
    EXPECT_EQ(terminal.out, "");
    const std::string missing = (folder.Path() / "missing.pb").string();
    // Quiet hides the summary and the list, never the reason for an exit code of 2.
    const ToolRun trouble = RunFormatter({"-q", "--check", missing});
    EXPECT_EQ(trouble.exitCode, 2);
    EXPECT_NE(trouble.err.find(missing + ": No such file or directory"), std::string::npos);
}

// What the IDE writes to %TEMPFILE for a tool: the source, then its compiler options.
const std::string kIdeOptions = "; IDE Options = PureBasic 6.04 LTS (Windows - x64)\r\n"
                                "; CursorPosition = 4\r\n"
                                "; FirstLine = 1\r\n"
                                "; Folding = -\r\n"
                                "; EnableXP\r\n"
                                "; Executable = inventory , v2.exe\r\n";

// The options must come back byte for byte. The Executable line contains " , ", which would lose a
// blank if it were formatted as code, so comparing the whole file shows that it was left alone.
TEST(IdeToolTest, TheTemporaryFileIsRewrittenWithTheIdeOptionsKept) {
    struct Case {
        const char* name;
        std::string code, formatted;
    };
    const Case cases[] = {
        {"closed blocks", "Procedure Foo ( a ,b )  \r\nx = 1\r\nEndProcedure\r\n\r\n",
         "Procedure Foo(a, b)\r\n  x = 1\r\nEndProcedure\r\n\r\n"},
        // Half-written code: the options must not be indented into the open procedure.
        {"an open block", "Procedure Foo ( a ,b )\r\nIf a\r\n",
         "Procedure Foo(a, b)\r\n  If a\r\n"},
        {"nothing but the options", "", ""},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const auto file = folder.Write("PB_EditorOutput.pb", c.code + kIdeOptions);
        // As the IDE starts it: the path quoted, one argument.
        const ToolRun run = Shell(folder.Path(), "kavrel-format -i \"" + file.string() + "\"");
        EXPECT_EQ(run.exitCode, 0) << c.name << run.err;
        EXPECT_EQ(run.out, "") << c.name;
        // In the last case only the options are there and nothing changes, so the summary counts 0
        // files; the exit code is 0 either way.
        EXPECT_EQ(run.err, "kavrel-format: " + std::string(c.formatted.empty() ? "0" : "1") +
                               " of 1 file reformatted\n")
            << c.name;
        EXPECT_EQ(ReadBytes(file), c.formatted + kIdeOptions) << c.name;
        // The rewritten file must be the only entry, with no temporary file left beside it.
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"PB_EditorOutput.pb"}) << c.name;
        // Checking the result again must find nothing to do, options included.
        EXPECT_EQ(RunFormatter({"--check", file.string()}).exitCode, 0) << c.name;
    }
    // With a space in the folder's name, as under "C:\Users\First Last\AppData\Local\Temp".
    TempFolder folder;
    const auto file = folder.Write("Temp Folder/PB_EditorOutput.pb", cases[0].code + kIdeOptions);
    EXPECT_EQ(Shell(folder.Path(), "kavrel-format -i \"" + file.string() + "\"").exitCode, 0);
    EXPECT_EQ(ReadBytes(file), cases[0].formatted + kIdeOptions);
}

TEST(PreCommitTest, TheHooksDoWhatTheySayOnTheStagedFiles) {
    // pre-commit runs each hook's entry with the matching file names appended.
    const std::string hooks = ReadBytes(fs::path(KAVREL_SOURCE_DIR) / ".pre-commit-hooks.yaml");
    const std::string readme = ReadBytes(fs::path(KAVREL_SOURCE_DIR) / "README.md");
    std::vector<std::string> lines = Lines(hooks);
    // The README's yaml lines are appended to the hook file's, so one loop tests both sources by
    // the same rules.
    for (const auto& line : CodeBlockLines(readme, "yaml")) lines.push_back(line);
    const std::regex entryLine(R"(^\s*entry:\s*(.*\S)\s*$)");
    // The pattern takes "(?i)" off the front because std::regex doesn't know that prefix; the
    // icase flag below does its work.
    const std::regex filesLine(R"(^\s*files:\s*\(\?i\)(.*\S)\s*$)");
    int entries = 0;
    for (const auto& line : lines) {
        std::smatch match;
        if (std::regex_match(line, match, filesLine)) {
            const std::regex files(match[1].str(), std::regex::icase);
            for (const char* name : {"a.pb", "lib/B.PBI", "x.Pb"})
                EXPECT_TRUE(std::regex_search(name, files)) << line << " " << name;
            for (const char* name : {"form.pbf", "a.pb.bak", "notes.txt"})
                EXPECT_FALSE(std::regex_search(name, files)) << line << " " << name;
        }
        // A files line ends here too, as it isn't an entry line. Only entries go on to be run.
        if (!std::regex_match(line, match, entryLine)) continue;
        const std::string entry = match[1];
        TempFolder folder;
        const auto messy = folder.Write("src/messy.pb", kMessy);
        const auto tidy = folder.Write("tidy.pbi", kTidy);
        // The names are relative to the folder, so the file list of a --check hook is expected in
        // the same relative form.
        const ToolRun run = Shell(folder.Path(), entry + " src/messy.pb tidy.pbi");
        if (entry.find("--check") != std::string::npos) {
            EXPECT_EQ(run.exitCode, 1) << entry << run.err;
            EXPECT_EQ(run.out, "src/messy.pb\n");
            EXPECT_EQ(ReadBytes(messy), kMessy);
        } else {
            // pre-commit stops the commit because the file changed.
            EXPECT_EQ(run.exitCode, 0) << entry << run.err;
            EXPECT_EQ(ReadBytes(messy), kTidy);
        }
        // Whichever kind of hook ran, a file that is already tidy keeps its bytes.
        EXPECT_EQ(ReadBytes(tidy), kTidy);
        ++entries;
    }
    EXPECT_EQ(entries, 3); // two hooks, and the README's local one
}

TEST(InstallTest, ProgramsGoToBinAndTheManPageToItsSection) {
    // Installs into a prefix of its own instead of using InstalledPrefix(), so that a failing
    // install is reported by this test with its output.
    TempFolder prefix;
    const ToolRun install = RunProgram(
        KAVREL_CMAKE_COMMAND, {"--install", KAVREL_BUILD_DIR, "--prefix", prefix.Path().string()});
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
    const fs::path program = prefix.Path() / "bin/kavrel-format";
    ASSERT_TRUE(fs::exists(program));
    // Running the installed copy shows that it works from its new place, not just that it was
    // copied.
    EXPECT_EQ(RunProgram(program.string(), {}, kMessy).out, kTidy);
    EXPECT_EQ(ReadBytes(prefix.Path() / "share/man/man1/kavrel-format.1"),
              ReadBytes(KAVREL_MAN_PAGE));
}

TEST(MainJobTest, StandardOutputIsTheFormattedFileAlone) {
    // The build folder of these tests is already configured and built, so the job only checks
    // that it is up to date.
    const std::string script = (fs::path(KAVREL_SOURCE_DIR) / "scripts/main-job.sh").string();
    // The two literals join into one NAME=value argument: the quoted part is the variable's name,
    // the macro after it the build folder. env sets it for the script only.
    const ToolRun job = RunProgram("/usr/bin/env", {"KAVREL_BUILD_DIR=" KAVREL_BUILD_DIR, script});
    ASSERT_EQ(job.exitCode, 0) << job.err;
    const std::string example = (fs::path(KAVREL_SOURCE_DIR) / "examples/inventory.pb").string();
    // A build message on the standard output would break this equality, so the output can be
    // redirected straight into a file.
    EXPECT_EQ(job.out, RunFormatter({example}).out);
    EXPECT_EQ(job.err, "");
    // Installing right after it finds everything it installs built, the man page too.
    TempFolder prefix;
    // This must come after the job, since it tests what the job left in the build folder.
    const ToolRun install = RunProgram(
        KAVREL_CMAKE_COMMAND, {"--install", KAVREL_BUILD_DIR, "--prefix", prefix.Path().string()});
    EXPECT_EQ(install.exitCode, 0) << install.out << install.err;
    EXPECT_TRUE(fs::exists(prefix.Path() / "bin/kavrel-format"));
    EXPECT_TRUE(fs::exists(prefix.Path() / "share/man/man1/kavrel-format.1"));
}

} // namespace
} // namespace kavrel::formatter::testing

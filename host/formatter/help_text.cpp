/*
 * Holds the program's help as data and renders it in two forms, plain text for a terminal and roff
 * source for a man page. MakeHelp fills one HelpText, which Help builds on first use and shares;
 * HelpForTerminal and ManPage both read it, so a change to an option or a paragraph reaches both.
 * Wrapped lays out terminal text, while Roff escapes text for the man page, where the formatter
 * breaks the lines. What is shown depends on the platform, chosen when compiling, and on
 * EditorConfigBuiltIn, asked at run time. The files and seeAlso entries appear in the man page
 * alone.
 */
#include "formatter/help_text.h"

#include <algorithm>
#include <sstream>

#include "formatter/editorconfig.h"

namespace kavrel::formatter {

namespace {

// Strings here are plain text without roff escapes or line breaks: the renderers add their own,
// and the order of the entries is the order in which both print them.
HelpText MakeHelp() {
    HelpText help;
    // The program's name must come first, followed by a space: ManPage cuts the text there and
    // sets the name in bold itself.
    help.usage = "kavrel-format [OPTION]... [FILE|FOLDER]...";
    help.summary = "format PureBasic source files as the kavrel editor extension would";
    // Adjacent literals join into one paragraph and a comma ends it, so each literal but a
    // paragraph's last needs its trailing space, and a comma left out would merge two paragraphs.
    help.paragraphs = {
        "Formats each FILE, and every *.pb and *.pbi file under each FOLDER, as pasting it "
        "into the PureBasic IDE with kavrel would: spacing of code, indentation by block "
        "keywords, continuation lines. Without -i, --check or --diff the formatted text goes "
        "to standard output. - is standard input, and so is no FILE at all when standard "
        "input is not a terminal and neither --check nor --diff is given (with those, name "
        "- or --stdin-filepath).",
        "Folders are walked without their hidden files and folders (names starting with a dot), "
        "build output (folders holding CMakeCache.txt or CACHEDIR.TAG), Form Designer files "
        "(*.pbf, which the designer rewrites on every save) and, inside a git work tree, what "
        "git ignores (as git ls-files lists a folder), unless they are named on the "
        "command line. A file named on the command line is always formatted, whatever its "
        "name. The IDE's option block at the end of a file (\"; IDE Options = ...\") is kept "
        "as it is.",
#ifdef _WIN32
        "-i replaces regular files only, and only while they are still what was read: a file "
        "that changed meanwhile is left as it is now. To format a file -i refuses anyway, go "
        "through standard input: kavrel-format < F > T && copy /y T F.",
#else
        "-i replaces regular files only, and only while they are still what was read: a file "
        "that changed meanwhile is left as it is now. It refuses files that are read-only for "
        "you or have several hard links; to format one of those anyway, go through standard "
        "input: kavrel-format < F > T && cat T > F.",
#endif
    };
    // Each entry is names, argument, text. A short name goes before the long one, because
    // OptionLabel tells long-only options by their leading "--". The argument stays apart so that
    // the man page can set it in italics.
    help.options = {
        {"-i, --in-place", "",
         "rewrite the files that change (atomically; mode, owner and group kept)"},
        {"--check", "", "change nothing; list the files that would change, exit 1 if any"},
        {"--diff", "", "print a unified diff of what would change (with --check: exit 1 too)"},
        {"--color", "WHEN", "colour the diff: auto (on a terminal; the default), always, never"},
        {"-q, --quiet", "", "no --check file list, progress line or summary; errors still show"},
        {"--tab-width", "N", "columns of one indentation step, 1 to 256 (default 2)"},
        {"--use-tabs", "", "indent with tabs where possible"},
        {"--use-spaces", "", "indent with spaces only (the default)"},
        {"--eol", "WHICH", "line ends written: lf, crlf, or keep each line's own (default)"},
        {"--no-editorconfig", "", "ignore .editorconfig files"},
        {"--stdin-filepath", "PATH",
         "name standard input, read without FILE, for messages and .editorconfig"},
        {"--exclude", "GLOB", "skip what matches in folder walks; repeatable"},
        {"--include-forms", "", "walk Form Designer files (*.pbf) too"},
        {"--no-ignore", "", "walk what .gitignore leaves out too"},
        {"--files-from", "FILE",
         "the paths to format, one a line or NUL-separated, from FILE or -"},
        {"-j, --jobs", "N", "worker processes (default: one per processor)"},
        {"--max-size", "SIZE", "refuse larger inputs; K, M, G suffixes (default 32M)"},
#ifdef _WIN32
        {"-h, --help, /?", "", "print this help and exit"},
#else
        {"-h, --help", "", "print this help and exit"},
#endif
        {"--version", "", "print the version and exit"},
    };
    // Both branches assign the whole list, so the paragraph on GLOB, which holds for either build,
    // is appended only afterwards and comes last.
    if (EditorConfigBuiltIn()) {
        help.configuration = {
            "Settings come from the command line, then from .editorconfig files (indent_size "
            "or tab_width, indent_style, end_of_line, trim_trailing_whitespace, "
            "insert_final_newline), found from each file's folder upwards as EditorConfig "
            "says; for standard input only with --stdin-filepath.",
        };
    } else {
        help.configuration = {
            "This build has no .editorconfig support (the Windows build): settings come from "
            "the command line alone, and --no-editorconfig changes nothing.",
        };
    }
    help.configuration.push_back(
        "GLOB matches a file or folder name (*.pbi, old_*), or with a / the end of its path "
        "(lib/gen_*.pb, lib/**/gen_*.pb); * and ? stop at /, ** does not.");
    help.exitCodes = {
        {0, "done: everything formatted, or --check found nothing to change"},
        {1, "--check: some file would change"},
        {2, "bad usage, a file that could not be read, formatted or written (named on "
            "standard error; the other files are still done), or output that could not be "
            "written"},
    };
#ifdef _WIN32
    // As typed in cmd.exe or PowerShell: backslashes, double quotes.
    help.examples = {
        {"kavrel-format -i \"C:\\Projects\\My Game\\src\"",
         "rewrite every PureBasic file under that folder that needs it"},
        {"kavrel-format --check --diff --exclude \"gen_*\" .",
         "show what would change here, generated files aside; exit 1 if anything would"},
        {"kavrel-format -i --tab-width 4 \"%TEMPFILE\"",
         "as an IDE tool (Arguments field): format the current source, which the IDE reloads"},
    };
#else
    help.examples = {
        {"kavrel-format -i src/", "rewrite every PureBasic file under src/ that needs it"},
        {"kavrel-format --check --diff --exclude 'gen_*' .",
         "show what would change here, generated files aside; exit 1 if anything would"},
        {"kavrel-format --stdin-filepath src/main.pb < src/main.pb > main-formatted.pb",
         "format standard input with the settings of src/main.pb"},
    };
#endif
    help.environment = {
        {"NO_COLOR", "when set and not empty, --color auto never colours (no-color.org)"},
#ifndef _WIN32
        // A Windows console has no TERM; there the console says whether it shows colour.
        {"TERM", "--color auto colours only when it is set and not \"dumb\""},
#endif
    };
    // Without the support files stays empty, and ManPage prints a sentence in place of the list.
    if (EditorConfigBuiltIn()) {
        help.files = {
            {".editorconfig",
             "read from each file's folder upwards to the one that says root = true; "
             "--no-editorconfig ignores them"},
        };
    }
    // Each entry has to be a page name with its section in parentheses, as ManPage splits it at
    // the "(".
    help.seeAlso = {"editorconfig-format(5)", "git-apply(1)", "patch(1)"};
    return help;
}

// The four spaces are as wide as "-q, ", so "--check" becomes "    --check" and starts in the same
// column as the "--quiet" of "-q, --quiet".
std::string OptionLabel(const HelpOption& option) {
    // Long-only options line up with the long names of those that have a short one.
    std::string label = option.names.starts_with("--") ? "    " + option.names : option.names;
    if (!option.argument.empty()) label += " " + option.argument;
    return label;
}

// Breaks text into lines of at most width columns: the first begins with lead, the others with
// as many spaces as it is long.
std::string Wrapped(const std::string& text, const std::string& lead, std::size_t width) {
    // Reading word by word turns any run of white space into a single space. The lead is kept as
    // given and the first word follows it directly, so a lead must bring its own gap.
    std::string out, line = lead;
    std::istringstream words(text);
    std::string word;
    bool first = true;
    while (words >> word) {
        // The 1 is the space before the word: at width 96, a line of 90 characters still takes a
        // word of 5 but not one of 6. The test is skipped for the first word of a line, so a word
        // wider than the line gets one to itself instead of leaving an empty line before it.
        if (!first && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line = std::string(lead.size(), ' ');
            // The new line already has its indentation, so its first word goes in without a space.
            first = true;
        }
        line += (first ? "" : " ") + word;
        first = false;
    }
    // The last line is still pending here. For a text without words this returns the lead alone
    // with its line end.
    return out + line + "\n";
}

// Text for a man page: backslashes and hyphens escaped, no line begins with a control character.
std::string Roff(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // Turns ".editorconfig" into "\&.editorconfig", which roff prints as text instead of taking
    // the line for a request. Only the start of the text is looked at, so a text with line breaks
    // would not be covered further on.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

} // namespace

// The static is built once, even when threads call this together, and the reference stays good
// until the program ends.
const HelpText& Help() {
    static const HelpText help = MakeHelp();
    return help;
}

// Paragraphs, exit codes, environment entries and the explanations of examples are wrapped at
// kWidth. Option lines and example commands are not: a long option text gives a long line, and a
// command stays in one piece for copying.
std::string HelpForTerminal() {
    const HelpText& help = Help();
    constexpr std::size_t kWidth = 96;
    std::string out = "Usage: " + help.usage + "\n\n";
    for (const auto& paragraph : help.paragraphs) out += Wrapped(paragraph, "", kWidth) + "\n";
    out += "Options:\n";
    std::size_t column = 0;
    // The widest label sets the column for all. It is taken over the same labels the next loop
    // prints, so column - label.size() cannot go below zero.
    for (const auto& option : help.options) column = std::max(column, OptionLabel(option).size());
    for (const auto& option : help.options) {
        const std::string label = OptionLabel(option);
        // With "    --stdin-filepath PATH" the widest at 25 characters, "-i, --in-place" with its
        // 14 is followed by 13 spaces, and every text starts after 29 characters.
        out += "  " + label + std::string(column - label.size() + 2, ' ') + option.text + "\n";
    }
    for (const auto& paragraph : help.configuration) out += "\n" + Wrapped(paragraph, "", kWidth);
    out += "\nExit codes:\n";
    // The lead "  0  " is five characters long, so further lines of the text are indented by five
    // spaces and stay clear of the number.
    for (const auto& exit : help.exitCodes)
        out += Wrapped(exit.text, "  " + std::to_string(exit.code) + "  ", kWidth);
    out += "\nEnvironment:\n";
    std::size_t nameColumn = 0;
    // The same alignment as for the options: next to NO_COLOR, TERM is followed by 8 - 4 + 2 = 6
    // spaces.
    for (const auto& entry : help.environment) nameColumn = std::max(nameColumn, entry.name.size());
    for (const auto& entry : help.environment)
        out += Wrapped(entry.text,
                       "  " + entry.name + std::string(nameColumn - entry.name.size() + 2, ' '),
                       kWidth);
    out += "\nExamples:\n";
    for (const auto& example : help.examples)
        out += "  " + example.command + "\n" + Wrapped(example.text, "      ", kWidth);
    return out;
}

// Every request must start on a line of its own, so each piece appended ends with a line break.
// version is placed between double quotes without escaping and has to be free of quotes and
// backslashes.
std::string ManPage(const std::string& version) {
    const HelpText& help = Help();
    std::string out = ".TH KAVREL-FORMAT 1 \"\" \"kavrel-format " + version +
                      "\" \"User Commands\"\n.SH NAME\nkavrel\\-format \\- " + Roff(help.summary) +
                      "\n.SH SYNOPSIS\n.B kavrel\\-format\n" +
                      Roff(help.usage.substr(help.usage.find(' ') + 1)) + "\n.SH DESCRIPTION\n";
    // The .PP after each paragraph keeps roff from running it together with the next.
    for (const auto& paragraph : help.paragraphs) out += Roff(paragraph) + "\n.PP\n";
    out += ".SH OPTIONS\n";
    for (const auto& option : help.options) {
        out += ".TP\n.B " + Roff(option.names) + "\n";
        // The line just added already ends in "\n", so the argument goes in before that last
        // character: ".B \-\-color" becomes ".B \-\-color \fIWHEN\fR". It has to stay on this
        // line, because .TP takes the one line after it as the tag and what follows as the
        // description.
        if (!option.argument.empty())
            out.insert(out.size() - 1, " \\fI" + option.argument + "\\fR");
        out += Roff(option.text) + "\n";
    }
    out += ".SH CONFIGURATION\n";
    for (const auto& paragraph : help.configuration) out += Roff(paragraph) + "\n.PP\n";
    out += ".SH EXIT STATUS\n";
    for (const auto& exit : help.exitCodes)
        out += ".TP\n.B " + std::to_string(exit.code) + "\n" + Roff(exit.text) + "\n";
    out += ".SH EXAMPLES\n";
    for (const auto& example : help.examples)
        out += ".TP\n.B " + Roff(example.command) + "\n" + Roff(example.text) + "\n";
    out += ".SH ENVIRONMENT\n";
    for (const auto& entry : help.environment)
        out += ".TP\n.B " + Roff(entry.name) + "\n" + Roff(entry.text) + "\n";
    out += ".SH FILES\n";
    if (help.files.empty()) out += "None: this build reads no .editorconfig files.\n";
    for (const auto& entry : help.files)
        out += ".TP\n.I " + Roff(entry.name) + "\n" + Roff(entry.text) + "\n";
    out += ".SH SEE ALSO\n";
    for (std::size_t i = 0; i < help.seeAlso.size(); ++i) {
        const std::string& page = help.seeAlso[i];
        // "git-apply(1)" gives ".BR git\-apply (1)", the name in bold and the section in roman,
        // with a comma after each entry but the last. For an entry without "(" the second substr
        // would throw std::out_of_range.
        const std::size_t open = page.find('(');
        out += ".BR " + Roff(page.substr(0, open)) + " " + page.substr(open) +
               (i + 1 < help.seeAlso.size() ? " ,\n" : "\n");
    }
    return out;
}

} // namespace kavrel::formatter

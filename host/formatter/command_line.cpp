#include "formatter/command_line.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "formatter/batch_run.h"
#include "formatter/help_text.h"

#ifndef KAVREL_VERSION
#define KAVREL_VERSION "unknown"
#endif

namespace kavrel::formatter {

namespace {

// Colour on a terminal that can show it, unless the user asked for none (no-color.org).
bool ColourWanted(const std::string& when, bool outIsTerminal) {
    if (when != "auto") return when == "always";
    const char* noColor = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    if (noColor && *noColor) return false;
#ifndef _WIN32
    if (!term || std::string(term) == "dumb") return false;
#else
    (void)term;
#endif
    return outIsTerminal;
}

} // namespace

int RunCommandLine(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                   std::ostream& err, bool errIsTerminal, bool outIsTerminal) {
    // CLI11 reads the options; the help is ours (help_text.cpp), shared with the man page.
    CLI::App app{"", "kavrel-format"};
    app.set_help_flag();
    bool help = false, version = false, useSpaces = false, noEditorconfig = false;
    std::vector<std::string> paths;
    RunOptions options;
    std::string eol = "keep", color = "auto";
    app.add_option("FILE", paths);
    app.add_flag("-h,--help", help);
    app.add_flag("--version", version);
    auto* inPlace = app.add_flag("-i,--in-place", options.inPlace);
    auto* check = app.add_flag("--check", options.check);
    auto* diff = app.add_flag("--diff", options.diff);
    inPlace->excludes(check)->excludes(diff);
    app.add_option("--color,--colour", color)->check(CLI::IsMember({"auto", "always", "never"}));
    app.add_flag("-q,--quiet", options.quiet);
    auto* tabWidth =
        app.add_option("--tab-width", options.format.tabWidth)->check(CLI::Range(1, 256));
    auto* useTabs = app.add_flag("--use-tabs", options.format.useTabs);
    auto* spaces = app.add_flag("--use-spaces", useSpaces);
    useTabs->excludes(spaces);
    auto* eolOption = app.add_option("--eol", eol)->check(CLI::IsMember({"lf", "crlf", "keep"}));
    app.add_flag("--no-editorconfig", noEditorconfig);
    app.add_option("--stdin-filepath", options.stdinPath);
    app.add_option("--exclude", options.walk.excludes)->allow_extra_args(false);
    app.add_flag("--include-forms", options.walk.includeForms);
    app.add_option("-j,--jobs", options.jobs)->check(CLI::Range(1u, 1024u));
    app.add_option("--max-size", options.sizeLimit)->transform(CLI::AsSizeValue(false));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        err << "kavrel-format: " << e.what() << "\nTry 'kavrel-format --help'.\n";
        return kExitTrouble;
    }
    if (help) {
        out << HelpForTerminal();
        return kExitDone;
    }
    if (version) {
        out << "kavrel-format " KAVREL_VERSION "\n";
        return kExitDone;
    }
    options.tabWidthGiven = tabWidth->count() > 0;
    options.useTabsGiven = useTabs->count() > 0 || spaces->count() > 0;
    options.eolGiven = eolOption->count() > 0;
    options.editorconfig = !noEditorconfig;
    options.format.eol = eol == "lf"     ? EolChoice::Lf
                         : eol == "crlf" ? EolChoice::CrLf
                                         : EolChoice::Keep;
    options.color = options.diff && ColourWanted(color, outIsTerminal);
    options.progress = errIsTerminal;
    return RunBatch(paths, options, {in, out, err});
}

} // namespace kavrel::formatter

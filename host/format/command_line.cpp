/*
 * Turns the arguments of one run into a RunOptions and a list of paths, then hands both, with the
 * caller's three streams, to RunBatch, whose result becomes the exit code. The parser writes
 * straight into the local variables bound to each option, so they hold the user's choices only
 * once parsing has succeeded. Help, version and bad usage end the run before any input is read.
 */
#include "format/command_line.h"

#include <CLI/CLI.hpp>

#include <ostream>
#include <string>
#include <vector>

#include "format/batch_run.h"

#ifndef KAVREL_VERSION
// Has to be a string literal, since the version text is joined to it at compile time.
#define KAVREL_VERSION "unknown"
#endif

namespace kavrel::formatter {

int RunCommandLine(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                   std::ostream& err, bool errIsTerminal) {
    CLI::App app{"Formats PureBasic source files with the kavrel engine, as pasting them into the "
                 "PureBasic IDE with kavrel would.\nWith no FILE, or with -, reads standard input "
                 "and writes standard output.",
                 "kavrel-format"};
    app.set_version_flag("--version", "kavrel-format " KAVREL_VERSION);

    std::vector<std::string> paths;
    RunOptions options;
    std::string eol = "keep";
    app.add_option("FILE", paths,
                   "files to format; folders are searched for *.pb, *.pbi and *.pbf files");
    auto* inPlace = app.add_flag(
        "-i,--in-place", options.inPlace,
        "rewrite the files that change (atomically, permissions, owner and group kept); "
        "read-only files, files with several hard links and files that change meanwhile are "
        "refused: to format one anyway, go through standard input (kavrel-format < F > T)");
    auto* check =
        app.add_flag("--check", options.check,
                     "change nothing; list the files that would change and exit 1 if any");
    auto* diff = app.add_flag("--diff", options.diff, "print a unified diff of what would change");
    // excludes returns the option it was called on, so both calls apply to --in-place; --check and
    // --diff may still be given together.
    inPlace->excludes(check)->excludes(diff);
    app.add_option("--tab-width", options.format.tabWidth, "columns of one indentation step")
        ->default_val(4)
        ->check(CLI::Range(1, 256));
    app.add_flag("--use-tabs", options.format.useTabs, "indent with tabs where possible");
    app.add_option("--eol", eol, "line ends written: lf, crlf, or keep each line's own")
        ->default_val("keep")
        ->check(CLI::IsMember({"lf", "crlf", "keep"}));
    // Suffixes count in 1024s, so 2K becomes 2048. default_str sets only the text shown in the
    // help; without the option, the limit is whatever RunOptions starts with.
    app.add_option("--max-size", options.sizeLimit,
                   "refuse inputs larger than this (bytes; K, M, G suffixes allowed)")
        ->default_str("32M")
        ->transform(CLI::AsSizeValue(false));
    app.add_option("-j,--jobs", options.jobs, "worker processes (default: one per processor)")
        ->check(CLI::Range(1u, 1024u));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version end the run successfully; every other parse error is bad usage.
        const int code = app.exit(e, out, err);
        return code == 0 ? kExitDone : kExitTrouble;
    }
    // IsMember has already refused other words, so the last branch means keep.
    options.format.eol = eol == "lf"     ? EolChoice::Lf
                         : eol == "crlf" ? EolChoice::CrLf
                                         : EolChoice::Keep;
    options.progress = errIsTerminal;
    return RunBatch(paths, options, {in, out, err});
}

} // namespace kavrel::formatter

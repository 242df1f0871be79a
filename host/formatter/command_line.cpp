#include "formatter/command_line.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <ostream>
#include <string>
#include <string_view>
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

// The largest --max-size: far beyond what one editor can hold, so no real limit is refused, yet
// every size arithmetic on it stays in range.
constexpr std::uint64_t kLargestSizeLimit = 1ull << 40;

// A whole number of bytes, optionally with a binary unit: "100", "2K", "64M", "1G", "1T" (also
// "2KB", "2KiB", in either case). Anything else, zero, or a value above kLargestSizeLimit is
// refused: a negative or overflowing value must not mean "no limit".
bool ParseSizeLimit(std::string_view text, std::uint64_t& limit) {
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0 || digits > 13) return false;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < digits; ++i) value = value * 10 + (text[i] - '0');
    std::string unit(text.substr(digits));
    for (char& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (unit.ends_with("IB"))
        unit.resize(unit.size() - 2);
    else if (unit.ends_with("B"))
        unit.pop_back();
    static constexpr std::string_view kUnits = "KMGT";
    if (unit.size() > 1) return false;
    if (unit.size() == 1) {
        const std::size_t power = kUnits.find(unit[0]);
        if (power == std::string_view::npos) return false;
        for (std::size_t i = 0; i <= power; ++i) {
            if (value > kLargestSizeLimit) return false;
            value *= 1024;
        }
    }
    if (value == 0 || value > kLargestSizeLimit) return false;
    limit = value;
    return true;
}

// Text that is all the run has to say: a failure to write it is the run's failure.
int WriteAll(std::ostream& out, std::ostream& err, const std::string& text) {
    errno = 0;
    out << text << std::flush;
    if (out) return kExitDone;
    err << "kavrel-format: standard output: write error: "
        << (errno ? std::strerror(errno) : "output failed") << "\n";
    return kExitTrouble;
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
    std::string maxSize;
    auto* maxSizeOption = app.add_option("--max-size", maxSize);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        err << "kavrel-format: " << e.what() << "\nTry 'kavrel-format --help'.\n";
        return kExitTrouble;
    }
    if (help) return WriteAll(out, err, HelpForTerminal());
    if (version) return WriteAll(out, err, "kavrel-format " KAVREL_VERSION "\n");
    if (maxSizeOption->count() > 0 && !ParseSizeLimit(maxSize, options.sizeLimit)) {
        err << "kavrel-format: --max-size: \"" << maxSize << "\" is not a size from 1 byte to "
            << "1T (a whole number, with K, M, G or T for 1024, 1024^2, ...)\nTry 'kavrel-format "
               "--help'.\n";
        return kExitTrouble;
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
    // Standard input itself is read through its descriptor, so that a failed read is not taken
    // for its end.
    return RunBatch(paths, options, {in, out, err, &in == &std::cin ? 0 : -1});
}

} // namespace kavrel::formatter

// kavrel-format's help, kept as data so that --help and the man page say the same thing.
#pragma once

#include <string>
#include <vector>

namespace kavrel::formatter {

struct HelpOption {
    std::string names;    // "-i, --in-place"
    std::string argument; // "N", "GLOB", or "" for a flag
    std::string text;     // one line
};

struct HelpExample {
    std::string command; // run as it stands by the tests
    std::string text;
};

struct HelpExitCode {
    int code;
    std::string text;
};

struct HelpEntry {
    std::string name; // "NO_COLOR", ".editorconfig"
    std::string text;
};

struct HelpText {
    std::string usage;
    std::string summary;                 // one line
    std::vector<std::string> paragraphs; // the description
    std::vector<HelpOption> options;
    std::vector<std::string> configuration; // where the settings come from
    std::vector<HelpExitCode> exitCodes;
    std::vector<HelpExample> examples;
    std::vector<HelpEntry> environment; // the variables read
    std::vector<HelpEntry> files;       // the files read besides the sources
    std::vector<std::string> seeAlso;   // "git(1)"
};

// What this build knows: the note on .editorconfig depends on whether support was compiled in.
const HelpText& Help();

// For the terminal: sections, one line per option.
std::string HelpForTerminal();
// The same text as a man(7) page.
std::string ManPage(const std::string& version);

} // namespace kavrel::formatter

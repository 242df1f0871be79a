// One run of kavrel-format over the files named on its command line: each file read, formatted,
// and then written back, listed, diffed or printed, as the options say.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "formatter/file_read.h"
#include "formatter/format_source.h"
#include "formatter/source_walk.h"

namespace kavrel::formatter {

struct RunOptions {
    FormatOptions format;
    // Which of format the command line set: .editorconfig gives the others, file by file.
    bool tabWidthGiven = false, useTabsGiven = false, eolGiven = false;
    bool editorconfig = true; // read .editorconfig files
    std::string stdinPath;    // --stdin-filepath: standard input's name and lookup path
    WalkOptions walk;
    bool inPlace = false;  // rewrite files that change
    bool check = false;    // list files that would change; exit 1 if any
    bool diff = false;     // print a unified diff of what would change
    unsigned jobs = 0;     // worker processes; 0: one per processor
    bool progress = false; // a progress line on err once the run has taken a while
    bool quiet = false;    // no file list for --check, no progress line, no summary
    bool color = false;    // colour the diff
    std::uint64_t sizeLimit = kDefaultSizeLimit; // larger inputs are refused
};

// Bytes: the largest formatted text a run makes, whatever its --max-size: the input limit four
// times over, and never less than the default's (a small --max-size limits what is read, not
// what a file may become).
std::uint64_t LargestOutput(std::uint64_t sizeLimit);

enum ExitCode : int { kExitDone = 0, kExitWouldChange = 1, kExitTrouble = 2 };

struct BatchStreams {
    std::istream& in; // read when no file is named, or for "-"
    std::ostream& out;
    std::ostream& err;
    // When not negative, standard input is read from this descriptor instead of in, so that a
    // failed read is seen as one.
    int inFd = -1;
};

// Formats every file (standard input when paths is empty) and returns the exit code. Every
// problem is reported on err as "kavrel-format: PATH: reason"; the other files are still done.
// Output that cannot be written (a full disk, a closed pipe) is reported as "standard output"
// and makes the exit code 2.
int RunBatch(const std::vector<std::string>& paths, const RunOptions& options, BatchStreams io);

} // namespace kavrel::formatter

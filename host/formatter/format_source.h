// Formatting one file's bytes: taken apart, pasted through the engine, put back together, and
// checked to differ from the input in blanks alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formatter/source_text.h"

namespace kavrel::formatter {

struct FormatOptions {
    int tabWidth = 2; // what the IDE and most PureBasic code use
    bool useTabs = false;
    EolChoice eol = EolChoice::Keep;
    // Bytes: a file whose formatted text would be larger is refused before it is formatted (its
    // blocks are counted first; thousands of nested blocks make each line thousands of columns
    // wide). 0: no bound.
    std::uint64_t largestOutput = 0;
};

struct FormatOutcome {
    bool ok = false;
    std::string text;  // the formatted bytes when ok
    std::string error; // why the input was left alone otherwise
};

FormatOutcome FormatSource(std::string_view bytes, const FormatOptions& options);

// Bytes, at least as many as the formatted text of a file with these lines can have where the
// engine's own block count is at hand (not in the Windows build, whose engine is the DLL; 0 there).
std::uint64_t FormattedSizeBound(std::string_view body, const FormatOptions& options);

} // namespace kavrel::formatter

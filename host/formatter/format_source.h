// Formatting one file's bytes: taken apart, pasted through the engine, put back together, and
// checked to differ from the input in blanks alone.
#pragma once

#include <string>
#include <string_view>

#include "formatter/source_text.h"

namespace kavrel::formatter {

struct FormatOptions {
    int tabWidth = 2; // what the IDE and most PureBasic code use
    bool useTabs = false;
    EolChoice eol = EolChoice::Keep;
};

struct FormatOutcome {
    bool ok = false;
    std::string text;  // the formatted bytes when ok
    std::string error; // why the input was left alone otherwise
};

FormatOutcome FormatSource(std::string_view bytes, const FormatOptions& options);

} // namespace kavrel::formatter

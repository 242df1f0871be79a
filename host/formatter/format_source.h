// Formatting one file's bytes: taken apart, pasted through the engine, put back together, and
// checked to differ from the input in blanks alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formatter/source_text.h"

namespace kavrel::formatter {

// What becomes of the line end after the last line (.editorconfig's insert_final_newline).
enum class FinalNewline { Keep, Insert, Remove };

struct FormatOptions {
    int tabWidth = 2; // what the IDE and most PureBasic code use
    bool useTabs = false;
    EolChoice eol = EolChoice::Keep;
    // Bytes: a file whose formatted text would be larger is refused before it is formatted (its
    // blocks are counted first; thousands of nested blocks make each line thousands of columns
    // wide). 0: no bound.
    std::uint64_t largestOutput = 0;
    // Blanks at the end of every line, lines of blanks alone and the last line too
    // (.editorconfig's trim_trailing_whitespace); the engine itself keeps those of blank lines,
    // as the IDE fills them. Never inside the IDE's options block.
    bool trimTrailingWhitespace = false;
    // Never after the IDE's options block, which ends the file as the IDE wrote it.
    FinalNewline finalNewline = FinalNewline::Keep;
};

struct FormatOutcome {
    bool ok = false;
    std::string text;  // the formatted bytes when ok
    std::string error; // why the input was left alone otherwise
};

FormatOutcome FormatSource(std::string_view bytes, const FormatOptions& options);

} // namespace kavrel::formatter

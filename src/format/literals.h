// Where the literals and the comment of a line of PureBasic lie, read from the line's text: a
// string "…", an escaped string ~"…" (a backslash escapes the character after it), a character
// constant '…', and the comment from the first ";" outside them to the end of the line.
#pragma once

#include <cstddef>
#include <string_view>

#include "editor/text.h"

namespace kavrel {

// The index of the quote that closes the literal opened by the quote at `open`, or Text::npos
// when the literal runs to the end of the line.
std::size_t LiteralClose(std::string_view line, std::size_t open);

struct LineCode {
    bool hasComment = false;    // a ";" outside every literal
    bool endsInLiteral = false; // a literal left open runs to the line's end
};

// Reads: nothing but the line.
LineCode ScanLineCode(const Text& line);

} // namespace kavrel

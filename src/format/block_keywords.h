// The block keywords of PureBasic and their indentation steps. The counting of one line's keywords
// is kept apart from the editor so that it can be checked on its own.
#pragma once

#include <cstdint>
#include <string_view>

#include "editor/text.h"
#include "format/literals.h"

namespace kavrel {

struct KeywordSteps {
    std::int64_t before = 0; // steps applied to the line itself
    std::int64_t after = 0;  // steps the line passes on to the lines after it
    std::int64_t words = 0;  // words found on the line
    // The line's comment and literals as ScanLineCode finds them, seen on the same walk (not set
    // on a "!" line).
    LineCode code;
};

// True when the line's code (what follows its indentation) begins with "!": inline assembler or
// C, handed to its compiler as it stands and never formatted as PureBasic.
bool IsInlineCodeText(const Text& line);

// Reduces `line` to its code, every string and character literal kept as its quotes alone and the
// comment dropped, and sums the steps of the words found there. A "!" line counts nothing and is
// left as it is. `wordsBefore` is the number of the line's words already counted: only the line's
// very first word may step the line itself. Reads the keyword maps; writes the buffer a word is
// lower-cased in for its look-up.
KeywordSteps CountKeywordSteps(Text& line, std::int64_t wordsBefore);
// The same steps, words and code, with the line left where it is and no stripped form made.
KeywordSteps CountKeywordStepsOf(std::string_view line, std::int64_t wordsBefore);

} // namespace kavrel

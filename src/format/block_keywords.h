// The block keywords of PureBasic and their indentation steps. The counting of one line's keywords
// is kept apart from the editor so that it can be checked on its own.
#pragma once

#include <cstdint>

#include "editor/text.h"

namespace kavrel {

struct KeywordSteps {
    std::int64_t before = 0; // steps applied to the line itself
    std::int64_t after = 0;  // steps the line passes on to the lines after it
    std::int64_t words = 0;  // words found on the line
};

// Compiles the word and strip patterns and reads the keyword table into the two maps; later calls
// do nothing.
void PrepareBlockKeywords();

// Reduces `line` to the part before its first string or comment (string quotes kept) and sums the
// steps of the words found there. `wordsBefore` is the number of the line's words already counted:
// only the line's very first word may step the line itself.
KeywordSteps CountKeywordSteps(Text& line, std::int64_t wordsBefore);

} // namespace kavrel

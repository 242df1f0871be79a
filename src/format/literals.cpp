/*
 * Scans a line from left to right, jumping over each literal whole, so a ";" inside one never
 * counts as a comment.
 */
#include "format/literals.h"

namespace kavrel {

std::size_t LiteralClose(std::string_view line, std::size_t open) {
    const char quote = line[open];
    const bool escapes = quote == '"' && open > 0 && line[open - 1] == '~';
    std::size_t j = open + 1;
    while (j < line.size() && line[j] != quote) j += (escapes && line[j] == '\\') ? 2 : 1;
    // A backslash as the last byte steps j to size + 1, hence "<".
    return j < line.size() ? j : Text::npos;
}

LineCode ScanLineCode(const Text& line) {
    LineCode code;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ';') {
            code.hasComment = true;
            return code;
        }
        if (c != '"' && c != '\'') continue;
        // Lands on the closing quote; the loop's ++i then passes it.
        i = LiteralClose(line, i);
        if (i == Text::npos) {
            code.endsInLiteral = true;
            return code;
        }
    }
    return code;
}

} // namespace kavrel

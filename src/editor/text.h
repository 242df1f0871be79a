// The library's 8-bit texts (one byte a character, U+0000..U+00FF) and the operations the
// formatting rules are written in. Positions here count from 1; 0 means "not found".
#pragma once

#include <cstdint>
#include <string>

namespace kavrel {

using Text = std::string;

std::int64_t TextLength(const Text& text);
std::int64_t FindInText(const Text& text, const Text& sought, std::int64_t start = 1);
Text ReplaceText(const Text& text, const Text& sought, const Text& replacement);
Text LeftPart(const Text& text, std::int64_t count);
Text RightPart(const Text& text, std::int64_t count);
Text TextFrom(const Text& text, std::int64_t start);
Text PadRight(const Text& text, std::int64_t length, const Text& fill = " ");
Text DropTrailingSpaces(const Text& text);
Text DropLeadingSpaces(const Text& text);
Text CharText(std::int64_t code);
Text LowerText(const Text& text);
Text DecimalText(std::int64_t number);
bool TextEquals(const Text& a, const Text& b);

// The two senses of "blank" the rules use: a space or tab inside a line, and any character that
// the patterns' \s matches (line ends, vertical tab and form feed too).
constexpr bool IsSpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}
constexpr bool IsPatternSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace kavrel

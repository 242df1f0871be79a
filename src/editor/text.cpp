/*
 * Implements searching, cutting, padding and case operations on byte strings, leaving the
 * arguments unchanged and returning new values. Positions are 1-based at the interface and turned
 * into 0-based std::string offsets inside. Counts and starts outside the text are clamped or give
 * an empty result, so substr is not handed an offset past the end.
 */
#include "editor/text.h"

#include <algorithm>

#include "platform/win32.h"

namespace kavrel {

std::int64_t TextLength(const Text& text) {
    return static_cast<std::int64_t>(text.size());
}

std::int64_t FindInText(const Text& text, const Text& sought, std::int64_t start) {
    if (text.empty() || sought.empty()) return 0;
    if (start < 1) start = 1;
    if (start > TextLength(text)) return 0;
    // Searching "abcb" for "b" from 3 starts at offset 2, finds offset 3 and returns 4.
    const auto found = text.find(sought, static_cast<std::size_t>(start - 1));
    return found == Text::npos ? 0 : static_cast<std::int64_t>(found) + 1;
}

Text ReplaceText(const Text& text, const Text& sought, const Text& replacement) {
    if (sought.empty()) return text;
    Text result;
    result.reserve(text.size());
    std::size_t from = 0;
    for (auto at = text.find(sought); at != Text::npos; at = text.find(sought, from)) {
        result.append(text, from, at - from);
        result += replacement;
        // Resuming behind the match in the source means replacements are not searched again, so
        // turning "a" into "aa" still ends.
        from = at + sought.size();
    }
    result.append(text, from, Text::npos);
    return result;
}

namespace {
std::size_t ClampedCount(const Text& text, std::int64_t count) {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, TextLength(text)));
}
} // namespace

Text LeftPart(const Text& text, std::int64_t count) {
    return text.substr(0, ClampedCount(text, count));
}

Text RightPart(const Text& text, std::int64_t count) {
    return text.substr(text.size() - ClampedCount(text, count));
}

Text TextFrom(const Text& text, std::int64_t start) {
    if (start <= 1) return text;
    if (start > TextLength(text)) return Text();
    return text.substr(static_cast<std::size_t>(start - 1));
}

Text PadRight(const Text& text, std::int64_t length, const Text& fill) {
    const std::size_t wanted = length < 0 ? 0 : static_cast<std::size_t>(length);
    const std::size_t kept = std::min(wanted, text.size());
    Text result = text.substr(0, kept);
    // Longer texts were already cut to `wanted`, so this also truncates. Only the first byte of
    // `fill` is used; an empty one leaves the result short.
    if (!fill.empty()) result.append(wanted - kept, fill.front());
    return result;
}

Text DropTrailingSpaces(const Text& text) {
    const auto last = text.find_last_not_of(' ');
    return last == Text::npos ? Text() : text.substr(0, last + 1);
}

Text DropLeadingSpaces(const Text& text) {
    const auto first = text.find_first_not_of(' ');
    return first == Text::npos ? Text() : text.substr(first);
}

Text CharText(std::int64_t code) {
    // Only the low byte counts: 321 gives "A", while 256 gives 0 and so an empty text.
    const char byte = static_cast<char>(code & 0xFF);
    return byte == 0 ? Text() : Text(1, byte);
}

Text LowerText(const Text& text) {
    Text lowered = text;
    // CharLowerA works up to the terminating NUL, which std::string guarantees.
    if (!lowered.empty()) CharLowerA(lowered.data());
    return lowered;
}

Text DecimalText(std::int64_t number) {
    return std::to_string(number);
}

bool TextEquals(const Text& a, const Text& b) {
    return a == b;
}

} // namespace kavrel

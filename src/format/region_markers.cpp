#include "format/region_markers.h"

#include <string_view>

namespace kavrel {

namespace {

bool IsWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether the text at `at` begins with `word` (lower-case) in any case, ending there: the end of
// the line or a byte that is no word character follows. Moves `at` past it when it does.
bool TakeWord(const char* line, std::size_t length, std::size_t& at, std::string_view word) {
    if (length - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (AsciiLower(line[at + i]) != word[i]) return false;
    const std::size_t end = at + word.size();
    if (end < length && IsWordByte(line[end])) return false;
    at = end;
    return true;
}

} // namespace

// A comment line «; kavrel-format off» / «on» (any case, any blanks after the ";", any text after
// the word, such as a reason), or a line whose code begins with the word EnableASM / DisableASM.
bool ReadMarker(const char* line, std::size_t length, MarkerKind& kind) {
    std::size_t at = 0;
    while (at < length && IsMarkerBlank(line[at])) ++at;
    if (at == length) return false;
    if (line[at] == ';') {
        ++at;
        while (at < length && IsMarkerBlank(line[at])) ++at;
        constexpr std::string_view name = "kavrel-format";
        if (length - at <= name.size()) return false;
        for (std::size_t i = 0; i < name.size(); ++i)
            if (AsciiLower(line[at + i]) != name[i]) return false;
        at += name.size();
        if (!IsMarkerBlank(line[at])) return false;
        while (at < length && IsMarkerBlank(line[at])) ++at;
        if (TakeWord(line, length, at, "off")) {
            kind = MarkerKind::FormatOff;
            return true;
        }
        if (TakeWord(line, length, at, "on")) {
            kind = MarkerKind::FormatOn;
            return true;
        }
        return false;
    }
    if (TakeWord(line, length, at, "enableasm")) {
        kind = MarkerKind::EnableAsm;
        return true;
    }
    if (TakeWord(line, length, at, "disableasm")) {
        kind = MarkerKind::DisableAsm;
        return true;
    }
    return false;
}

bool LineRegions::LeftAlone(const char* line, std::size_t length) {
    MarkerKind kind{};
    const bool marker = ReadMarker(line, length, kind);
    const bool alone = (formatOff_ && !(marker && kind == MarkerKind::FormatOn)) ||
                       (assembler_ && !(marker && kind == MarkerKind::DisableAsm));
    if (marker) {
        switch (kind) {
            case MarkerKind::FormatOff: formatOff_ = true; break;
            case MarkerKind::FormatOn: formatOff_ = false; break;
            case MarkerKind::EnableAsm: assembler_ = true; break;
            case MarkerKind::DisableAsm: assembler_ = false; break;
        }
    }
    return alone;
}

} // namespace kavrel

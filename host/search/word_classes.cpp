#include "search/word_classes.h"

#include <algorithm>
#include <iterator>

namespace kavrel::host::search {

namespace {

struct ClassRange {
    char32_t first;
    char32_t last;
    CharacterClass cls;
};

constexpr CharacterClass S = CharacterClass::Space;
constexpr CharacterClass N = CharacterClass::NewLine;
constexpr CharacterClass P = CharacterClass::Punctuation;

// The characters beyond ASCII that are not words, by block: Latin-1 signs, general punctuation,
// currency, arrows to dingbats, CJK and full-width punctuation, emoji and private use. Letters,
// digits and marks elsewhere fall through to Word. A table of blocks rather than the full
// Unicode database: code in this editor is ASCII, and only its comments and strings hold more.
constexpr ClassRange kNonWordRanges[] = {
    {0x0080, 0x00A0, S},    {0x00A1, 0x00A9, P}, {0x00AB, 0x00AC, P},   {0x00AD, 0x00AD, S},
    {0x00AE, 0x00B1, P},    {0x00B4, 0x00B4, P}, {0x00B6, 0x00B8, P},   {0x00BB, 0x00BB, P},
    {0x00BF, 0x00BF, P},    {0x00D7, 0x00D7, P}, {0x00F7, 0x00F7, P},   {0x2000, 0x200F, S},
    {0x2010, 0x2027, P},    {0x2028, 0x2029, N}, {0x202A, 0x202F, S},   {0x2030, 0x205E, P},
    {0x205F, 0x206F, S},    {0x207A, 0x207E, P}, {0x208A, 0x208E, P},   {0x20A0, 0x20CF, P},
    {0x2190, 0x245F, P},    {0x249C, 0x24E9, P}, {0x2500, 0x2775, P},   {0x2794, 0x2BFF, P},
    {0x2E00, 0x2E7F, P},    {0x3000, 0x3000, S}, {0x3001, 0x3004, P},   {0x3008, 0x3020, P},
    {0x3030, 0x3030, P},    {0x303D, 0x303F, P}, {0xE000, 0xF8FF, S},   {0xFD3E, 0xFD3F, P},
    {0xFE10, 0xFE19, P},    {0xFE30, 0xFE6B, P}, {0xFEFF, 0xFEFF, S},   {0xFF01, 0xFF0F, P},
    {0xFF1A, 0xFF20, P},    {0xFF3B, 0xFF40, P}, {0xFF5B, 0xFF65, P},   {0xFFE0, 0xFFEE, P},
    {0xFFF9, 0xFFFB, S},    {0xFFFC, 0xFFFD, P}, {0x1F000, 0x1FBFF, P}, {0xE0000, 0xE007F, S},
    {0xF0000, 0x10FFFF, S},
};

} // namespace

CharacterClass ClassOfByte(unsigned char b) {
    if (b == '\r' || b == '\n') return CharacterClass::NewLine;
    if (b < 0x20 || b == ' ') return CharacterClass::Space;
    if (b >= 0x80 || (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
        b == '_') {
        return CharacterClass::Word;
    }
    return CharacterClass::Punctuation;
}

CharacterClass ClassOfCharacter(char32_t c) {
    if (c < 0x80) return ClassOfByte(static_cast<unsigned char>(c));
    const auto* range =
        std::upper_bound(std::begin(kNonWordRanges), std::end(kNonWordRanges), c,
                         [](char32_t value, const ClassRange& r) { return value < r.first; });
    if (range == std::begin(kNonWordRanges)) return CharacterClass::Word;
    --range;
    return c <= range->last ? range->cls : CharacterClass::Word;
}

} // namespace kavrel::host::search

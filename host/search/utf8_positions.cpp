/*
 * Answers position questions over raw document bytes: how wide the character at a position is,
 * which character a position falls inside, where its neighbours begin and which code point it
 * holds. SequenceWidth is the one judge of what is well formed; CharacterWidthAt applies it at a
 * position, and EnclosingCharacterStart walks back to a possible lead byte and asks
 * CharacterWidthAt about it. The moving and decoding functions build on those two, so they agree
 * on where a character ends. No state is kept between calls.
 */
#include "search/utf8_positions.h"

#include <algorithm>

namespace kavrel::host::search {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsTrailByte(unsigned char b) {
    return b >= 0x80 && b <= 0xBF;
}

bool InRange(unsigned char b, unsigned char low, unsigned char high) {
    return b >= low && b <= high;
}

// Overlong forms, surrogates, code points past U+10FFFF and the non-characters ending in
// FFFE/FFFF are not well formed for the control either.
int SequenceWidth(const unsigned char s[4]) {
    const unsigned char lead = s[0];
    if (lead < 0x80) return 1;
    // 0x80 to 0xBF are trail bytes, and 0xC0 and 0xC1 could only begin overlong forms of ASCII, so
    // none of them starts a character.
    if (lead < 0xC2) return 0;
    if (lead < 0xE0) return IsTrailByte(s[1]) ? 2 : 0;
    if (lead < 0xF0) {
        // The lead narrows the second byte's range: E0 80 80 would be overlong, and ED A0 80 would
        // decode to the surrogate U+D800.
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        if (!InRange(s[1], low, high) || !IsTrailByte(s[2])) return 0;
        if (lead == 0xEF && s[1] == 0xBF && (s[2] == 0xBE || s[2] == 0xBF)) return 0;
        return 3;
    }
    if (lead < 0xF5) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        if (!InRange(s[1], low, high) || !IsTrailByte(s[2]) || !IsTrailByte(s[3])) return 0;
        // These bits are all ones exactly when the code point ends in FFFE or FFFF, in whatever
        // plane: F0 9F BF BE would be U+1FFFE.
        if ((s[1] & 0x0F) == 0x0F && s[2] == 0xBF && (s[3] == 0xBE || s[3] == 0xBF)) return 0;
        return 4;
    }
    return 0;
}

// Checks nothing itself, so width must be what SequenceWidth gave for these bytes. E2 82 AC with
// width 3 gives 0x2000 + 0x80 + 0x2C = U+20AC.
char32_t Decode(const unsigned char s[4], int width) {
    switch (width) {
        case 1: return s[0];
        case 2: return (char32_t(s[0] & 0x1F) << 6) | (s[1] & 0x3F);
        case 3: return (char32_t(s[0] & 0x0F) << 12) | (char32_t(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
        case 4:
            return (char32_t(s[0] & 0x07) << 18) | (char32_t(s[1] & 0x3F) << 12) |
                   (char32_t(s[2] & 0x3F) << 6) | (s[3] & 0x3F);
        default: return kReplacementCharacter;
    }
}

void ReadFour(const DocumentBytes& bytes, std::int64_t pos, unsigned char s[4]) {
    for (int i = 0; i < 4; ++i) s[i] = bytes.At(pos + i);
}

} // namespace

int CharacterWidthAt(const DocumentBytes& bytes, std::int64_t pos) {
    if (pos < 0 || pos >= bytes.Length()) return 0;
    if (bytes.At(pos) < 0x80) return 1;
    unsigned char s[4];
    ReadFour(bytes, pos, s);
    const int width = SequenceWidth(s);
    // ReadFour may have read beyond the end, so a sequence that does not fit inside the document
    // is refused here.
    return pos + width <= bytes.Length() ? width : 0;
}

std::int64_t EnclosingCharacterStart(const DocumentBytes& bytes, std::int64_t pos) {
    if (pos <= 0 || pos >= bytes.Length() || !IsTrailByte(bytes.At(pos))) return -1;
    // A character has at most four bytes, so its lead is at most three back. The first byte that
    // is not a trail byte decides, and its character must be wide enough to reach pos. With E2 82
    // AC at 10, pos 12 skips 11, finds width 3 > 2 at 10 and returns 10.
    for (std::int64_t back = 1; back <= 3 && pos - back >= 0; ++back) {
        const std::int64_t start = pos - back;
        if (IsTrailByte(bytes.At(start))) continue;
        return CharacterWidthAt(bytes, start) > back ? start : -1;
    }
    return -1;
}

std::int64_t MoveOutsideCharacter(const DocumentBytes& bytes, std::int64_t pos, bool forward) {
    pos = std::clamp<std::int64_t>(pos, 0, bytes.Length());
    const std::int64_t start = EnclosingCharacterStart(bytes, pos);
    // Covers a boundary and a stray trail byte alike: both stay where they are.
    if (start < 0) return pos;
    return forward ? start + CharacterWidthAt(bytes, start) : start;
}

std::int64_t NextCharacterPosition(const DocumentBytes& bytes, std::int64_t pos) {
    if (pos + 1 >= bytes.Length()) return bytes.Length();
    if (pos < 0) return 0;
    // An invalid byte has width 0; the maximum with 1 still moves past it, so a caller stepping
    // through the text cannot get stuck.
    return pos + std::max(CharacterWidthAt(bytes, pos), 1);
}

std::int64_t PreviousCharacterPosition(const DocumentBytes& bytes, std::int64_t pos) {
    if (pos - 1 <= 0) return 0;
    // Looks at the byte before pos: a trail byte of a character leads back to that character's
    // start, any other byte is a unit by itself.
    pos = std::min(pos, bytes.Length()) - 1;
    const std::int64_t start = EnclosingCharacterStart(bytes, pos);
    return start >= 0 ? start : pos;
}

char32_t CharacterAfter(const DocumentBytes& bytes, std::int64_t pos) {
    if (bytes.At(pos) < 0x80 && pos < bytes.Length()) return bytes.At(pos);
    unsigned char s[4];
    ReadFour(bytes, pos, s);
    // At the document's end the width is 0, so the answer there is U+FFFD.
    const int width = CharacterWidthAt(bytes, pos);
    return width > 0 ? Decode(s, width) : kReplacementCharacter;
}

char32_t CharacterBefore(const DocumentBytes& bytes, std::int64_t pos) {
    const unsigned char previous = bytes.At(pos - 1);
    if (previous < 0x80) return previous;
    const std::int64_t start = EnclosingCharacterStart(bytes, pos - 1);
    if (start < 0) return kReplacementCharacter;
    unsigned char s[4];
    ReadFour(bytes, start, s);
    return Decode(s, CharacterWidthAt(bytes, start));
}

} // namespace kavrel::host::search

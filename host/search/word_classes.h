// The control's classes of characters, which decide where words begin and end.
#pragma once

#include <cstdint>

namespace kavrel::host::search {

enum class CharacterClass : std::uint8_t { Space, NewLine, Word, Punctuation };

// The document's byte classes, used by the regular expressions: ASCII letters, digits, '_' and
// every byte from 0x80 are word bytes.
CharacterClass ClassOfByte(unsigned char b);

inline bool IsWordByte(unsigned char b) {
    return ClassOfByte(b) == CharacterClass::Word;
}

// The class of a whole character, used by the literal search's word options: ASCII by the byte
// classes, anything beyond by its Unicode category (letters, digits and marks are words,
// punctuation and symbols are punctuation, separators and format characters are space).
CharacterClass ClassOfCharacter(char32_t c);

} // namespace kavrel::host::search

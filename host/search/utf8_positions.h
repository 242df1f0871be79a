// Positions in a UTF-8 document as the control sees them: a well-formed multi-byte character is
// one unit, and any byte that is not part of one is a unit of its own.
#pragma once

#include <cstdint>

#include "search/document_bytes.h"

namespace kavrel::host::search {

// Width of the well-formed character that begins at pos: 1 for ASCII, 2 to 4 for a multi-byte
// character, 0 when the bytes there do not begin one.
int CharacterWidthAt(const DocumentBytes& bytes, std::int64_t pos);

// Start of the well-formed multi-byte character that has pos strictly inside it, or -1.
std::int64_t EnclosingCharacterStart(const DocumentBytes& bytes, std::int64_t pos);

// Clamps pos into the document and moves it off the inside of a character: forward to the
// character's end, or back to its start.
std::int64_t MoveOutsideCharacter(const DocumentBytes& bytes, std::int64_t pos, bool forward);

// One character on (an invalid byte counts as one), clamped to the document.
std::int64_t NextCharacterPosition(const DocumentBytes& bytes, std::int64_t pos);
// One character back, clamped to 0.
std::int64_t PreviousCharacterPosition(const DocumentBytes& bytes, std::int64_t pos);

// The code point of the character after or before pos; U+FFFD for a byte that is not part of a
// well-formed character.
char32_t CharacterAfter(const DocumentBytes& bytes, std::int64_t pos);
char32_t CharacterBefore(const DocumentBytes& bytes, std::int64_t pos);

} // namespace kavrel::host::search

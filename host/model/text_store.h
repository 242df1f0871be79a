// The document: UTF-8 bytes in a gap buffer, one style byte per text byte, and the line starts.
// A line ends after "\n", after "\r\n", or after a "\r" not followed by "\n".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/gap_buffer.h"
#include "model/partitioning.h"

namespace kavrel::host {

class TextStore {
public:
    std::int64_t Length() const { return text_.Size(); }
    // 0 outside the document.
    unsigned char ByteAt(std::int64_t pos) const {
        return pos >= 0 && pos < text_.Size() ? static_cast<unsigned char>(text_.At(pos)) : 0;
    }
    unsigned char StyleAt(std::int64_t pos) const {
        return pos >= 0 && pos < styles_.Size() ? styles_.At(pos) : 0;
    }

    std::int64_t LineCount() const { return lines_.Partitions(); }
    // Clamped: below 0 gives 0, at or past the line count the document's length.
    std::int64_t LineStart(std::int64_t line) const;
    // Before the line's end-of-line bytes; clamped like LineStart.
    std::int64_t LineEnd(std::int64_t line) const;
    // Clamped to the first and last line.
    std::int64_t LineFromPosition(std::int64_t pos) const;

    // Both return the number of line breaks added (negative when removed). The caller checks the
    // arguments: 0 <= pos <= Length(), and the deleted range lies inside the document.
    std::int64_t Insert(std::int64_t pos, std::string_view bytes);
    std::int64_t Delete(std::int64_t pos, std::int64_t length);

    std::string Range(std::int64_t start, std::int64_t end) const;
    void CopyRange(std::int64_t start, std::int64_t end, char* out) const;
    void SetStyles(std::int64_t pos, const unsigned char* styles, std::int64_t count);

    // The whole text as one block, or null while the gap is inside it.
    const char* ContiguousBytes() const { return text_.ContiguousOrNull(); }
    void MakeContiguous() { text_.MoveGapToEnd(); }

    // Length of the UTF-8 character at pos (1 for a byte that starts no well-formed character).
    int CharLength(std::int64_t pos) const;
    // Start of the character before pos; a "\r\n" counts as one character.
    std::int64_t PreviousCharacter(std::int64_t pos) const;
    // Start of the character after pos; a "\r\n" counts as one character.
    std::int64_t NextCharacter(std::int64_t pos) const;
    // The code point of the well-formed character at pos, else the byte.
    std::int32_t CodePointAt(std::int64_t pos) const;

private:
    bool IsLineStart(std::int64_t pos) const;

    GapBuffer<char> text_;
    GapBuffer<unsigned char> styles_;
    Partitioning lines_;
};

} // namespace kavrel::host

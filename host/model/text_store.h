// The document: UTF-8 bytes with one style byte each, kept in blocks of a few kilobytes, each a
// small gap buffer, so that an edit anywhere moves at most one block's bytes. Where the blocks
// start, and how many line starts lie before each, are partitions with a lazily applied shift,
// so an edit updates them in the distance from the previous edit. Each block keeps the offsets of
// the line starts inside it.
//
// A line ends after "\n", after "\r\n", or after a "\r" not followed by "\n".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/gap_buffer.h"
#include "model/partitioning.h"

namespace kavrel::host {

class TextStore {
public:
    // Blocks are split above twice `blockPiece` bytes into pieces of that size, and merged with a
    // neighbour below a quarter of it.
    explicit TextStore(std::int64_t blockPiece = 4096);

    std::int64_t Length() const { return blockStarts_.PositionFromPartition(BlockCount()); }
    // 0 outside the document.
    unsigned char ByteAt(std::int64_t pos) const {
        if (pos >= cacheStart_ && pos < cacheEnd_) {
            return static_cast<unsigned char>(cacheBlock_->text.At(pos - cacheStart_));
        }
        return SlowByteAt(pos);
    }
    unsigned char StyleAt(std::int64_t pos) const;

    std::int64_t LineCount() const { return 1 + blockLines_.PositionFromPartition(BlockCount()); }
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
    // [start, end) must lie inside the document.
    void CopyRange(std::int64_t start, std::int64_t end, char* out) const;
    void SetStyles(std::int64_t pos, const unsigned char* styles, std::int64_t count);

    // The whole text as one block, or null until MakeContiguous() has made one (an edit drops it).
    const char* ContiguousBytes() const;
    void MakeContiguous();

    // Length of the UTF-8 character at pos (1 for a byte that starts no well-formed character).
    int CharLength(std::int64_t pos) const;
    // Start of the character before pos; a "\r\n" counts as one character.
    std::int64_t PreviousCharacter(std::int64_t pos) const;
    // Start of the character after pos; a "\r\n" counts as one character.
    std::int64_t NextCharacter(std::int64_t pos) const;
    // The code point of the well-formed character at pos, else the byte.
    std::int32_t CodePointAt(std::int64_t pos) const;

private:
    struct Block {
        GapBuffer<char> text;
        GapBuffer<unsigned char> styles;
        std::vector<std::int64_t> lineStarts; // offsets in the block, ascending
        std::int64_t Size() const { return text.Size(); }
    };
    struct Place {
        std::int64_t block;
        std::int64_t offset;
    };

    std::int64_t BlockCount() const { return static_cast<std::int64_t>(blocks_.size()); }
    std::int64_t BlockStart(std::int64_t block) const {
        return blockStarts_.PositionFromPartition(block);
    }
    // The block holding pos; the document's end is in the last block.
    Place Locate(std::int64_t pos) const;
    unsigned char SlowByteAt(std::int64_t pos) const;
    bool IsLineStart(std::int64_t pos) const;
    std::int64_t RemoveLineStarts(std::int64_t first, std::int64_t last);
    void AddLineStart(std::int64_t pos);
    void Split(std::int64_t block);
    void MergeSmall(std::int64_t block);
    void Changed();

    const std::int64_t blockPiece_;
    const std::int64_t blockMaximum_;
    const std::int64_t blockMinimum_;
    std::vector<std::unique_ptr<Block>> blocks_;
    Partitioning blockStarts_; // where each block starts; the end is the document's length
    Partitioning blockLines_;  // line starts (other than 0) in the blocks before each block
    std::string flat_;
    bool flatValid_ = false;
    // The block of the last place looked up, for reads that go on from there.
    mutable const Block* cacheBlock_ = nullptr;
    mutable std::int64_t cacheIndex_ = 0;
    mutable std::int64_t cacheStart_ = 0;
    mutable std::int64_t cacheEnd_ = 0;
};

} // namespace kavrel::host

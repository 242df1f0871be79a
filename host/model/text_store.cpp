#include "model/text_store.h"

#include <algorithm>

#include "format/utf8_sequence.h"

namespace kavrel::host {
namespace {

// A "\r" ends a line only if no "\n" follows, so "\r\n" gives one break, after the "\n". The
// answer depends on both bytes, so an edit on either side of a position can make or undo a line
// start there.
bool EndsLine(unsigned char before, unsigned char at) {
    return before == '\n' || (before == '\r' && at != '\n');
}

} // namespace

// blockPiece_ must be declared before the two limits, as members are initialised in declaration
// order. A piece of 8 gives a maximum of 16 and a minimum of 2. The first empty block gives Locate
// something to return for an empty document.
TextStore::TextStore(std::int64_t blockPiece)
    : blockPiece_(std::max<std::int64_t>(blockPiece, 2)), blockMaximum_(2 * blockPiece_),
      blockMinimum_(std::max<std::int64_t>(blockPiece_ / 4, 1)) {
    blocks_.push_back(std::make_unique<Block>());
}

// Must follow a change to block sizes or indexes, as Locate relies on the cached range. With both
// ends 0 its range test cannot match.
void TextStore::Changed() {
    flatValid_ = false;
    cacheBlock_ = nullptr;
    cacheStart_ = 0;
    cacheEnd_ = 0;
}

TextStore::Place TextStore::Locate(std::int64_t pos) const {
    std::int64_t last = BlockCount() - 1;
    // The end maps to the offset just past the last block's bytes, where Insert appends and where
    // a line start at the document end is kept.
    if (pos >= Length()) return {last, blocks_[static_cast<std::size_t>(last)]->Size()};
    pos = std::max<std::int64_t>(pos, 0);
    if (pos >= cacheStart_ && pos < cacheEnd_) return {cacheIndex_, pos - cacheStart_};
    // A position on the boundary between two blocks belongs to the later one, at offset 0; line
    // starts are stored by the same rule.
    std::int64_t index = blockStarts_.PartitionFromPosition(pos);
    const Block& block = *blocks_[static_cast<std::size_t>(index)];
    cacheBlock_ = &block;
    cacheIndex_ = index;
    cacheStart_ = BlockStart(index);
    cacheEnd_ = cacheStart_ + block.Size();
    return {index, pos - cacheStart_};
}

unsigned char TextStore::SlowByteAt(std::int64_t pos) const {
    if (pos < 0 || pos >= Length()) return 0;
    Place place = Locate(pos);
    return static_cast<unsigned char>(
        blocks_[static_cast<std::size_t>(place.block)]->text.At(place.offset));
}

unsigned char TextStore::StyleAt(std::int64_t pos) const {
    if (pos < 0 || pos >= Length()) return 0;
    Place place = Locate(pos);
    return blocks_[static_cast<std::size_t>(place.block)]->styles.At(place.offset);
}

std::int64_t TextStore::LineStart(std::int64_t line) const {
    if (line <= 0) return 0;
    if (line >= LineCount()) return Length();
    // Line `line` begins at the line-th stored start; its block is the last with fewer before it.
    std::int64_t block = blockLines_.PartitionFromPosition(line - 1);
    std::int64_t index = line - 1 - blockLines_.PositionFromPartition(block);
    return BlockStart(block) +
           blocks_[static_cast<std::size_t>(block)]->lineStarts[static_cast<std::size_t>(index)];
}

std::int64_t TextStore::LineEnd(std::int64_t line) const {
    if (line >= LineCount() - 1) return Length();
    std::int64_t end = LineStart(line + 1);
    // Testing "\n" before "\r" strips a "\r\n" whole, while a lone ending loses one byte.
    if (end > 0 && ByteAt(end - 1) == '\n') --end;
    if (end > 0 && ByteAt(end - 1) == '\r') --end;
    return end;
}

std::int64_t TextStore::LineFromPosition(std::int64_t pos) const {
    Place place = Locate(pos);
    const std::vector<std::int64_t>& starts =
        blocks_[static_cast<std::size_t>(place.block)]->lineStarts;
    // upper_bound also counts a start equal to the offset, so the first byte of a line belongs to
    // that line.
    std::int64_t inBlock =
        std::upper_bound(starts.begin(), starts.end(), place.offset) - starts.begin();
    return blockLines_.PositionFromPartition(place.block) + inBlock;
}

bool TextStore::IsLineStart(std::int64_t pos) const {
    if (pos <= 0 || pos > Length()) return false;
    return EndsLine(ByteAt(pos - 1), ByteAt(pos));
}

std::int64_t TextStore::Insert(std::int64_t pos, std::string_view bytes) {
    const std::int64_t count = static_cast<std::int64_t>(bytes.size());
    if (count == 0) return 0;
    // Both neighbours are read before the buffers change, since the line starts at the two joints
    // depend on them.
    const unsigned char before = pos > 0 ? ByteAt(pos - 1) : 0;
    const unsigned char after = ByteAt(pos);
    Changed();
    Place place = Locate(pos);
    Block& block = *blocks_[static_cast<std::size_t>(place.block)];
    std::vector<std::int64_t>& starts = block.lineStarts;
    // A line start exactly at pos depends on the byte at pos, which changes: decide it afresh.
    auto from = std::lower_bound(starts.begin(), starts.end(), place.offset);
    std::int64_t removed = 0;
    if (from != starts.end() && *from == place.offset) {
        from = starts.erase(from);
        removed = 1;
    }
    for (auto it = from; it != starts.end(); ++it) *it += count;
    block.text.Insert(place.offset, bytes.data(), count);
    block.styles.InsertFill(place.offset, count, 0);
    blockStarts_.ShiftAfter(place.block, count);
    // Locate has just cached this block with its old size, so the cache must be dropped again.
    Changed();

    std::vector<std::int64_t> found;
    // Tests count + 1 joints, including those with the old text on both sides. Inserting "x" at 2
    // into "a\r\nb" moves the start at 3 to 4 and finds a new one at 2, so the result is 1.
    for (std::int64_t i = 0; i <= count; ++i) {
        if (pos + i == 0) continue;
        unsigned char left =
            i == 0 ? before : static_cast<unsigned char>(bytes[static_cast<std::size_t>(i - 1)]);
        unsigned char right =
            i < count ? static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]) : after;
        if (EndsLine(left, right)) found.push_back(place.offset + i);
    }
    starts.insert(from, found.begin(), found.end());
    const std::int64_t added = static_cast<std::int64_t>(found.size());
    blockLines_.ShiftAfter(place.block, added - removed);
    if (block.Size() > blockMaximum_) Split(place.block);
    return added - removed;
}

// Removes the stored line starts at positions first..last; returns how many there were.
std::int64_t TextStore::RemoveLineStarts(std::int64_t first, std::int64_t last) {
    first = std::max<std::int64_t>(first, 1);
    if (first > last) return 0;
    std::int64_t removed = 0;
    std::int64_t lastBlock = Locate(last).block;
    for (std::int64_t b = Locate(first).block; b <= lastBlock; ++b) {
        std::vector<std::int64_t>& starts = blocks_[static_cast<std::size_t>(b)]->lineStarts;
        std::int64_t base = BlockStart(b);
        auto low = std::lower_bound(starts.begin(), starts.end(), first - base);
        auto high = std::upper_bound(low, starts.end(), last - base);
        std::int64_t count = high - low;
        if (count == 0) continue;
        starts.erase(low, high);
        blockLines_.ShiftAfter(b, -count);
        removed += count;
    }
    return removed;
}

// The caller has checked that a line starts at pos and that it is not stored yet. Inserting at
// lower_bound keeps the starts sorted, which the binary searches need.
void TextStore::AddLineStart(std::int64_t pos) {
    Place place = Locate(pos);
    std::vector<std::int64_t>& starts = blocks_[static_cast<std::size_t>(place.block)]->lineStarts;
    starts.insert(std::lower_bound(starts.begin(), starts.end(), place.offset), place.offset);
    blockLines_.ShiftAfter(place.block, 1);
}

// The range must lie inside the document, as the loop ends only once length bytes are gone.
// Deleting the "\n" of "a\r\nb" removes the start at 3 and then adds one at 2, after the bare
// "\r", so the result is 0.
std::int64_t TextStore::Delete(std::int64_t pos, std::int64_t length) {
    if (length <= 0) return 0;
    Changed();
    // Every start from pos to the end of the deletion goes; the one at pos is then decided afresh.
    const std::int64_t removed = RemoveLineStarts(pos, pos + length);
    for (std::int64_t remaining = length; remaining > 0;) {
        // pos stays fixed: once the tail of one block is gone, the same position leads to the next
        // block at offset 0.
        Place place = Locate(pos);
        Block& block = *blocks_[static_cast<std::size_t>(place.block)];
        std::int64_t count = std::min(remaining, block.Size() - place.offset);
        block.text.Erase(place.offset, count);
        block.styles.Erase(place.offset, count);
        for (std::int64_t& start : block.lineStarts) {
            if (start > place.offset) start -= count;
        }
        blockStarts_.ShiftAfter(place.block, -count);
        remaining -= count;
        if (block.Size() == 0 && BlockCount() > 1) {
            // An empty block has no starts; partition 0 stays, so block 0 goes as partition 1.
            std::int64_t partition = std::max<std::int64_t>(place.block, 1);
            blockStarts_.RemovePartitions(partition, 1);
            blockLines_.RemovePartitions(partition, 1);
            blocks_.erase(blocks_.begin() + place.block);
        }
        Changed();
    }
    std::int64_t added = 0;
    if (IsLineStart(pos)) {
        AddLineStart(pos);
        added = 1;
    }
    MergeSmall(Locate(pos).block);
    return added - removed;
}

// Cuts a block into pieces of blockPiece_ bytes, the last taking the rest: 17 bytes with a piece
// of 8 become 8, 8 and 1. The first piece stays in the old block, which is cut down only after the
// others have been copied out.
void TextStore::Split(std::int64_t index) {
    Block& block = *blocks_[static_cast<std::size_t>(index)];
    const std::int64_t size = block.Size();
    const std::int64_t pieces = (size + blockPiece_ - 1) / blockPiece_;
    const std::int64_t start = BlockStart(index);
    std::int64_t linesBefore = blockLines_.PositionFromPartition(index);
    std::vector<std::unique_ptr<Block>> made;
    std::vector<char> text(static_cast<std::size_t>(blockPiece_));
    std::vector<unsigned char> styles(static_cast<std::size_t>(blockPiece_));
    auto startsFrom =
        std::lower_bound(block.lineStarts.begin(), block.lineStarts.end(), blockPiece_);
    for (std::int64_t piece = 1; piece < pieces; ++piece) {
        std::int64_t from = piece * blockPiece_;
        std::int64_t count = std::min(blockPiece_, size - from);
        auto fresh = std::make_unique<Block>();
        block.text.Copy(from, count, text.data());
        block.styles.Copy(from, count, styles.data());
        fresh->text.Insert(0, text.data(), count);
        fresh->styles.Insert(0, styles.data(), count);
        // The start at the very end of the document stays with the last piece.
        auto startsTo = piece + 1 == pieces ? block.lineStarts.end()
                                            : std::lower_bound(startsFrom, block.lineStarts.end(),
                                                               from + blockPiece_);
        for (auto it = startsFrom; it != startsTo; ++it) fresh->lineStarts.push_back(*it - from);
        startsFrom = startsTo;
        made.push_back(std::move(fresh));
    }
    // What stays in the first piece.
    std::int64_t keptStarts =
        std::lower_bound(block.lineStarts.begin(), block.lineStarts.end(), blockPiece_) -
        block.lineStarts.begin();
    block.lineStarts.resize(static_cast<std::size_t>(keptStarts));
    block.text.Erase(blockPiece_, size - blockPiece_);
    block.styles.Erase(blockPiece_, size - blockPiece_);
    linesBefore += keptStarts;
    // Must come before the insertion into blocks_, which moves the pointers out of made. The total
    // length and line count stay the same, so boundaries are added and nothing is shifted.
    for (std::int64_t piece = 1; piece < pieces; ++piece) {
        blockStarts_.InsertPartition(index + piece, start + piece * blockPiece_);
        blockLines_.InsertPartition(index + piece, linesBefore);
        linesBefore +=
            static_cast<std::int64_t>(made[static_cast<std::size_t>(piece - 1)]->lineStarts.size());
    }
    blocks_.insert(blocks_.begin() + index + 1, std::make_move_iterator(made.begin()),
                   std::make_move_iterator(made.end()));
    Changed();
}

void TextStore::MergeSmall(std::int64_t index) {
    if (BlockCount() < 2 || blocks_[static_cast<std::size_t>(index)]->Size() >= blockMinimum_)
        return;
    // Merge with the smaller neighbour, into the earlier of the two.
    std::int64_t other = index + 1 < BlockCount() ? index + 1 : index - 1;
    if (index > 0 && index + 1 < BlockCount() &&
        blocks_[static_cast<std::size_t>(index - 1)]->Size() <
            blocks_[static_cast<std::size_t>(index + 1)]->Size()) {
        other = index - 1;
    }
    std::int64_t first = std::min(index, other);
    Block& into = *blocks_[static_cast<std::size_t>(first)];
    Block& from = *blocks_[static_cast<std::size_t>(first + 1)];
    std::int64_t size = into.Size();
    std::int64_t count = from.Size();
    std::vector<char> text(static_cast<std::size_t>(count));
    std::vector<unsigned char> styles(static_cast<std::size_t>(count));
    from.text.Copy(0, count, text.data());
    from.styles.Copy(0, count, styles.data());
    into.text.Insert(size, text.data(), count);
    into.styles.Insert(size, styles.data(), count);
    for (std::int64_t start : from.lineStarts) into.lineStarts.push_back(start + size);
    blockStarts_.RemovePartitions(first + 1, 1);
    blockLines_.RemovePartitions(first + 1, 1);
    // Frees the block behind from, whose contents are in into by now. into stays valid, because
    // erasing moves the pointers and not the blocks.
    blocks_.erase(blocks_.begin() + first + 1);
    Changed();
    // A neighbour close to the maximum can pass it here: with a piece of 8, 16 + 1 bytes are split
    // again.
    if (into.Size() > blockMaximum_) Split(first);
}

// Clamping turns a reversed range into an empty string; CopyRange takes its bounds as given.
std::string TextStore::Range(std::int64_t start, std::int64_t end) const {
    start = std::clamp<std::int64_t>(start, 0, Length());
    end = std::clamp<std::int64_t>(end, start, Length());
    std::string out(static_cast<std::size_t>(end - start), '\0');
    CopyRange(start, end, out.data());
    return out;
}

void TextStore::CopyRange(std::int64_t start, std::int64_t end, char* out) const {
    if (flatValid_) {
        std::copy(flat_.begin() + start, flat_.begin() + end, out);
        return;
    }
    while (start < end) {
        Place place = Locate(start);
        const Block& block = *blocks_[static_cast<std::size_t>(place.block)];
        std::int64_t count = std::min(end - start, block.Size() - place.offset);
        block.text.Copy(place.offset, count, out);
        out += count;
        start += count;
    }
}

// Styles beyond the document end are dropped. Text and block sizes stay as they are, so the cache
// and the flat copy remain valid.
void TextStore::SetStyles(std::int64_t pos, const unsigned char* styles, std::int64_t count) {
    while (count > 0) {
        Place place = Locate(pos);
        Block& block = *blocks_[static_cast<std::size_t>(place.block)];
        std::int64_t piece = std::min(count, block.Size() - place.offset);
        if (piece <= 0) return;
        for (std::int64_t i = 0; i < piece; ++i) block.styles.Ref(place.offset + i) = styles[i];
        pos += piece;
        styles += piece;
        count -= piece;
    }
}

// Null unless MakeContiguous has run since the last edit, so fetch the pointer again after an
// edit.
const char* TextStore::ContiguousBytes() const {
    return flatValid_ ? flat_.data() : nullptr;
}

void TextStore::MakeContiguous() {
    if (flatValid_) return;
    flat_.resize(static_cast<std::size_t>(Length()));
    CopyRange(0, Length(), flat_.data());
    // Set only after the copy, because CopyRange reads from flat_ itself once the flag is true.
    flatValid_ = true;
}

int TextStore::CharLength(std::int64_t pos) const {
    unsigned char bytes[4];
    const auto available = static_cast<std::size_t>(std::clamp<std::int64_t>(Length() - pos, 0, 4));
    for (std::size_t i = 0; i < available; ++i)
        bytes[i] = ByteAt(pos + static_cast<std::int64_t>(i));
    // A byte that begins no character is a character of its own.
    return std::max(Utf8SequenceLength(bytes, available), 1);
}

std::int64_t TextStore::PreviousCharacter(std::int64_t pos) const {
    if (pos <= 0) return 0;
    if (pos > Length()) return Length();
    if (pos >= 2 && ByteAt(pos - 1) == '\n' && ByteAt(pos - 2) == '\r') return pos - 2;
    // Step back over up to three continuation bytes if they belong to one character.
    for (std::int64_t back = 2; back <= 4 && pos - back >= 0; ++back) {
        if ((ByteAt(pos - back + 1) & 0xC0) != 0x80) break;
        // With pos just after the bytes E2 82 AC, back 2 fails because 82 begins no character, and
        // back 3 finds a length of 3 at E2. A stray continuation byte is stepped over alone.
        if (CharLength(pos - back) == back) return pos - back;
    }
    return pos - 1;
}

std::int64_t TextStore::NextCharacter(std::int64_t pos) const {
    if (pos < 0) return 0;
    if (pos >= Length()) return Length();
    if (ByteAt(pos) == '\r' && ByteAt(pos + 1) == '\n') return pos + 2;
    return pos + CharLength(pos);
}

std::int32_t TextStore::CodePointAt(std::int64_t pos) const {
    unsigned char lead = ByteAt(pos);
    int length = CharLength(pos);
    if (length == 1) return lead;
    // The mask keeps the lead byte's payload: 5, 4 or 3 bits for lengths 2, 3 and 4. C3 A9 gives
    // 3, then 3 * 64 + 41 = 233.
    std::int32_t code = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) code = (code << 6) | (ByteAt(pos + i) & 0x3F);
    return code;
}

} // namespace kavrel::host

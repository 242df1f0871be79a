#include "model/text_store.h"

#include <algorithm>

namespace kavrel::host {

std::int64_t TextStore::LineStart(std::int64_t line) const {
    if (line <= 0) return 0;
    if (line >= LineCount()) return Length();
    return lines_.PositionFromPartition(line);
}

std::int64_t TextStore::LineEnd(std::int64_t line) const {
    if (line >= LineCount() - 1) return Length();
    std::int64_t end = LineStart(line + 1);
    if (end > 0 && ByteAt(end - 1) == '\n') --end;
    if (end > 0 && ByteAt(end - 1) == '\r') --end;
    return end;
}

std::int64_t TextStore::LineFromPosition(std::int64_t pos) const {
    return lines_.PartitionFromPosition(pos);
}

bool TextStore::IsLineStart(std::int64_t pos) const {
    if (pos <= 0 || pos > Length()) return false;
    unsigned char before = ByteAt(pos - 1);
    return before == '\n' || (before == '\r' && ByteAt(pos) != '\n');
}

std::int64_t TextStore::Insert(std::int64_t pos, std::string_view bytes) {
    std::int64_t count = static_cast<std::int64_t>(bytes.size());
    if (count == 0) return 0;
    std::int64_t line = LineFromPosition(pos);
    std::int64_t removed = 0;
    // A line start exactly at pos depends on the byte at pos, which changes: decide it afresh.
    if (line > 0 && LineStart(line) == pos) {
        lines_.RemovePartitions(line, 1);
        removed = 1;
        --line;
    }
    text_.Insert(pos, bytes.data(), count);
    styles_.InsertFill(pos, count, 0);
    lines_.ShiftAfter(line, count);
    std::int64_t next = line + 1;
    for (std::int64_t q = std::max<std::int64_t>(pos, 1); q <= pos + count; ++q) {
        if (IsLineStart(q)) lines_.InsertPartition(next++, q);
    }
    return (next - line - 1) - removed;
}

std::int64_t TextStore::Delete(std::int64_t pos, std::int64_t length) {
    if (length <= 0) return 0;
    std::int64_t first = LineFromPosition(pos);
    std::int64_t last = LineFromPosition(pos + length);
    std::int64_t removeFrom = (first > 0 && LineStart(first) == pos) ? first : first + 1;
    std::int64_t removed = std::max<std::int64_t>(0, last - removeFrom + 1);
    lines_.RemovePartitions(removeFrom, removed);
    text_.Erase(pos, length);
    styles_.Erase(pos, length);
    std::int64_t base = removeFrom - 1;
    lines_.ShiftAfter(base, -length);
    std::int64_t added = 0;
    if (IsLineStart(pos)) {
        lines_.InsertPartition(base + 1, pos);
        added = 1;
    }
    return added - removed;
}

std::string TextStore::Range(std::int64_t start, std::int64_t end) const {
    start = std::clamp<std::int64_t>(start, 0, Length());
    end = std::clamp<std::int64_t>(end, start, Length());
    std::string out(static_cast<std::size_t>(end - start), '\0');
    text_.Copy(start, end - start, out.data());
    return out;
}

void TextStore::CopyRange(std::int64_t start, std::int64_t end, char* out) const {
    text_.Copy(start, end - start, out);
}

void TextStore::SetStyles(std::int64_t pos, const unsigned char* styles, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) styles_.Ref(pos + i) = styles[i];
}

int TextStore::CharLength(std::int64_t pos) const {
    unsigned char lead = ByteAt(pos);
    int length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    }
    if (pos + length > Length()) return 1;
    for (int i = 1; i < length; ++i) {
        if ((ByteAt(pos + i) & 0xC0) != 0x80) return 1;
    }
    return length;
}

std::int64_t TextStore::PreviousCharacter(std::int64_t pos) const {
    if (pos <= 0) return 0;
    if (pos > Length()) return Length();
    if (pos >= 2 && ByteAt(pos - 1) == '\n' && ByteAt(pos - 2) == '\r') return pos - 2;
    // Step back over up to three continuation bytes if they belong to one character.
    for (std::int64_t back = 2; back <= 4 && pos - back >= 0; ++back) {
        if ((ByteAt(pos - back + 1) & 0xC0) != 0x80) break;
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
    std::int32_t code = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) code = (code << 6) | (ByteAt(pos + i) & 0x3F);
    return code;
}

} // namespace kavrel::host

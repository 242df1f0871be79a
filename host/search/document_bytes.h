// Byte access to a TextView for the searches: straight from the store when it is contiguous,
// otherwise through a reusable buffer, so that a search never allocates per position.
#pragma once

#include <cstdint>
#include <vector>

#include "search/search.h"

namespace kavrel::host::search {

class DocumentBytes {
public:
    // The scratch buffer is borrowed for the lifetime of this object.
    DocumentBytes(const TextView& doc, std::vector<unsigned char>& scratch);

    std::int64_t Length() const { return length_; }

    // The whole document as one block, or null.
    const unsigned char* Contiguous() const { return whole_; }

    // The byte at pos, 0 outside the document.
    unsigned char At(std::int64_t pos) const {
        if (pos < 0 || pos >= length_) return 0;
        return whole_ ? whole_[pos] : doc_.ByteAt(pos);
    }

    // The bytes of [start, end), which must lie inside the document. The pointer is valid until
    // the next call of Range or FindByte.
    const unsigned char* Range(std::int64_t start, std::int64_t end);

    // The first position in [from, to) whose byte equals `byte` or, with foldCase, whose byte
    // lower-cased (ASCII) equals `byte`, which must then be lower case. -1 when there is none.
    std::int64_t FindByte(std::int64_t from, std::int64_t to, unsigned char byte, bool foldCase);

private:
    const TextView& doc_;
    std::vector<unsigned char>& scratch_;
    const unsigned char* whole_;
    std::int64_t length_;
};

} // namespace kavrel::host::search

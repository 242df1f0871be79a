#include "search/document_bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kavrel::host::search {

namespace {

// A forward literal search starts with a small block and doubles it, so that the highlighter's
// many short hops read little while a long hop still reads in large blocks.
constexpr std::int64_t kFirstBlock = 256;
constexpr std::int64_t kLargestBlock = 64 * 1024;

bool IsLowerAsciiLetter(unsigned char c) {
    return c >= 'a' && c <= 'z';
}

const unsigned char* ScanBlock(const unsigned char* first, const unsigned char* last,
                               unsigned char byte, bool foldCase) {
    if (!foldCase) {
        const void* hit = std::memchr(first, byte, static_cast<std::size_t>(last - first));
        return hit ? static_cast<const unsigned char*>(hit) : nullptr;
    }
    // Setting bit 5 maps exactly the two cases of an ASCII letter onto its lower case. Eight
    // bytes at a time: a word holds the byte when (word ^ repeated byte) has a zero byte.
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    const std::uint64_t wanted = kOnes * byte;
    const unsigned char* p = first;
    for (; last - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const std::uint64_t diff = (word | (kOnes * 0x20)) ^ wanted;
        if ((diff - kOnes) & ~diff & kHighBits) break;
    }
    for (; p < last; ++p) {
        if ((*p | 0x20) == byte) return p;
    }
    return nullptr;
}

} // namespace

DocumentBytes::DocumentBytes(const TextView& doc, std::vector<unsigned char>& scratch)
    : doc_(doc), scratch_(scratch),
      whole_(reinterpret_cast<const unsigned char*>(doc.ContiguousBytes())),
      length_(std::max<std::int64_t>(doc.Length(), 0)) {}

const unsigned char* DocumentBytes::Range(std::int64_t start, std::int64_t end) {
    start = std::clamp<std::int64_t>(start, 0, length_);
    end = std::clamp<std::int64_t>(end, start, length_);
    if (whole_) return whole_ + start;
    const auto count = static_cast<std::size_t>(end - start);
    if (scratch_.size() < count + 1) scratch_.resize(count + 1);
    doc_.CopyBytes(start, end, reinterpret_cast<char*>(scratch_.data()));
    return scratch_.data();
}

std::int64_t DocumentBytes::FindByte(std::int64_t from, std::int64_t to, unsigned char byte,
                                     bool foldCase) {
    from = std::max<std::int64_t>(from, 0);
    to = std::min(to, length_);
    foldCase = foldCase && IsLowerAsciiLetter(byte);
    if (whole_) {
        if (from >= to) return -1;
        const unsigned char* hit = ScanBlock(whole_ + from, whole_ + to, byte, foldCase);
        return hit ? hit - whole_ : -1;
    }
    std::int64_t block = kFirstBlock;
    while (from < to) {
        const std::int64_t count = std::min(block, to - from);
        const unsigned char* bytes = Range(from, from + count);
        if (const unsigned char* hit = ScanBlock(bytes, bytes + count, byte, foldCase)) {
            return from + (hit - bytes);
        }
        from += count;
        block = std::min(block * 2, kLargestBlock);
    }
    return -1;
}

} // namespace kavrel::host::search

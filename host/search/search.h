// The editor model's search engine: the control's built-in regular expressions and its literal
// search, with the quirks the library has come to rely on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavrel::host {

// Read access to the document that a search needs. The model implements it over its store.
class TextView {
public:
    virtual ~TextView() = default;
    virtual std::int64_t Length() const = 0;
    virtual unsigned char ByteAt(std::int64_t pos) const = 0; // 0 outside
    virtual std::int64_t LineCount() const = 0;
    virtual std::int64_t LineFromPosition(std::int64_t pos) const = 0; // clamped
    virtual std::int64_t LineStart(std::int64_t line) const = 0;
    virtual std::int64_t LineEnd(std::int64_t line) const = 0; // before the end-of-line bytes

    // All Length() bytes as one block, or null when the store is not contiguous. A store that can
    // answer this spares a search one virtual call per byte; the pointer must stay valid for the
    // duration of one FindText call.
    virtual const char* ContiguousBytes() const { return nullptr; }

    // Copies the bytes of [start, end), which lies inside the document, to out. Used when there
    // is no contiguous block; a store in pieces can do better than one ByteAt per byte.
    virtual void CopyBytes(std::int64_t start, std::int64_t end, char* out) const {
        for (std::int64_t pos = start; pos < end; ++pos) *out++ = static_cast<char>(ByteAt(pos));
    }
};

struct FoundText {
    std::int64_t start = -1; // -1: nothing found
    std::int64_t end = -1;
    std::string tags[10]; // regular-expression groups 1..9 (index 0 unused), as bytes
};

// SCI_FINDTEXT: flags are SCFIND_* (regexp|posix, matchcase, wholeword, wordstart).
// min > max searches backwards (the match nearest to min, before it).
FoundText FindText(const TextView& doc, std::int64_t min, std::int64_t max,
                   std::string_view pattern, int flags);

} // namespace kavrel::host

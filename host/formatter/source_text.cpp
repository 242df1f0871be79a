#include "formatter/source_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "editor/text.h"
#include "text/utf8_sequence.h"

namespace kavrel::formatter {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Eight bytes at a time: the word-wide tests below find a byte of interest in one step, so that a
// line of plain ASCII costs a few steps, not one a byte.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

std::uint64_t WordAt(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Nonzero when a byte of the word is zero or from 0x80 (and, rarely, for a byte next to such a
// one: the caller looks at the bytes one by one then).
std::uint64_t ZeroOrHigh(std::uint64_t word) {
    return ((word - kOnes) | word) & kHighs;
}

// Nonzero when a byte of the word is `byte` (or, rarely, next to one).
std::uint64_t Holds(std::uint64_t word, char byte) {
    const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(byte));
    return (x - kOnes) & ~x & kHighs;
}

} // namespace

LineBytes CheckLineBytes(std::string_view bytes) {
    LineBytes found;
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        if (size - i >= 8 && ZeroOrHigh(WordAt(data + i)) == 0) {
            i += 8;
            continue;
        }
        const auto byte = static_cast<unsigned char>(data[i]);
        if (byte == 0) found.nul = true;
        if (byte < 0x80 || !found.utf8) {
            ++i;
            continue;
        }
        const int length =
            host::Utf8SequenceLength(reinterpret_cast<const unsigned char*>(data + i), size - i);
        if (length == 0) {
            found.utf8 = false;
            ++i;
        } else {
            i += static_cast<std::size_t>(length);
        }
    }
    return found;
}

bool IsValidUtf8(std::string_view bytes) {
    return CheckLineBytes(bytes).utf8;
}

// A legacy file's bytes travel through the editor as the characters with those numbers. This is
// the library's own boundary conversion written again on purpose: on Windows the library lives in
// the DLL, which exports nothing but its hook.
std::string LegacyToUtf8(std::string_view bytes) {
    std::string utf8;
    utf8.reserve(bytes.size() + bytes.size() / 8);
    AppendLegacyAsUtf8(utf8, bytes);
    return utf8;
}

void AppendLegacyAsUtf8(std::string& utf8, std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
}

// Only U+0000..U+00FF map back to one byte each.
std::optional<std::string> Utf8ToLegacy(std::string_view utf8) {
    std::string bytes;
    bytes.reserve(utf8.size());
    if (!AppendUtf8AsLegacy(bytes, utf8)) return std::nullopt;
    return bytes;
}

bool AppendUtf8AsLegacy(std::string& bytes, std::string_view utf8) {
    const auto* data = reinterpret_cast<const unsigned char*>(utf8.data());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (data[i] < 0x80) {
            bytes += utf8[i];
            continue;
        }
        if ((data[i] != 0xC2 && data[i] != 0xC3) ||
            host::Utf8SequenceLength(data + i, utf8.size() - i) != 2)
            return false;
        bytes += static_cast<char>(((data[i] & 0x1F) << 6) | (data[i + 1] & 0x3F));
        ++i;
    }
    return true;
}

bool SameApartFromBlanks(std::string_view original, std::string_view formatted, bool legacy) {
    // Where both texts hold the same bytes, at their start and at their end, they are the same
    // characters other than blanks there; only what lies between is walked. A legacy byte from
    // 0x80 is not the editor's byte, so legacy text is walked whole.
    if (!legacy) {
        const std::size_t shorter = std::min(original.size(), formatted.size());
        std::size_t head = 0;
        while (shorter - head >= 8 &&
               WordAt(original.data() + head) == WordAt(formatted.data() + head))
            head += 8;
        while (head < shorter && original[head] == formatted[head]) ++head;
        std::size_t tail = 0;
        while (tail < shorter - head &&
               original[original.size() - 1 - tail] == formatted[formatted.size() - 1 - tail])
            ++tail;
        original = original.substr(head, original.size() - head - tail);
        formatted = formatted.substr(head, formatted.size() - head - tail);
    }
    std::size_t i = 0, j = 0;
    while (true) {
        while (i < original.size() && IsSpaceOrTab(original[i])) ++i;
        while (j < formatted.size() && IsSpaceOrTab(formatted[j])) ++j;
        if (i == original.size() || j == formatted.size())
            return i == original.size() && j == formatted.size();
        const auto byte = static_cast<unsigned char>(original[i++]);
        if (!legacy || byte < 0x80) {
            if (formatted[j++] != static_cast<char>(byte)) return false;
            continue;
        }
        // A legacy byte from 0x80 is the two-byte character of its number in the editor.
        if (formatted.size() - j < 2 || formatted[j] != static_cast<char>(0xC0 | (byte >> 6)) ||
            formatted[j + 1] != static_cast<char>(0x80 | (byte & 0x3F)))
            return false;
        j += 2;
    }
}

bool LineWalk::Next(std::string_view& content, LineEnd& end) {
    if (rest_.empty()) return false;
    const char* data = rest_.data();
    const std::size_t size = rest_.size();
    std::size_t at = 0;
    while (size - at >= 8) {
        const std::uint64_t word = WordAt(data + at);
        if ((Holds(word, '\n') | Holds(word, '\r')) != 0) break;
        at += 8;
    }
    while (at < size && data[at] != '\n' && data[at] != '\r') ++at;
    if (at == size) {
        content = rest_;
        end = LineEnd::None;
        rest_ = {};
        return true;
    }
    content = rest_.substr(0, at);
    std::size_t length = 1;
    if (data[at] == '\n') {
        end = LineEnd::Lf;
    } else if (at + 1 < size && data[at + 1] == '\n') {
        end = LineEnd::CrLf;
        length = 2;
    } else {
        end = LineEnd::Cr;
    }
    rest_.remove_prefix(at + length);
    return true;
}

std::string_view LineEndBytes(LineEnd end, EolChoice eol) {
    if (end != LineEnd::None && eol == EolChoice::Lf) end = LineEnd::Lf;
    if (end != LineEnd::None && eol == EolChoice::CrLf) end = LineEnd::CrLf;
    switch (end) {
        case LineEnd::None: break;
        case LineEnd::Lf: return "\n";
        case LineEnd::CrLf: return "\r\n";
        case LineEnd::Cr: return "\r";
    }
    return {};
}

SourceText SplitSource(std::string_view bytes) {
    SourceText source;
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        source.byteOrderMark = true;
        bytes.remove_prefix(kByteOrderMark.size());
    }
    source.encoding = IsValidUtf8(bytes) ? Encoding::Utf8 : Encoding::Legacy;

    LineWalk walk(bytes);
    std::string_view content;
    LineEnd end;
    while (walk.Next(content, end)) {
        source.lines.push_back(source.encoding == Encoding::Legacy ? LegacyToUtf8(content)
                                                                   : std::string(content));
        source.ends.push_back(end);
    }
    return source;
}

std::optional<std::string> JoinSource(const SourceText& source, EolChoice eol) {
    std::string joined;
    if (source.byteOrderMark) joined += kByteOrderMark;
    for (std::size_t i = 0; i < source.lines.size(); ++i) {
        if (source.encoding == Encoding::Legacy) {
            const auto bytes = Utf8ToLegacy(source.lines[i]);
            if (!bytes) return std::nullopt;
            joined += *bytes;
        } else {
            joined += source.lines[i];
        }
        joined += LineEndBytes(source.ends[i], eol);
    }
    return joined;
}

} // namespace kavrel::formatter

/*
 * Takes a source file's bytes apart into UTF-8 lines and puts them together again. SplitSource
 * removes a byte order mark, picks the encoding by whether the rest is valid UTF-8, and records
 * each line's text and line end in two parallel vectors. JoinSource reverses this from the same
 * SourceText, so lines and ends must stay equally long. Legacy bytes map one to one to U+0000 to
 * U+00FF, so unedited legacy text converts back exactly.
 */
#include "format/source_text.h"

#include <cstdint>

namespace kavrel::formatter {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence at the front of bytes, or 0 (overlong forms,
// surrogates and code points above U+10FFFF are not well formed).
std::size_t SequenceLength(std::string_view bytes) {
    // Reads the first byte unchecked, so bytes must not be empty; IsValidUtf8 sees to that with
    // its loop condition.
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    // The lowest code point that needs this length; anything below it is an overlong form. C0 80
    // decodes to 0, which is under 0x80, and is refused.
    std::uint32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, codePoint = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07, smallest = 0x10000;
    } else {
        // A continuation byte can't lead a sequence, nor can F8 to FF.
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, and the loop below may then index
    // without checking.
    if (bytes.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (!IsContinuation(byte)) return 0;
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF) return 0;
    // Surrogates have the right shape for three bytes, as ED A0 80 gives 0xD800, so they need a
    // test of their own.
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return 0;
    return length;
}

} // namespace

// Empty input is valid, and so is pure ASCII, which SplitSource therefore treats as UTF-8.
bool IsValidUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t length = SequenceLength(bytes);
        if (length == 0) return false;
        bytes.remove_prefix(length);
    }
    return true;
}

std::string LegacyToUtf8(std::string_view bytes) {
    std::string utf8;
    utf8.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            // A byte from 0x80 up becomes two: E9 gives C0|3 = C3, then 80|29 = A9.
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

// Returns nothing if a character lies above U+00FF, since a legacy file has no byte for it.
std::optional<std::string> Utf8ToLegacy(std::string_view utf8) {
    std::string bytes;
    bytes.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            bytes += utf8[i];
            continue;
        }
        // C2 and C3 are the only leads for U+0080 to U+00FF. The second test keeps the read of the
        // next byte inside the text.
        if ((lead != 0xC2 && lead != 0xC3) || i + 1 == utf8.size()) return std::nullopt;
        const auto next = static_cast<unsigned char>(utf8[i + 1]);
        if (!IsContinuation(next)) return std::nullopt;
        // Undoes LegacyToUtf8: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
        bytes += static_cast<char>(((lead & 0x1F) << 6) | (next & 0x3F));
        ++i;
    }
    return bytes;
}

SourceText SplitSource(std::string_view bytes) {
    SourceText source;
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        source.byteOrderMark = true;
        bytes.remove_prefix(kByteOrderMark.size());
    }
    // Decided once for the whole file, after the mark is gone; a single malformed sequence makes
    // every line legacy.
    source.encoding = IsValidUtf8(bytes) ? Encoding::Utf8 : Encoding::Legacy;

    std::size_t lineStart = 0;
    auto addLine = [&](std::size_t contentEnd, LineEnd end) {
        const std::string_view content = bytes.substr(lineStart, contentEnd - lineStart);
        source.lines.push_back(source.encoding == Encoding::Legacy ? LegacyToUtf8(content)
                                                                   : std::string(content));
        source.ends.push_back(end);
    };
    // "a\r\nb" gives the lines "a" and "b" with the ends CrLf and None.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            addLine(i, LineEnd::Lf);
            lineStart = i + 1;
        } else if (bytes[i] == '\r') {
            const bool crlf = i + 1 < bytes.size() && bytes[i + 1] == '\n';
            addLine(i, crlf ? LineEnd::CrLf : LineEnd::Cr);
            // Steps over the line feed, which would otherwise end a second, empty line.
            if (crlf) ++i;
            lineStart = i + 1;
        }
    }
    // Text that ends in a line break gets no empty last line, and empty input gives no lines at
    // all.
    if (lineStart < bytes.size()) addLine(bytes.size(), LineEnd::None);
    return source;
}

// Fails only for legacy text, when a line has gained a character that Utf8ToLegacy can't express.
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
        LineEnd end = source.ends[i];
        // A last line without an end keeps none: the choice changes the kind of line end but never
        // adds one.
        if (end != LineEnd::None && eol == EolChoice::Lf) end = LineEnd::Lf;
        if (end != LineEnd::None && eol == EolChoice::CrLf) end = LineEnd::CrLf;
        switch (end) {
            case LineEnd::None: break;
            case LineEnd::Lf: joined += '\n'; break;
            case LineEnd::CrLf: joined += "\r\n"; break;
            case LineEnd::Cr: joined += '\r'; break;
        }
    }
    return joined;
}

} // namespace kavrel::formatter

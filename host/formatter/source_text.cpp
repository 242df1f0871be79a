#include "formatter/source_text.h"

#include <cstdint>

#include "text/utf8_sequence.h"

namespace kavrel::formatter {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

bool IsValidUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const int length = host::Utf8SequenceLength(
            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        if (length == 0) return false;
        bytes.remove_prefix(length);
    }
    return true;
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
    const auto* data = reinterpret_cast<const unsigned char*>(utf8.data());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (data[i] < 0x80) {
            bytes += utf8[i];
            continue;
        }
        if ((data[i] != 0xC2 && data[i] != 0xC3) ||
            host::Utf8SequenceLength(data + i, utf8.size() - i) != 2)
            return std::nullopt;
        bytes += static_cast<char>(((data[i] & 0x1F) << 6) | (data[i + 1] & 0x3F));
        ++i;
    }
    return bytes;
}

bool LineWalk::Next(std::string_view& content, LineEnd& end) {
    if (rest_.empty()) return false;
    // A plain scan: find_first_of looks each byte up in the set with a call of its own.
    std::size_t at = 0;
    while (at < rest_.size() && rest_[at] != '\n' && rest_[at] != '\r') ++at;
    if (at == rest_.size()) {
        content = rest_;
        end = LineEnd::None;
        rest_ = {};
        return true;
    }
    content = rest_.substr(0, at);
    std::size_t length = 1;
    if (rest_[at] == '\n') {
        end = LineEnd::Lf;
    } else if (at + 1 < rest_.size() && rest_[at + 1] == '\n') {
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

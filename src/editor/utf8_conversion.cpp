// The conversions at the editor boundary: the document is UTF-8, the library's texts hold one
// byte per character from U+0000 to U+00FF.
#include <cstring>

#include "editor/editor_layer.h"

namespace kavrel {

namespace {
bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// How many bytes from the start are below 0x80.
std::size_t AsciiRun(const char* bytes, std::size_t length) {
    std::size_t n = 0;
    while (n < length && static_cast<unsigned char>(bytes[n]) < 0x80) ++n;
    return n;
}
} // namespace

std::string TextToUtf8(const Text& text) {
    std::string utf8;
    utf8.reserve(text.size() * 2);
    std::size_t at = 0;
    while (at < text.size()) {
        // Plain ASCII goes across as it stands, a run at a time.
        const std::size_t run = AsciiRun(text.data() + at, text.size() - at);
        utf8.append(text, at, run);
        at += run;
        if (at == text.size()) break;
        const auto byte = static_cast<unsigned char>(text[at++]);
        utf8 += static_cast<char>(0xC0 | (byte >> 6));
        utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
    return utf8;
}

Text Utf8ToText(const char* bytes, std::size_t length, bool* intact) {
    bool whole = true;
    Text text;
    if (bytes == nullptr) length = 0;
    const void* nul = length == 0 ? nullptr : std::memchr(bytes, 0, length);
    const std::size_t size =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) : length;
    if (size < length) whole = false; // a NUL cut the input short
    text.reserve(size);
    const auto* input = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t at = 0;
    while (at < size) {
        const std::size_t run = AsciiRun(bytes + at, size - at);
        text.append(bytes + at, run);
        at += run;
        if (at == size) break;
        const unsigned char lead = input[at];
        const std::size_t more = size - at - 1; // bytes after the lead
        if ((lead & 0xE0) == 0xC0 && more >= 1) {
            if (IsContinuation(input[at + 1])) {
                const unsigned codePoint = ((lead & 0x1Fu) << 6) | (input[at + 1] & 0x3Fu);
                if (codePoint < 0x100) {
                    text += static_cast<char>(codePoint);
                    // An overlong form would come back as a different byte sequence.
                    if (codePoint < 0x80) whole = false;
                } else {
                    text += '?';
                    whole = false;
                }
                at += 2;
            } else {
                text += '?';
                whole = false;
                at += 1;
            }
        } else if ((lead & 0xF0) == 0xE0 && more >= 2) {
            text += '?';
            whole = false;
            at += !IsContinuation(input[at + 1]) ? 1 : !IsContinuation(input[at + 2]) ? 2 : 3;
        } else if ((lead & 0xF8) == 0xF0 && more >= 3) {
            text += '?';
            whole = false;
            at += !IsContinuation(input[at + 1])   ? 1
                  : !IsContinuation(input[at + 2]) ? 2
                  : !IsContinuation(input[at + 3]) ? 3
                                                   : 4;
        } else {
            // A continuation byte out of place, 0xF8 to 0xFF, or a sequence cut by the end.
            whole = false;
            at += 1;
        }
    }
    if (intact) *intact = whole;
    return text;
}

} // namespace kavrel

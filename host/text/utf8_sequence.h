// Where the formatter and the contract runner need to know whether bytes form a well-formed UTF-8
// character (no overlong form, no surrogate, nothing above U+10FFFF).
#pragma once

#include <cstddef>

namespace kavrel::host {

// Length of the well-formed character at the front of bytes: 1 for ASCII, 2 to 4 for a multi-byte
// character, 0 when the bytes there begin none (or it runs past `available`).
inline int Utf8SequenceLength(const unsigned char* bytes, std::size_t available) {
    if (available == 0) return 0;
    const unsigned char lead = bytes[0];
    if (lead < 0x80) return 1;
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(length) > available) return 0;
    for (int i = 1; i < length; ++i) {
        const unsigned char c = bytes[i];
        if (i == 1 ? (c < low || c > high) : (c & 0xC0) != 0x80) return 0;
    }
    return length;
}

} // namespace kavrel::host

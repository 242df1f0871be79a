// The editor boundary's conversions: every Latin-1 character survives UTF-8 -> 8-bit -> UTF-8, and
// whatever does not survive is reported as not intact.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "editor/editor_layer.h"

namespace {

// True when the bytes are well-formed UTF-8 holding only U+0001..U+00FF, read the plain way.
bool IsLatin1AsUtf8(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0) return false;
        if (b < 0x80) continue;
        if ((b == 0xC2 || b == 0xC3) && i + 1 < bytes.size() &&
            (static_cast<unsigned char>(bytes[i + 1]) & 0xC0) == 0x80) {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    bool intact = false;
    const kavrel::Text text = kavrel::Utf8ToText(input.data(), input.size(), &intact);
    if (IsLatin1AsUtf8(input) && !intact) std::abort(); // a Latin-1 text must come through
    if (intact && kavrel::TextToUtf8(text) != input) std::abort(); // "intact" must mean it

    // Any 8-bit text without NUL goes to UTF-8 and back unchanged.
    std::string eightBit;
    for (char c : input)
        if (c != 0) eightBit += c;
    const std::string utf8 = kavrel::TextToUtf8(eightBit);
    bool backIntact = false;
    if (kavrel::Utf8ToText(utf8.data(), utf8.size(), &backIntact) != eightBit || !backIntact)
        std::abort();
    return 0;
}

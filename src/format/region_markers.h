// The marker lines that open and close the regions no reformat touches («; kavrel-format off» /
// «on», EnableASM / DisableASM), read from a line's bytes alone. Plain C++ with no editor behind
// it, so that kavrel-format, which on Windows loads the library as a DLL, decides as the
// library does which lines of a file are left alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kavrel {

enum class MarkerKind : std::uint8_t { FormatOff, FormatOn, EnableAsm, DisableAsm };

inline char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool IsMarkerBlank(char c) {
    return c == ' ' || c == '\t';
}

// The marker a line's text makes, read from the bytes of the line alone (no line end).
// Returns false when the line is none.
bool ReadMarker(const char* line, std::size_t length, MarkerKind& kind);

// The lines of a document fed in order, each answered as LineLeftAlone answers it: inside a
// region, and not the line that ends it.
class LineRegions {
public:
    bool LeftAlone(const char* line, std::size_t length);

private:
    bool formatOff_ = false; // after a «kavrel-format off» line
    bool assembler_ = false; // after an EnableASM line
};

} // namespace kavrel

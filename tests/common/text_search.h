// Looking for a piece of text in a program's output or a file, for the tests of every build
// (the Linux one and the Windows one cross-built with mingw-w64): standard C++ only.
#pragma once

#include <cstddef>
#include <string>

namespace kavrel::test_text {

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Overlapping ones too.
inline std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace kavrel::test_text

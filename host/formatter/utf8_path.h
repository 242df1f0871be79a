// Paths inside kavrel-format are UTF-8 text (on Windows the wide command line is converted to
// it). std::filesystem reads a std::string in the ANSI code page there (libstdc++ byte by byte),
// so "Jürgen" or "Дмитрий" would name another file: every path goes to it through here.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace kavrel::formatter {

inline std::filesystem::path Utf8Path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// std::fopen with a UTF-8 path.
inline std::FILE* OpenUtf8(const std::string& path, const char* mode) {
#ifdef _WIN32
    return _wfopen(Utf8Path(path).c_str(), Utf8Path(mode).c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

} // namespace kavrel::formatter

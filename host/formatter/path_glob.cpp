#include "formatter/path_glob.h"

#include <cctype>

namespace kavrel::formatter {

namespace {

bool SameCharacter(char a, char b) {
#ifdef _WIN32
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
#else
    return a == b;
#endif
}

// Matches the bracket expression at pattern[0] ('[') against c; sets length to its size, or to 0
// when the bracket is not closed (it is then an ordinary character).
bool BracketMatches(std::string_view pattern, char c, std::size_t& length) {
    std::size_t i = 1;
    const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
    if (negated) ++i;
    bool matched = false;
    const std::size_t first = i;
    for (; i < pattern.size() && (pattern[i] != ']' || i == first); ++i) {
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            if (pattern[i] <= c && c <= pattern[i + 2]) matched = true;
            i += 2;
        } else if (SameCharacter(pattern[i], c)) {
            matched = true;
        }
    }
    if (i >= pattern.size()) {
        length = 0;
        return false;
    }
    length = i + 1;
    return matched != negated && c != '/';
}

} // namespace

bool GlobMatches(std::string_view pattern, std::string_view text) {
    // Exclude patterns and file names are short: trying every length at a star is cheap enough.
    std::size_t p = 0, t = 0;
    while (p < pattern.size()) {
        const char c = pattern[p];
        if (c == '*') {
            const bool any = p + 1 < pattern.size() && pattern[p + 1] == '*';
            std::size_t rest = p + (any ? 2 : 1);
            // "**/" also matches no folder at all.
            if (any && rest < pattern.size() && pattern[rest] == '/' &&
                GlobMatches(pattern.substr(rest + 1), text.substr(t)))
                return true;
            for (std::size_t end = t;; ++end) {
                if (GlobMatches(pattern.substr(rest), text.substr(end))) return true;
                if (end == text.size() || (!any && text[end] == '/')) return false;
            }
        }
        if (t == text.size()) return false;
        if (c == '?') {
            if (text[t] == '/') return false;
            ++p, ++t;
            continue;
        }
        if (c == '[') {
            std::size_t length = 0;
            const bool matched = BracketMatches(pattern.substr(p), text[t], length);
            if (length > 0) {
                if (!matched) return false;
                p += length, ++t;
                continue;
            }
        }
        if (!SameCharacter(c, text[t])) return false;
        ++p, ++t;
    }
    return t == text.size();
}

bool MatchesExclude(std::string_view pattern, std::string_view path) {
    while (pattern.starts_with("./")) pattern.remove_prefix(2);
    while (pattern.ends_with("/")) pattern.remove_suffix(1);
    if (pattern.empty()) return false;
    const bool wholeTail = pattern.find('/') != std::string_view::npos;
    // The name first, then each longer tail of the path that starts at a name.
    const std::size_t lastSlash = path.rfind('/');
    std::size_t start = lastSlash == std::string_view::npos ? 0 : lastSlash + 1;
    while (true) {
        if (GlobMatches(pattern, path.substr(start))) return true;
        if (!wholeTail || start == 0) return false;
        const std::size_t slash = start >= 2 ? path.rfind('/', start - 2) : std::string_view::npos;
        start = slash == std::string_view::npos ? 0 : slash + 1;
    }
}

} // namespace kavrel::formatter

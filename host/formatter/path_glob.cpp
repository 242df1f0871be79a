#include "formatter/path_glob.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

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

namespace {

enum class Step : std::uint8_t {
    Character, // one character: a literal, "?" or a bracket expression
    Star,      // "*": any run of characters within one name
    AnyRun,    // "**" not before "/": any run of characters, "/" too
    AnyFolders // "**/": nothing, or any run of characters that ends in "/"
};

struct PatternPart {
    Step step = Step::Character;
    std::string_view text; // of a Character: the literal, "?" or the whole bracket expression
};

std::vector<PatternPart> PartsOf(std::string_view pattern) {
    std::vector<PatternPart> parts;
    for (std::size_t p = 0; p < pattern.size();) {
        if (pattern[p] == '*') {
            const bool any = p + 1 < pattern.size() && pattern[p + 1] == '*';
            if (!any) {
                parts.push_back({Step::Star, {}});
                ++p;
            } else if (p + 2 < pattern.size() && pattern[p + 2] == '/') {
                parts.push_back({Step::AnyFolders, {}});
                p += 3;
            } else {
                parts.push_back({Step::AnyRun, {}});
                p += 2;
            }
            continue;
        }
        std::size_t length = 1;
        if (pattern[p] == '[') {
            BracketMatches(pattern.substr(p), 'a', length);
            if (length == 0) length = 1; // unclosed: a plain "["
        }
        parts.push_back({Step::Character, pattern.substr(p, length)});
        p += length;
    }
    return parts;
}

bool CharacterMatches(std::string_view part, char c) {
    if (part == "?") return c != '/';
    if (part.size() > 1) {
        std::size_t length = 0;
        return BracketMatches(part, c, length);
    }
    return SameCharacter(part[0], c);
}

// Where the match may be: at the start of a part, or inside a "**/" that has taken characters
// since its last "/" (it must not end there, so it cannot be passed over).
enum Place : std::uint8_t { kAtPart = 1, kInsideFolders = 2 };

// Every part that can match nothing is passed over at once, as far as it goes.
void AddWithEmptyMatches(const std::vector<PatternPart>& parts, std::size_t at,
                         std::vector<std::uint8_t>& places) {
    while (at <= parts.size() && !(places[at] & kAtPart)) {
        places[at] |= kAtPart;
        if (at == parts.size() || parts[at].step == Step::Character) break;
        ++at;
    }
}

} // namespace

// The pattern as a set of places it may have reached, stepped one character of the text at a
// time: time in the pattern's length times the text's, whatever the stars (trying every length
// at each star would be exponential in their number).
bool GlobMatches(std::string_view pattern, std::string_view text) {
    const std::vector<PatternPart> parts = PartsOf(pattern);
    std::vector<std::uint8_t> places(parts.size() + 1, 0), next(parts.size() + 1, 0);
    AddWithEmptyMatches(parts, 0, places);
    for (const char c : text) {
        std::fill(next.begin(), next.end(), 0);
        for (std::size_t at = 0; at < parts.size(); ++at) {
            if (!places[at]) continue;
            const PatternPart& part = parts[at];
            switch (part.step) {
                case Step::Character:
                    if ((places[at] & kAtPart) && CharacterMatches(part.text, c))
                        AddWithEmptyMatches(parts, at + 1, next);
                    break;
                case Step::Star:
                    if (c != '/') AddWithEmptyMatches(parts, at, next);
                    break;
                case Step::AnyRun: AddWithEmptyMatches(parts, at, next); break;
                case Step::AnyFolders:
                    if (c == '/')
                        AddWithEmptyMatches(parts, at, next);
                    else
                        next[at] |= kInsideFolders;
                    break;
            }
        }
        places.swap(next);
        if (std::all_of(places.begin(), places.end(), [](std::uint8_t p) { return p == 0; }))
            return false;
    }
    return (places[parts.size()] & kAtPart) != 0;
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

// The patterns of --exclude: shell-style globs over the names and paths met in a folder walk.
#pragma once

#include <string_view>

namespace kavrel::formatter {

// A pattern without "/" matches a file or folder name; one with "/" matches the last folders and
// the name of its path ("lib/gen_*.pb" matches src/lib/gen_1.pb), whether the walk started above
// them or inside. A leading "./" and a trailing "/" are ignored. "*" and "?" do not match "/",
// "**" matches anything, "[abc]", "[a-z]" and "[!abc]" match one character. Letters match in
// either case on Windows, whose file names do not tell them apart. path uses "/" between names.
bool MatchesExclude(std::string_view pattern, std::string_view path);

// The glob itself, over a whole text.
bool GlobMatches(std::string_view pattern, std::string_view text);

} // namespace kavrel::formatter

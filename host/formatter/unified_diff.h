// A unified diff between a file as it is and as it would be written, for --diff.
#pragma once

#include <string>
#include <string_view>

namespace kavrel::formatter {

// Empty when the two are equal. The headers name the file twice, as "--- PATH\t(original)" and
// "+++ PATH\t(formatted)", so that `patch -p0` applies the diff. A lone CR ends a line as LF and
// CR LF do; such a line is followed by the diff's own LF.
std::string UnifiedDiff(std::string_view before, std::string_view after, std::string_view path);

// The diff with terminal colours, as git shows one: headers bold, hunk lines cyan, removed lines
// red, added lines green.
std::string ColouredDiff(std::string_view diff);

} // namespace kavrel::formatter

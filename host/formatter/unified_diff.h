// A unified diff between a file as it is and as it would be written, for --diff.
#pragma once

#include <string>
#include <string_view>

namespace kavrel::formatter {

// Empty when the two are equal. The headers name the file as git does, "--- a/PATH" and
// "+++ b/PATH", so that `git apply` and `patch -p1` take the diff. A lone CR ends a line as LF
// and CR LF do; such a line is followed by the diff's own LF (which no patch tool applies).
std::string UnifiedDiff(std::string_view before, std::string_view after, std::string_view path);

// The name a file goes by in a diff's headers: relative to the current folder when it lies
// inside it ("./src/a.pb" and "/home/me/proj/src/a.pb" run from /home/me/proj are "src/a.pb"),
// otherwise as given without its root, as git writes a path outside the work tree; always with
// "/" between the parts.
std::string DiffPath(std::string_view path);

// Whether text ends a line with a carriage return alone.
bool HasLoneCarriageReturn(std::string_view text);

// The diff with terminal colours, as git shows one: headers bold, hunk lines cyan, removed lines
// red, added lines green.
std::string ColouredDiff(std::string_view diff);

} // namespace kavrel::formatter

// The temporaries -i writes beside a file before renaming them over it: their names, and the
// clean-up of those an interrupted run left behind.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kavrel::formatter {

// ".NAME.kavrel-" then six characters that make it unique (mkstemp's XXXXXX, or a number).
inline constexpr std::string_view kTemporaryMark = ".kavrel-";

// The temporary's path for target with the unique part still "XXXXXX", as mkstemp takes it.
std::string TemporaryTemplate(const std::filesystem::path& target);

// Whether a file name is one TemporaryTemplate makes.
bool IsTemporaryName(std::string_view name);

// The folder a rewrite of path puts its temporary in (the folder of the file a link leads to).
std::string TemporaryFolderOf(const std::string& path);

// Removes the temporaries an interrupted rewrite left in folder: regular files of this user named
// as the rewrite names them and untouched for over an hour, nothing else. Returns the paths
// removed.
std::vector<std::string> RemoveStaleTemporaries(const std::string& folder);

} // namespace kavrel::formatter

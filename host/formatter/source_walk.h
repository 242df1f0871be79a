// Finding the files kavrel-format works on: the paths named on the command line, and the
// PureBasic sources in the folders among them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kavrel::formatter {

// The name that stands for standard input on the command line.
inline constexpr std::string_view kStandardInput = "-";

struct SourceList {
    // In command-line order, each folder's files sorted; each file once, under the first name it
    // was met by (a file and its folder, "./a.pb" or a link to it are one file).
    std::vector<std::string> files;
    // Beside files: whether each was found by a folder walk rather than named. A walked file is
    // read only while it is still a regular file.
    std::vector<bool> walked;
    // Beside files: each one's size in bytes when it was listed (0 for standard input and for a
    // file that could not be looked at), a weight for sharing the work out.
    std::vector<std::uint64_t> sizes;
    std::vector<std::string> errors; // "PATH: reason", for paths that are neither
};

struct WalkOptions {
    std::vector<std::string> excludes; // --exclude patterns (see path_glob.h)
    bool includeForms = false;         // *.pbf as well
    bool gitIgnore = true;             // inside a git work tree, only what git lists (--no-ignore)
};

// Files are taken as they are named, whatever their extension; folders are searched recursively
// for *.pb and *.pbi (in any case; *.pbf too with includeForms), without following links to
// other folders, and without what is hidden, build output or excluded below them, nor, inside a
// git work tree, what git ignores (see git_listing.h).
SourceList CollectSources(const std::vector<std::string>& paths, const WalkOptions& walk = {});

bool IsPureBasicSourceName(std::string_view fileName, bool includeForms = true);
// A folder that a build made: a CMake build tree, or one tagged as a cache (CACHEDIR.TAG).
bool IsBuildOutput(const std::filesystem::path& folder);

} // namespace kavrel::formatter

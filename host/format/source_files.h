// Finding, reading and rewriting the files kavrel-format works on.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kavrel::formatter {

// The name that stands for standard input on the command line.
inline constexpr std::string_view kStandardInput = "-";

struct SourceList {
    std::vector<std::string> files;  // in command-line order; each folder's files sorted
    std::vector<std::string> errors; // "PATH: reason", for paths that are neither
};

struct WalkOptions {
    std::vector<std::string> excludes; // --exclude patterns (see path_glob.h)
    bool includeForms = false;         // *.pbf as well
};

// Files are taken as they are named, whatever their extension; folders are searched recursively
// for *.pb and *.pbi (in any case; *.pbf too with includeForms), without following links to
// other folders, and without what is hidden, build output or excluded below them.
SourceList CollectSources(const std::vector<std::string>& paths, const WalkOptions& walk = {});

bool IsPureBasicSourceName(std::string_view fileName, bool includeForms = true);
// A folder that a build made: a CMake build tree, or one tagged as a cache (CACHEDIR.TAG).
bool IsBuildOutput(const std::filesystem::path& folder);

struct ReadResult {
    bool ok = false;
    std::string bytes;
    std::string error; // the reason, without the path
};

ReadResult ReadWholeFile(const std::string& path);

// Writes a temporary file in the same folder, flushes it to the disk and renames it over the
// file, which keeps its permissions; a link is followed, so the link stays a link. On failure the
// file is as it was and the temporary is gone. Returns the reason of a failure, or "".
std::string ReplaceFileAtomically(const std::string& path, std::string_view bytes);

} // namespace kavrel::formatter

// Finding, reading and rewriting the files kavrel-format works on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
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

// Inputs above this many bytes are refused unless the limit is raised (--max-size): formatting
// takes about twenty times the input in memory, and a device such as /dev/zero never ends.
inline constexpr std::uint64_t kDefaultSizeLimit = 32ull << 20;

// What identifies the file that was read, to see before a rewrite that it is still that file.
struct FileIdentity {
    bool known = false;
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
    bool regular = false;
};

struct ReadResult {
    bool ok = false;
    std::string bytes;
    std::string error; // the reason, without the path
    FileIdentity identity;
};

// Reads at most sizeLimit bytes; a longer input is an error.
ReadResult ReadWholeFile(const std::string& path, std::uint64_t sizeLimit = kDefaultSizeLimit);
ReadResult ReadWholeStream(std::istream& in, std::uint64_t sizeLimit = kDefaultSizeLimit);
std::string TooLargeReason(std::uint64_t sizeLimit);

// Why -i must not rewrite path at all, whatever formatting would do, or "": only regular files
// are rewritten (a FIFO, device or socket is not even read).
std::string NotRewritableKind(const std::string& path);

// Writes a temporary file in the same folder, flushes it to the disk and renames it over the
// file, which keeps its permissions, owner and group; a link is followed, so the link stays a
// link. The file is refused, untouched, when it is read-only for this user, has several hard
// links, its owner or group could not be kept, or it is no longer the file that was read
// (original: its identity and bytes then). On failure the file is as it was and the temporary is
// gone. Returns the reason of a failure, or "".
std::string ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                                  const ReadResult& original);

// The folder a rewrite of path puts its temporary in (the folder of the file a link leads to).
std::string TemporaryFolderOf(const std::string& path);

// Removes the temporaries an interrupted rewrite left in folder: regular files of this user named
// as ReplaceFileAtomically names them and untouched for over an hour, nothing else. Returns the
// paths removed.
std::vector<std::string> RemoveStaleTemporaries(const std::string& folder);

} // namespace kavrel::formatter

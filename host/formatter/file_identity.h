// What identifies a file on disk: the device and file number that say which file it is, and the
// size and modification time that say whether it changed.
#pragma once

#include <cstdint>
#include <string>

#ifndef _WIN32
struct stat;
#endif

namespace kavrel::formatter {

struct FileIdentity {
    bool known = false;
    std::uint64_t device = 0, inode = 0, size = 0; // the file ID and volume on Windows
    std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
    bool regular = false;
};

// The file a path leads to (links followed); not known when it cannot be looked at.
FileIdentity IdentityOfPath(const std::string& path);
#ifndef _WIN32
FileIdentity IdentityOfStat(const struct stat& info);
#endif

// One file on disk, whatever names lead to it.
bool SameFileOnDisk(const FileIdentity& a, const FileIdentity& b);

// The same file, not changed in size or modification time.
bool SameFileUnchanged(const FileIdentity& a, const FileIdentity& b);

} // namespace kavrel::formatter

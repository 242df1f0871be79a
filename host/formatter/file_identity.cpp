/*
 * Gathers what the system says about a file into one FileIdentity, so that two looks can be
 * compared. On Windows the values come from an opened handle, elsewhere from stat; the comparisons
 * at the end are shared and work on the stored fields alone.
 */
#include "formatter/file_identity.h"
#include "formatter/utf8_path.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace kavrel::formatter {

#ifdef _WIN32

// The backup flag lets folders be opened as well. When the file cannot be opened or queried, known
// stays false.
FileIdentity IdentityOfPath(const std::string& path) {
    FileIdentity identity;
    // No access asked for: the file's ID can be had even of a file others hold open.
    const HANDLE file = CreateFileW(Utf8Path(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return identity;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(file, &info)) {
        identity.known = true;
        identity.device = info.dwVolumeSerialNumber;
        identity.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
        identity.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
        const std::uint64_t written = (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                      info.ftLastWriteTime.dwLowDateTime;
        // FILETIME counts steps of 100 nanoseconds, 10000000 to the second: 25000001 steps become
        // 2 seconds and 500000100 nanoseconds.
        identity.modifiedSeconds = static_cast<std::int64_t>(written / 10000000);
        identity.modifiedNanoseconds = static_cast<std::int64_t>(written % 10000000) * 100;
        // Here anything that is not a folder counts as regular.
        identity.regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }
    CloseHandle(file);
    return identity;
}

#else

FileIdentity IdentityOfPath(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {};
    return IdentityOfStat(info);
}

FileIdentity IdentityOfStat(const struct stat& info) {
    FileIdentity identity;
    identity.known = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = static_cast<std::uint64_t>(info.st_size);
    identity.modifiedSeconds = info.st_mtim.tv_sec;
    identity.modifiedNanoseconds = info.st_mtim.tv_nsec;
    identity.regular = S_ISREG(info.st_mode);
    return identity;
}

#endif

// An identity that is not known equals nothing, not even another unknown one; without that test,
// two failed look-ups would match on their zeros.
bool SameFileOnDisk(const FileIdentity& a, const FileIdentity& b) {
    return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

// Times are compared to the nanosecond, for equality and not for order, so a file set back to an
// older time counts as changed.
bool SameFileUnchanged(const FileIdentity& a, const FileIdentity& b) {
    return SameFileOnDisk(a, b) && a.size == b.size && a.modifiedSeconds == b.modifiedSeconds &&
           a.modifiedNanoseconds == b.modifiedNanoseconds;
}

} // namespace kavrel::formatter

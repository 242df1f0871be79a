#include "formatter/in_place_write.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "formatter/temporary_files.h"
#include "formatter/utf8_path.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace kavrel::formatter {

namespace {

// What a failed rewrite says after its reason.
constexpr const char* kUnchanged = "; the file is unchanged";
constexpr const char* kChangedMeanwhile = "changed while it was being formatted; left as it is now";

} // namespace

#ifndef _WIN32

namespace {

bool InGroup(gid_t group) {
    if (group == getegid()) return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.end();
}

// Write permission as the file's mode gives it to this user. Deliberately not the superuser's
// view: a file its mode protects is not rewritten merely because the folder allows the rename.
bool ModeLetsUsWrite(const struct stat& info) {
    if (info.st_uid == geteuid()) return (info.st_mode & S_IWUSR) != 0;
    if (InGroup(info.st_gid)) return (info.st_mode & S_IWGRP) != 0;
    return (info.st_mode & S_IWOTH) != 0;
}

std::string KindName(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a folder";
    return "not a regular file";
}

// Why the file as it is now must not be replaced, or "".
std::string Refusal(const fs::path& target, const struct stat& info, const ReadResult& original) {
    if (!S_ISREG(info.st_mode))
        return "is " + KindName(info.st_mode) + "; -i rewrites regular files only";
    if (info.st_nlink > 1)
        return "has " + std::to_string(info.st_nlink) +
               " hard links, which a rewrite would split; format it through standard input "
               "instead";
    if (!ModeLetsUsWrite(info) || access(target.c_str(), W_OK) != 0)
        return "is read-only, not rewritten";
    if (!SameFileUnchanged(IdentityOfStat(info), original.identity)) return kChangedMeanwhile;
    return {};
}

// A temporary that is removed again unless it is handed over to the rename.
class Temporary {
public:
    explicit Temporary(const fs::path& target) : path_(TemporaryTemplate(target)) {
        fd_ = mkstemp(path_.data());
    }
    ~Temporary() {
        if (fd_ >= 0) close(fd_);
        if (!handedOver_) unlink(path_.c_str());
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    bool Made() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    const std::string& Path() const { return path_; }

    // Takes the owner, group and permissions of the file it replaces: "" or the reason it cannot.
    std::string TakeAttributesOf(const struct stat& info) {
        if (fchmod(fd_, info.st_mode & 07777) != 0) return Failure("cannot set permissions");
        if (fchown(fd_, info.st_uid, info.st_gid) != 0) {
            // Only a privileged user can give a file away; a file of one's own needs no change.
            struct stat made {};
            if (fstat(fd_, &made) != 0 || made.st_uid != info.st_uid || made.st_gid != info.st_gid)
                return "its owner or group could not be kept, not rewritten";
        }
        return {};
    }
    // Writes bytes and flushes them to the disk: "" or the reason it failed.
    std::string WriteAndClose(std::string_view bytes) {
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t n = write(fd_, bytes.data() + written, bytes.size() - written);
            if (n < 0) {
                if (errno == EINTR) continue;
                return Failure("write error");
            }
            written += static_cast<std::size_t>(n);
        }
        if (fsync(fd_) != 0) return Failure("cannot flush to disk");
        const int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0) return Failure("write error");
        return {};
    }
    // The rename over target: "" or the reason it failed.
    std::string RenameOver(const fs::path& target) {
        if (rename(path_.c_str(), target.c_str()) != 0) return Failure("cannot replace the file");
        handedOver_ = true;
        return {};
    }

private:
    static std::string Failure(const char* what) {
        return std::string(what) + ": " + std::strerror(errno) + kUnchanged;
    }

    std::string path_;
    int fd_ = -1;
    bool handedOver_ = false;
};

// The rename itself reaches the disk with the folder.
void FlushFolder(const fs::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

std::string NotRewritableKind(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {}; // the read reports it
    if (S_ISREG(info.st_mode)) return {};
    return "is " + KindName(info.st_mode) + "; -i rewrites regular files only, not formatted";
}

std::string ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                                  const ReadResult& original) {
    std::error_code error;
    const fs::path target = fs::canonical(path, error);
    if (error) return error.message();
    struct stat info {};
    if (stat(target.c_str(), &info) != 0) return std::strerror(errno);
    if (std::string refusal = Refusal(target, info, original); !refusal.empty()) return refusal;

    Temporary temporary(target);
    if (!temporary.Made())
        return std::string("cannot create a temporary file: ") + std::strerror(errno) + kUnchanged;
    if (std::string failure = temporary.TakeAttributesOf(info); !failure.empty()) return failure;
    if (std::string failure = temporary.WriteAndClose(bytes); !failure.empty()) return failure;
    // Last look before the rename: a file written meanwhile, by an editor or another run, is
    // newer than what was formatted and must not be lost.
    const ReadResult now = ReadWholeFile(target.string(), original.bytes.size());
    if (!now.ok || !SameFileUnchanged(now.identity, original.identity) ||
        now.bytes != original.bytes)
        return kChangedMeanwhile;
    if (std::string failure = temporary.RenameOver(target); !failure.empty()) return failure;
    FlushFolder(target.parent_path());
    return {};
}

#else

std::string NotRewritableKind(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(Utf8Path(path), error);
    if (error || fs::is_regular_file(status)) return {};
    return "is not a regular file; -i rewrites regular files only, not formatted";
}

std::string ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                                  const ReadResult& original) {
    std::error_code error;
    const fs::path target = fs::canonical(Utf8Path(path), error);
    if (error) return error.message();
    const fs::perms permissions = fs::status(target, error).permissions();
    if (error) return error.message();

    fs::path temporary;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary =
            target.parent_path() / Utf8Path("." + target.filename().string() +
                                            std::string(kTemporaryMark) + std::to_string(attempt));
        if (!fs::exists(temporary, error)) break;
    }
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return std::string("cannot create a temporary file") + kUnchanged;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temporary, error);
            return std::string("write error") + kUnchanged;
        }
    }
    fs::permissions(temporary, permissions, error);
    const ReadResult now = ReadWholeFile(target.string(), original.bytes.size());
    if (!now.ok || now.bytes != original.bytes) {
        fs::remove(temporary, error);
        return kChangedMeanwhile;
    }
    fs::rename(temporary, target, error);
    if (error) {
        const std::string reason = "cannot replace the file: " + error.message() + kUnchanged;
        fs::remove(temporary, error);
        return reason;
    }
    return {};
}

#endif

} // namespace kavrel::formatter

#include "formatter/in_place_write.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>
#include <utility>
#include <vector>

#include "formatter/temporary_files.h"
#include "formatter/utf8_path.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <acl/libacl.h>
#include <attr/libattr.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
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

// Why the file as it is now must not be replaced, or "".
std::string Refusal(const fs::path& target, const struct stat& info, const ReadResult& original) {
    if (!S_ISREG(info.st_mode))
        return "is " + KindOfMode(info.st_mode) + "; -i rewrites regular files only";
    if (info.st_nlink > 1)
        return "has " + std::to_string(info.st_nlink) +
               " hard links, which a rewrite would split; format it through standard input "
               "instead";
    if (!ModeLetsUsWrite(info) || access(target.c_str(), W_OK) != 0)
        return "is read-only, not rewritten";
    if (!SameFileUnchanged(IdentityOfStat(info), original.identity)) return kChangedMeanwhile;
    return {};
}

// Signals that would end the run wait while the original file is away from its name: the
// interrupted run removes its temporaries, and this one may hold the original.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &before_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_;
};

// A temporary that is removed again unless it is handed over to the rename. While it exists it
// is known to the interruption clean-up.
class Temporary {
public:
    explicit Temporary(const fs::path& target) : path_(TemporaryTemplate(target)) {
        const SignalsHeld held; // made and known as one step
        fd_ = mkstemp(path_.data());
        if (fd_ >= 0) temporaries::Hold(path_.c_str());
    }
    ~Temporary() {
        if (fd_ >= 0) close(fd_);
        if (!handedOver_) {
            unlink(path_.c_str());
            temporaries::Release();
        }
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    bool Made() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }
    const FileIdentity& Written() const { return written_; }

    // Takes the owner, group, permissions, access control list and extended attributes of the
    // file it replaces: "" or the reason it cannot.
    std::string TakeAttributesOf(const std::string& original, const struct stat& info) {
        if (fchmod(fd_, info.st_mode & 07777) != 0) return Failure("cannot set permissions");
        if (fchown(fd_, info.st_uid, info.st_gid) != 0) {
            // Only a privileged user can give a file away; a file of one's own needs no change.
            struct stat made {};
            if (fstat(fd_, &made) != 0 || made.st_uid != info.st_uid || made.st_gid != info.st_gid)
                return "its owner or group could not be kept, not rewritten";
        }
        const int source = open(original.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (source < 0) return Failure("cannot read its attributes");
        // The mode again with the ACL (fchown may have cleared set-ID bits), then every extended
        // attribute that is not a permission (the ACLs are) and not the system's own.
        const bool kept =
            perm_copy_fd(original.c_str(), source, path_.c_str(), fd_, nullptr) == 0 &&
            attr_copy_fd(original.c_str(), source, path_.c_str(), fd_, nullptr, nullptr) == 0;
        close(source);
        if (!kept)
            return "its access control list or extended attributes could not be kept, not "
                   "rewritten";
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
        struct stat info {};
        if (fstat(fd_, &info) == 0) written_ = IdentityOfStat(info);
        const int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0) return Failure("write error");
        return {};
    }
    // The rename over target, as it is now: "" or the reason it failed.
    std::string RenameOver(const fs::path& target) {
        if (rename(path_.c_str(), target.c_str()) != 0) return Failure("cannot replace the file");
        handedOver_ = true;
        temporaries::Release();
        return {};
    }
    // The temporary and the file swap names: afterwards the temporary's name holds the
    // original. False with errno when the system or file system cannot swap.
    bool Exchange(const fs::path& target, const FileIdentity& original) {
#ifdef RENAME_EXCHANGE
        if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0)
            return false;
        exchanged_ = !exchanged_;
        if (exchanged_)
            temporaries::HoldsOriginal(original);
        else
            temporaries::Hold(path_.c_str());
        return true;
#else
        (void)target;
        (void)original;
        errno = ENOSYS;
        return false;
#endif
    }
    // The original under the temporary's name, found as it was read, goes.
    void RemoveOriginal() {
        unlink(path_.c_str());
        handedOver_ = true;
        temporaries::Release();
    }
    // The temporary's name is left to what it holds now (the newer original, when it could not
    // be swapped back).
    void Keep() {
        handedOver_ = true;
        temporaries::Release();
    }

    static std::string Failure(const char* what) {
        return std::string(what) + ": " + std::strerror(errno) + kUnchanged;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool handedOver_ = false;
    bool exchanged_ = false;
    FileIdentity written_;
};

// The rename itself reaches the disk with the folder.
void FlushFolder(const fs::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

bool StillAsRead(const std::string& path, const ReadResult& original) {
    const ReadResult now = ReadWholeFile(path, original.bytes.size(), FileKinds::RegularOnly);
    return now.ok && SameFileUnchanged(now.identity, original.identity) &&
           now.bytes == original.bytes;
}

std::function<void(RewriteMoment, const std::string&)>& Observer() {
    static std::function<void(RewriteMoment, const std::string&)> observer;
    return observer;
}

void Observe(RewriteMoment moment, const fs::path& target) {
    if (Observer()) Observer()(moment, target.string());
}

bool ExchangeUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// The formatted text takes the file's name by an exchange, and the original, now under the
// temporary's name, is looked at once more: a write that reached it after the last look (through
// a descriptor held open, or by a program that replaced the file) is then seen, and the two swap
// back. Returns "" when done, the reason otherwise; nothing is lost either way.
std::string ExchangeAndCheck(Temporary& temporary, const fs::path& target,
                             const ReadResult& original, bool& unsupported) {
    const SignalsHeld held;
    if (!temporary.Exchange(target, original.identity)) {
        unsupported = ExchangeUnsupported(errno);
        return unsupported ? std::string() : Temporary::Failure("cannot replace the file");
    }
    Observe(RewriteMoment::AfterExchanging, target);
    // Compared, then looked at once more just before it goes: a write during the comparison
    // changed its time; what is left is a write in the microseconds between that look and the
    // removal, by a program that still holds the old file open.
    if (StillAsRead(temporary.Path(), original) &&
        SameFileUnchanged(IdentityOfPath(temporary.Path()), original.identity)) {
        temporary.RemoveOriginal(); // while the signals still wait
        return {};
    }
    if (!temporary.Exchange(target, original.identity)) {
        temporary.Keep();
        return "changed while it was being formatted; the formatted text is in its place, and "
               "the changed file was kept as " +
               temporary.Path();
    }
    // Back under its name. Had anything written to the formatted text in between, that too
    // stays.
    const FileIdentity formatted = IdentityOfPath(temporary.Path());
    if (!SameFileUnchanged(formatted, temporary.Written())) {
        temporary.Keep();
        return std::string(kChangedMeanwhile) + "; what was written to it meanwhile is in " +
               temporary.Path();
    }
    return kChangedMeanwhile;
}

} // namespace

void SetRewriteObserver(std::function<void(RewriteMoment, const std::string&)> observer) {
    Observer() = std::move(observer);
}

std::string NotRewritableKind(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {}; // the read reports it
    if (S_ISREG(info.st_mode)) return {};
    return "is " + KindOfMode(info.st_mode) + "; -i rewrites regular files only, not formatted";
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
    if (std::string failure = temporary.TakeAttributesOf(target.string(), info); !failure.empty())
        return failure;
    if (std::string failure = temporary.WriteAndClose(bytes); !failure.empty()) return failure;
    // Last look before the rename: a file written meanwhile, by an editor or another run, is
    // newer than what was formatted and must not be lost.
    if (!StillAsRead(target.string(), original)) return kChangedMeanwhile;
    Observe(RewriteMoment::BeforeReplacing, target);
    bool unsupported = false;
    std::string failure = ExchangeAndCheck(temporary, target, original, unsupported);
    if (unsupported) failure = temporary.RenameOver(target);
    return failure;
}

void FlushFolders(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders)
        if (!folder.empty()) FlushFolder(folder);
}

#else

namespace {

std::function<void(RewriteMoment, const std::string&)>& Observer() {
    static std::function<void(RewriteMoment, const std::string&)> observer;
    return observer;
}

std::string Utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool StillAsRead(const fs::path& path, const ReadResult& original) {
    const ReadResult now =
        ReadWholeFile(Utf8Of(path), original.bytes.size(), FileKinds::RegularOnly);
    return now.ok && now.bytes == original.bytes;
}

// A free name beside target: ".NAME.kavrel-N" for the first N not taken.
fs::path FreeTemporaryName(const fs::path& target, int& attempt) {
    std::error_code error;
    fs::path name;
    for (; attempt < 1000; ++attempt) {
        name =
            target.parent_path() / Utf8Path("." + Utf8Of(target.filename()) +
                                            std::string(kTemporaryMark) + std::to_string(attempt));
        if (!fs::exists(name, error)) break;
    }
    ++attempt;
    return name;
}

void Observe(RewriteMoment moment, const fs::path& target) {
    if (Observer()) Observer()(moment, Utf8Of(target));
}

} // namespace

void SetRewriteObserver(std::function<void(RewriteMoment, const std::string&)> observer) {
    Observer() = std::move(observer);
}

std::string NotRewritableKind(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(Utf8Path(path), error);
    if (error || fs::is_regular_file(status)) return {};
    return "is not a regular file; -i rewrites regular files only, not formatted";
}

// ReplaceFileW keeps the file's attributes, ACL and streams, and moves the original to a backup
// name, which is compared once more with what was read, as the exchange is elsewhere.
std::string ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                                  const ReadResult& original) {
    std::error_code error;
    const fs::path target = fs::canonical(Utf8Path(path), error);
    if (error) return error.message();
    int attempt = 0;
    const fs::path temporary = FreeTemporaryName(target, attempt);
    const fs::path backup = FreeTemporaryName(target, attempt);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return std::string("cannot create a temporary file") + kUnchanged;
        temporaries::Hold(Utf8Of(temporary).c_str());
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temporary, error);
            temporaries::Release();
            return std::string("write error") + kUnchanged;
        }
    }
    auto removeTemporary = [&] {
        fs::remove(temporary, error);
        temporaries::Release();
    };
    if (!StillAsRead(target, original)) {
        removeTemporary();
        return kChangedMeanwhile;
    }
    Observe(RewriteMoment::BeforeReplacing, target);
    if (!ReplaceFileW(target.wstring().c_str(), temporary.wstring().c_str(),
                      backup.wstring().c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                      nullptr)) {
        const DWORD code = GetLastError();
        removeTemporary();
        return "cannot replace the file (error " + std::to_string(code) + ")" + kUnchanged;
    }
    temporaries::HoldsOriginal(original.identity);
    Observe(RewriteMoment::AfterExchanging, target);
    if (StillAsRead(backup, original)) {
        fs::remove(backup, error);
        temporaries::Release();
        return {};
    }
    // The original changed after the last look: it goes back under its name.
    if (!ReplaceFileW(target.wstring().c_str(), backup.wstring().c_str(), nullptr,
                      REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        temporaries::Release();
        return "changed while it was being formatted; the formatted text is in its place, and "
               "the changed file was kept as " +
               Utf8Of(backup);
    }
    temporaries::Release();
    return kChangedMeanwhile;
}

// ReplaceFileW has the system keep the replacement as one step; there is no folder to flush.
void FlushFolders(const std::vector<std::string>&) {}

#endif

} // namespace kavrel::formatter

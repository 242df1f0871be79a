#include "formatter/in_place_write.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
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
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <mutex>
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
    // Its name is known to the clean-up before the file exists: a worker killed while the
    // system makes the file (which can wait long in a busy folder) leaves nothing the parent
    // does not remove.
    explicit Temporary(const fs::path& target) : path_(TemporaryTemplate(target)) {
        const SignalsHeld held; // made and known as one step
        for (int attempt = 0; attempt < 100; ++attempt) {
            FillUniquePart();
            held_ = temporaries::Hold(path_.c_str());
            if (held_ < 0) {
                // A batch never holds more than there is room for.
                errno = EMFILE;
                return;
            }
            fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd_ >= 0) return;
            const int error = errno;
            temporaries::Release(held_);
            held_ = -1;
            errno = error;
            if (error != EEXIST) return;
        }
    }
    ~Temporary() {
        if (fd_ >= 0) close(fd_);
        if (held_ >= 0 && !handedOver_) {
            unlink(path_.c_str());
            temporaries::Release(held_);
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
    // Writes bytes and starts them on their way to the disk, without waiting: "" or the reason it
    // failed.
    std::string Write(std::string_view bytes) {
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t n = write(fd_, bytes.data() + written, bytes.size() - written);
            if (n < 0) {
                if (errno == EINTR) continue;
                return Failure("write error");
            }
            written += static_cast<std::size_t>(n);
        }
#ifdef SYNC_FILE_RANGE_WRITE
        // A head start for the flush, which still waits for all of it and reports its errors.
        sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
        return {};
    }
    // Flushes what was written to the disk, waiting for it, and closes it: "" or the reason it
    // failed.
    std::string FlushAndClose() {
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
        temporaries::Release(held_);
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
            temporaries::HoldsOriginal(held_, original);
        else
            temporaries::HoldsTemporary(held_);
        return true;
#else
        (void)target;
        (void)original;
        errno = ENOSYS;
        return false;
#endif
    }
    // The original under the temporary's name, found as it was read, goes. With keepOpen, a
    // descriptor of it is returned (or -1), so that the system gives its space back when that is
    // closed rather than now: on a disk that is told of freed blocks, that can take longer than
    // writing the file.
    int RemoveOriginal(bool keepOpen) {
        const int open =
            keepOpen ? ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW) : -1;
        unlink(path_.c_str());
        handedOver_ = true;
        temporaries::Release(held_);
        return open;
    }
    // The temporary's name is left to what it holds now (the newer original, when it could not
    // be swapped back).
    void Keep() {
        handedOver_ = true;
        temporaries::Release(held_);
    }

    static std::string Failure(const char* what) {
        return std::string(what) + ": " + std::strerror(errno) + kUnchanged;
    }

private:
    // The last six characters of the name, as mkstemp would choose them: from the system's
    // random bytes, so that the workers of a run, forked alike, choose apart.
    void FillUniquePart() {
        static constexpr char kCharacters[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        unsigned char random[6] = {};
        if (getrandom(random, sizeof random, GRND_NONBLOCK) != sizeof random) {
            const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
            for (std::size_t i = 0; i < sizeof random; ++i)
                random[i] = static_cast<unsigned char>((now >> (8 * i)) ^ (getpid() >> i));
        }
        const std::size_t at = path_.size() - sizeof random;
        for (std::size_t i = 0; i < sizeof random; ++i)
            path_[at + i] = kCharacters[random[i] % (sizeof kCharacters - 1)];
    }

    std::string path_;
    int fd_ = -1;
    int held_ = -1; // its place in the clean-up's list
    bool handedOver_ = false;
    bool exchanged_ = false;
    FileIdentity written_;
};

// A thread beside the process's own that closes the originals a batch removed: the last close
// gives a file's space back, and on a disk that is told of freed blocks that can take longer
// than writing the file, so the process formats the next files meanwhile. It is started by the
// first close of the process that owns it (a copy made by fork has no thread and closes at
// once), takes no signal (those are the process's to handle), and closes all it was given
// before it ends.
class Closer {
public:
    explicit Closer(bool enabled) : enabled_(enabled) {}
    ~Closer() {
        if (!Mine()) return;
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        work_.notify_one();
        pthread_join(thread_, nullptr);
    }
    Closer(const Closer&) = delete;
    Closer& operator=(const Closer&) = delete;

    bool Enabled() const { return enabled_; }
    void Close(int fd) {
        if (Started()) {
            const std::lock_guard lock(mutex_);
            // A disk slow to take freed blocks back must not make the descriptors pile up past
            // what the process may hold: beyond this many waiting, the caller closes its own.
            if (fds_.size() < kMostWaiting) {
                fds_.push_back(fd);
                work_.notify_one();
                return;
            }
        }
        close(fd);
    }

private:
    static constexpr std::size_t kMostWaiting = 256;

    bool Mine() const { return started_ && owner_ == getpid(); }
    bool Started() {
        if (started_ || !enabled_) return Mine();
        sigset_t all, before;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &before);
        started_ = pthread_create(&thread_, nullptr, &Closer::Run, this) == 0;
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        owner_ = getpid();
        return started_;
    }
    static void* Run(void* self) {
        static_cast<Closer*>(self)->Work();
        return nullptr;
    }
    void Work() {
        std::unique_lock lock(mutex_);
        while (true) {
            work_.wait(lock, [&] { return stop_ || !fds_.empty(); });
            if (fds_.empty()) return;
            const int fd = fds_.front();
            fds_.pop_front();
            lock.unlock();
            close(fd);
            lock.lock();
        }
    }

    const bool enabled_;
    bool started_ = false;
    pid_t owner_ = 0;
    pthread_t thread_{};
    std::mutex mutex_;
    std::condition_variable work_;
    std::deque<int> fds_;
    bool stop_ = false;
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
// back. Returns "" when done, the reason otherwise; nothing is lost either way. With keepOpen,
// kept is a descriptor of the original removed (see RemoveOriginal); otherwise, or when none was
// removed, -1.
std::string ExchangeAndCheck(Temporary& temporary, const fs::path& target,
                             const ReadResult& original, bool& unsupported, bool keepOpen,
                             int& kept) {
    kept = -1;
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
        kept = temporary.RemoveOriginal(keepOpen); // while the signals still wait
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

struct RewriteBatch::State {
    struct Pending {
        std::size_t tag;
        fs::path target;
        std::optional<ReadResult> owned; // the original as read, unless the caller keeps it
        const ReadResult* borrowed;
        std::unique_ptr<Temporary> temporary;

        const ReadResult& Original() const { return owned ? *owned : *borrowed; }
    };

    explicit State(bool beside) : closer(beside) {
        // A batch holds up to this many; a lone rewrite holds one.
        if (beside) pending.reserve(temporaries::kHeldAtOnce);
    }

    std::string Add(std::size_t tag, const std::string& path, std::string_view bytes,
                    std::optional<ReadResult> owned, const ReadResult* borrowed) {
        if (pending.size() >= temporaries::kHeldAtOnce)
            return std::string("cannot create a temporary file: too many at once") + kUnchanged;
        std::error_code error;
        fs::path target = fs::canonical(path, error);
        if (error) return error.message();
        const ReadResult& original = owned ? *owned : *borrowed;
        struct stat info {};
        if (stat(target.c_str(), &info) != 0) return std::strerror(errno);
        if (std::string refusal = Refusal(target, info, original); !refusal.empty()) return refusal;
        auto temporary = std::make_unique<Temporary>(target);
        if (!temporary->Made())
            return std::string("cannot create a temporary file: ") + std::strerror(errno) +
                   kUnchanged;
        if (std::string failure = temporary->TakeAttributesOf(target.string(), info);
            !failure.empty())
            return failure;
        if (std::string failure = temporary->Write(bytes); !failure.empty()) return failure;
        pending.push_back(
            {tag, std::move(target), std::move(owned), borrowed, std::move(temporary)});
        return {};
    }

    std::vector<std::pair<std::size_t, std::string>> Finish() {
        std::vector<std::pair<std::size_t, std::string>> outcomes;
        outcomes.reserve(pending.size());
        // Every temporary is on the disk before any is renamed. Each write was started when it
        // was made, so these waits overlap the disk's work on the others.
        for (Pending& rewrite : pending)
            outcomes.emplace_back(rewrite.tag, rewrite.temporary->FlushAndClose());
        for (std::size_t i = 0; i < pending.size(); ++i) {
            try {
                if (outcomes[i].second.empty()) outcomes[i].second = Replace(pending[i]);
            } catch (const std::bad_alloc&) {
                outcomes[i].second = "not formatted: out of memory";
            }
            pending[i].temporary.reset(); // removed, unless it was renamed
        }
        pending.clear();
        return outcomes;
    }

    // The last look, then the exchange (or the rename where there is none).
    std::string Replace(Pending& rewrite) {
        const ReadResult& original = rewrite.Original();
        // Last look before the rename: a file written meanwhile, by an editor or another run, is
        // newer than what was formatted and must not be lost.
        if (!StillAsRead(rewrite.target.string(), original)) return kChangedMeanwhile;
        Observe(RewriteMoment::BeforeReplacing, rewrite.target);
        bool unsupported = false;
        int kept = -1;
        std::string failure = ExchangeAndCheck(*rewrite.temporary, rewrite.target, original,
                                               unsupported, closer.Enabled(), kept);
        if (unsupported) return rewrite.temporary->RenameOver(rewrite.target);
        if (kept >= 0) closer.Close(kept);
        return failure;
    }

    std::vector<Pending> pending;
    Closer closer;
};

RewriteBatch::RewriteBatch() : state_(std::make_unique<State>(true)) {}

RewriteBatch::~RewriteBatch() = default;

std::string RewriteBatch::Add(std::size_t tag, const std::string& path, std::string_view bytes,
                              ReadResult original) {
    return state_->Add(tag, path, bytes, std::move(original), nullptr);
}

std::size_t RewriteBatch::Size() const {
    return state_->pending.size();
}

std::vector<std::pair<std::size_t, std::string>> RewriteBatch::Finish() {
    return state_->Finish();
}

std::string ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                                  const ReadResult& original) {
    // A single rewrite waits for nothing else: all of it is done here.
    RewriteBatch::State one(false);
    if (std::string failure = one.Add(0, path, bytes, std::nullopt, &original); !failure.empty())
        return failure;
    return one.Finish().front().second;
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

// Writes bytes to a new file at path and flushes them to the disk: "" or the reason it failed.
// The file is known to the interruption clean-up (held) from when it exists.
std::string WriteFlushed(const fs::path& path, std::string_view bytes, int& held) {
    const HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string("cannot create a temporary file") + kUnchanged;
    held = temporaries::Hold(Utf8Of(path).c_str());
    bool ok = held >= 0;
    for (std::size_t written = 0; ok && written < bytes.size();) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
        DWORD done = 0;
        ok = WriteFile(file, bytes.data() + written, chunk, &done, nullptr) && done > 0;
        written += done;
    }
    // The temporary's bytes reach the disk before it takes the file's name.
    if (ok) ok = FlushFileBuffers(file);
    CloseHandle(file);
    if (ok) return {};
    std::error_code error;
    fs::remove(path, error);
    temporaries::Release(held);
    held = -1;
    return std::string("write error") + kUnchanged;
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
    int held = -1;
    if (std::string failure = WriteFlushed(temporary, bytes, held); !failure.empty())
        return failure;
    auto removeTemporary = [&] {
        fs::remove(temporary, error);
        temporaries::Release(held);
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
    temporaries::HoldsOriginal(held, original.identity);
    Observe(RewriteMoment::AfterExchanging, target);
    if (StillAsRead(backup, original)) {
        fs::remove(backup, error);
        temporaries::Release(held);
        return {};
    }
    // The original changed after the last look: it goes back under its name.
    if (!ReplaceFileW(target.wstring().c_str(), backup.wstring().c_str(), nullptr,
                      REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        temporaries::Release(held);
        return "changed while it was being formatted; the formatted text is in its place, and "
               "the changed file was kept as " +
               Utf8Of(backup);
    }
    temporaries::Release(held);
    return kChangedMeanwhile;
}

// Here the files are rewritten one after the other as they are added: the run formats them in
// one process, so there is nothing for the waits to overlap.
struct RewriteBatch::State {
    std::vector<std::pair<std::size_t, std::string>> outcomes;
};

RewriteBatch::RewriteBatch() : state_(std::make_unique<State>()) {}

RewriteBatch::~RewriteBatch() = default;

std::string RewriteBatch::Add(std::size_t tag, const std::string& path, std::string_view bytes,
                              ReadResult original) {
    std::string failure = ReplaceFileAtomically(path, bytes, original);
    if (!failure.empty()) return failure;
    state_->outcomes.emplace_back(tag, std::string());
    return {};
}

std::size_t RewriteBatch::Size() const {
    return state_->outcomes.size();
}

std::vector<std::pair<std::size_t, std::string>> RewriteBatch::Finish() {
    return std::exchange(state_->outcomes, {});
}

// ReplaceFileW has the system keep the replacement as one step; there is no folder to flush.
void FlushFolders(const std::vector<std::string>&) {}

#endif

} // namespace kavrel::formatter

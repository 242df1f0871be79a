/*
 * Turns the paths a user gave into a list of sources, reads each file or stream whole under a size
 * limit, and puts new bytes in a file's place through a temporary beside it. The ReadResult ties
 * reading to replacing: ReplaceFileAtomically compares the file on the disk with the bytes read
 * earlier, and outside Windows with the recorded identity too, so the caller must keep that result
 * unaltered. Failures come back as text, in an error field, a list or a returned string where ""
 * means success. Nothing is kept between calls; Windows has its own, simpler versions of the
 * rewriting functions.
 */
#include "formatter/source_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <system_error>

#include "formatter/path_glob.h"
#include "formatter/utf8_path.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace kavrel::formatter {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char holding a UTF-8 byte may have.
std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// What a failed rewrite says after its reason.
constexpr const char* kUnchanged = "; the file is unchanged";

std::string Reason(const std::error_code& error) {
    return error.message();
}

// Walks one folder and appends its sources to list. The dot-name and build-output tests are
// applied to the entries met, not to the starting folder, so a folder such as ".work" is still
// walked when it is named outright.
void CollectFolder(const fs::path& folder, const WalkOptions& walk, SourceList& list) {
    std::error_code error;
    std::vector<std::string> found;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        error);
    if (error) {
        list.errors.push_back(folder.string() + ": " + Reason(error));
        return;
    }
    // A failed increment turns the iterator into the end one, so the walk stops there; the error
    // is reported after the loop and the files found until then are kept.
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        const std::string name = it->path().filename().string();
        // The path begins with the folder as it was given, so an exclude pattern with "/" can also
        // match the names in that argument.
        const std::string walked = it->path().generic_string();
        std::error_code typeError;
        const bool isFolder = it->is_directory(typeError);
        // Skipping dot names also keeps the walk away from the rewrite's own temporaries, whose
        // names begin with a dot.
        bool skipped = name.starts_with(".") || (isFolder && IsBuildOutput(it->path()));
        for (const auto& pattern : walk.excludes)
            skipped = skipped || MatchesExclude(pattern, walked);
        if (skipped) {
            // Without this the walk would still go down into the skipped folder; continue alone
            // passes over just the entry itself.
            if (isFolder) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(typeError) && IsPureBasicSourceName(name, walk.includeForms))
            found.push_back(it->path().string());
    }
    if (error) list.errors.push_back(folder.string() + ": " + Reason(error));
    // Directory order is unspecified, so sorting makes runs repeatable. Only this folder's files
    // are sorted, which leaves the order of the command-line arguments as it was.
    std::sort(found.begin(), found.end());
    list.files.insert(list.files.end(), found.begin(), found.end());
}

} // namespace

// Tells a source by its extension in either case: "Main.PB" counts, "main.pbf" only with
// includeForms. The name must be longer than the extension, so a file called just ".pb" is not a
// source.
bool IsPureBasicSourceName(std::string_view fileName, bool includeForms) {
    const std::string name = Lower(fileName);
    for (const std::string_view extension : {".pb", ".pbi", ".pbf"}) {
        if (extension == ".pbf" && !includeForms) continue;
        if (name.size() > extension.size() && name.ends_with(extension)) return true;
    }
    return false;
}

// Either marker file is enough and its contents are not read. A failed lookup counts as absent, so
// such a folder is walked.
bool IsBuildOutput(const fs::path& folder) {
    std::error_code error;
    return fs::exists(folder / "CMakeCache.txt", error) ||
           fs::exists(folder / "CACHEDIR.TAG", error);
}

// Keeps the order of the arguments and does not remove duplicates: a file that is named and also
// lies in a named folder is listed twice. A bad path adds an error and the rest are still
// collected.
SourceList CollectSources(const std::vector<std::string>& paths, const WalkOptions& walk) {
    SourceList list;
    for (const auto& path : paths) {
        if (path == kStandardInput) {
            list.files.push_back(path);
            continue;
        }
        std::error_code error;
        const fs::file_status status = fs::status(Utf8Path(path), error);
        if (error || !fs::exists(status)) {
            list.errors.push_back(
                path + ": " + (error ? Reason(error) : std::string("No such file or directory")));
        } else if (fs::is_directory(status)) {
            CollectFolder(Utf8Path(path), walk, list);
        } else {
            // A path named outright is taken whatever its extension; the excludes and the name
            // test apply to folder walks alone.
            list.files.push_back(path);
        }
    }
    return list;
}

std::string TooLargeReason(std::uint64_t sizeLimit) {
    return "larger than " + std::to_string(sizeLimit) +
           " bytes (--max-size raises the limit), not formatted";
}

// Reads until the stream ends or fails. The last, short read sets the fail state but still
// delivers gcount bytes, so they are appended before the loop condition is tested again.
ReadResult ReadWholeStream(std::istream& in, std::uint64_t sizeLimit) {
    ReadResult result;
    char buffer[1 << 16];
    while (in) {
        in.read(buffer, sizeof buffer);
        const auto n = static_cast<std::size_t>(in.gcount());
        // Checked before appending, so bytes never grows past the limit. With a limit of 100000, a
        // first block of 65536 and a second of 34464 make exactly 100000 and pass; one byte more
        // is refused.
        if (result.bytes.size() + n > sizeLimit) {
            result.bytes.clear();
            result.bytes.shrink_to_fit();
            result.error = TooLargeReason(sizeLimit);
            return result;
        }
        result.bytes.append(buffer, n);
    }
    // Reaching the end also leaves the stream in a failed state, so only bad() tells a real read
    // error from a normal end.
    if (in.bad()) {
        result.error = "read error";
        result.bytes.clear();
        return result;
    }
    result.ok = true;
    return result;
}

#ifndef _WIN32

namespace {

FileIdentity IdentityOf(const struct stat& info) {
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

// An identity that is not known equals nothing, not even another unknown one. A file replaced
// under the same name shows in the inode, one written in place in its size or modification time.
bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.known && b.known && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modifiedSeconds == b.modifiedSeconds && a.modifiedNanoseconds == b.modifiedNanoseconds;
}

} // namespace

#endif

ReadResult ReadWholeFile(const std::string& path, std::uint64_t sizeLimit) {
    ReadResult result;
    std::error_code error;
    // Asked first because on some systems a folder can be opened for reading and fails only at the
    // first read.
    if (fs::is_directory(Utf8Path(path), error)) {
        result.error = "Is a directory";
        return result;
    }
    // Cleared so that an open that fails without setting errno is not explained by an older error.
    errno = 0;
    std::FILE* file = OpenUtf8(path, "rb");
    if (!file) {
        result.error = errno ? std::strerror(errno) : "cannot be opened";
        return result;
    }
#ifndef _WIN32
    struct stat info {};
    // Asks the open descriptor, not the path, so the identity belongs to the file being read even
    // if the name is replaced meanwhile. It is taken before the first byte, so a write during the
    // read shows up later as a different modification time.
    if (fstat(fileno(file), &info) == 0) {
        result.identity = IdentityOf(info);
        // A regular file says its size up front; nothing is read of one that is too large.
        if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > sizeLimit) {
            std::fclose(file);
            result.error = TooLargeReason(sizeLimit);
            return result;
        }
        if (S_ISREG(info.st_mode)) result.bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
#endif
    char buffer[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        // Needed even after the check of the size: a file may grow while it is read, and a pipe or
        // device has no useful size to check.
        if (result.bytes.size() + n > sizeLimit) {
            std::fclose(file);
            result.bytes.clear();
            result.bytes.shrink_to_fit();
            result.error = TooLargeReason(sizeLimit);
            return result;
        }
        result.bytes.append(buffer, n);
    }
    const bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may change errno.
    const int readErrno = errno;
    std::fclose(file);
    if (failed) {
        result.error = readErrno ? std::strerror(readErrno) : "read error";
        result.bytes.clear();
        return result;
    }
    result.ok = true;
    return result;
}

#ifndef _WIN32

namespace {

// The effective group is asked first because getgroups need not list it. The first getgroups call
// gives the count and the second fills the list; when either fails, the answer is no.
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
    // The first class that fits decides alone, as in the system's own check: with mode 0464 the
    // owner may not write, although the group may.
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

constexpr std::string_view kTemporaryMark = ".kavrel-";
constexpr std::size_t kTemporarySuffixLength = 6; // mkstemp's XXXXXX
// A younger temporary may belong to a run that is still working, so it is left alone.
constexpr long long kStaleTemporarySeconds = 3600;

// Accepts a dot, at least one character of a file name, the mark and six letters or digits.
// ".a.pb.kavrel-Ab3xY9" has 19 characters, so the mark is looked for at 19 - 6 - 8 = 5 and found.
// The length test of at least 16 also keeps these subtractions from going below zero.
bool IsTemporaryName(std::string_view name) {
    if (name.size() < 2 + kTemporaryMark.size() + kTemporarySuffixLength || name[0] != '.')
        return false;
    const std::string_view suffix = name.substr(name.size() - kTemporarySuffixLength);
    if (!std::all_of(suffix.begin(), suffix.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; }))
        return false;
    return name.substr(name.size() - kTemporarySuffixLength - kTemporaryMark.size(),
                       kTemporaryMark.size()) == kTemporaryMark;
}

} // namespace

std::string NotRewritableKind(const std::string& path) {
    struct stat info {};
    // stat follows links, so a link to a regular file can be rewritten.
    if (stat(path.c_str(), &info) != 0) return {}; // the read reports it
    if (S_ISREG(info.st_mode)) return {};
    return "is " + KindName(info.st_mode) + "; -i rewrites regular files only, not formatted";
}

// Links are resolved because the temporary is made beside the real file, not beside the link.
// Returns "" when the path cannot be resolved.
std::string TemporaryFolderOf(const std::string& path) {
    std::error_code error;
    const fs::path target = fs::canonical(path, error);
    return error ? std::string() : target.parent_path().string();
}

// Returns the paths really removed; a file that cannot be examined or unlinked is passed over
// without a word.
std::vector<std::string> RemoveStaleTemporaries(const std::string& folder) {
    std::vector<std::string> removed;
    std::error_code error;
    const auto now = std::chrono::system_clock::now();
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!IsTemporaryName(name)) continue;
        struct stat info {};
        // lstat examines the entry itself, so a link with a matching name is seen as a link and
        // kept, whatever it points to.
        if (lstat(it->path().c_str(), &info) != 0) continue;
        const auto modified = std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec);
        const bool stale = now - modified > std::chrono::seconds(kStaleTemporarySeconds);
        if (!S_ISREG(info.st_mode) || info.st_uid != geteuid() || info.st_nlink != 1 || !stale)
            continue;
        if (unlink(it->path().c_str()) == 0) removed.push_back(it->path().string());
    }
    return removed;
}

// The order matters: refusals come before anything is created, the temporary is complete and
// flushed before the last look, and the rename follows that look directly. Each failure after
// mkstemp must unlink the temporary.
std::string ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                                  const ReadResult& original) {
    std::error_code error;
    // Working on the resolved target keeps a link a link, and puts the temporary in the target's
    // own folder, since rename does not work across file systems.
    const fs::path target = fs::canonical(path, error);
    if (error) return Reason(error);
    struct stat info {};
    if (stat(target.c_str(), &info) != 0) return std::strerror(errno);
    if (!S_ISREG(info.st_mode))
        return "is " + KindName(info.st_mode) + "; -i rewrites regular files only";
    // The rename gives this name a new file, so the other names would go on showing the old text.
    if (info.st_nlink > 1)
        return "has " + std::to_string(info.st_nlink) +
               " hard links, which a rewrite would split; format it through standard input "
               "instead";
    // access adds what the mode bits do not show, such as a file system mounted read-only.
    if (!ModeLetsUsWrite(info) || access(target.c_str(), W_OK) != 0)
        return "is read-only, not rewritten";
    // An early look, so that no temporary is written for a file already known to have changed.
    if (!SameFile(IdentityOf(info), original.identity))
        return "changed while it was being formatted; left as it is now";

    // For /src/a.pb the template is /src/.a.pb.kavrel-XXXXXX; mkstemp replaces the X's in place,
    // so temporary then holds the real name. IsTemporaryName recognises this shape, and the two
    // must change together.
    std::string temporary = (target.parent_path() / ("." + target.filename().string() +
                                                     std::string(kTemporaryMark) + "XXXXXX"))
                                .string();
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return std::string("cannot create a temporary file: ") + std::strerror(errno) + kUnchanged;

    // The reason is built before close and unlink, which may change errno. Use this only while fd
    // is open; pass false when errno does not explain the refusal.
    auto fail = [&](const std::string& what, bool failure = true) {
        const std::string reason =
            failure ? what + ": " + std::strerror(errno) + std::string(kUnchanged) : what;
        close(fd);
        unlink(temporary.c_str());
        return reason;
    };
    // mkstemp makes the file accessible to its owner alone. The mask drops the file type from the
    // mode: 0100644 becomes 0644.
    if (fchmod(fd, info.st_mode & 07777) != 0) return fail("cannot set permissions");
    if (fchown(fd, info.st_uid, info.st_gid) != 0) {
        // Only a privileged user can give a file away; a file of one's own needs no change.
        struct stat made {};
        if (fstat(fd, &made) != 0 || made.st_uid != info.st_uid || made.st_gid != info.st_gid)
            return fail("its owner or group could not be kept, not rewritten", false);
    }
    std::size_t written = 0;
    // write may take fewer bytes than asked, so the loop goes on from what was taken; a call
    // interrupted by a signal is simply repeated.
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("write error");
        }
        written += static_cast<std::size_t>(n);
    }
    if (fsync(fd) != 0) return fail("cannot flush to disk");
    // A delayed write error may appear only here. fail is not used because the descriptor must not
    // be closed a second time.
    if (close(fd) != 0) {
        const std::string reason = std::string("write error: ") + std::strerror(errno) + kUnchanged;
        unlink(temporary.c_str());
        return reason;
    }
    // Last look before the rename: a file written meanwhile, by an editor or another run, is
    // newer than what was formatted and must not be lost.
    const ReadResult now = ReadWholeFile(target.string(), original.bytes.size());
    // The read was limited to the original's size, so a file that has grown comes back with ok
    // false. Comparing the bytes as well catches a write that left size and modification time the
    // same.
    if (!now.ok || !SameFile(now.identity, original.identity) || now.bytes != original.bytes) {
        unlink(temporary.c_str());
        return "changed while it was being formatted; left as it is now";
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        const std::string reason =
            std::string("cannot replace the file: ") + std::strerror(errno) + kUnchanged;
        unlink(temporary.c_str());
        return reason;
    }
    // The rename itself reaches the disk with the folder.
    const int folder = open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    // The file already has its new text here, so a folder that cannot be opened or flushed is not
    // reported as a failure.
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return {};
}

#else

std::string NotRewritableKind(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(Utf8Path(path), error);
    // An error gives "" here too, which leaves a missing file to be reported by the read.
    if (error || fs::is_regular_file(status)) return {};
    return "is not a regular file; -i rewrites regular files only, not formatted";
}

std::string TemporaryFolderOf(const std::string&) {
    return {};
}

std::vector<std::string> RemoveStaleTemporaries(const std::string&) {
    return {};
}

// The Windows version compares only the bytes with what was read, since no identity is recorded
// there.
std::string ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                                  const ReadResult& original) {
    std::error_code error;
    const fs::path target = fs::canonical(Utf8Path(path), error);
    if (error) return Reason(error);
    const fs::perms permissions = fs::status(target, error).permissions();
    if (error) return Reason(error);

    fs::path temporary;
    // Takes the first number whose name is free: .a.pb.kavrel-0, then .a.pb.kavrel-1 and so on.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target.parent_path() / Utf8Path("." + target.filename().string() + ".kavrel-" +
                                                    std::to_string(attempt));
        if (!fs::exists(temporary, error)) break;
    }
    {
        // The block ends the stream's life, and so closes the file, before the rename; Windows may
        // refuse to rename or remove a file that is still open.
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
        return "changed while it was being formatted; left as it is now";
    }
    fs::rename(temporary, target, error);
    if (error) {
        // Built before the clean-up, because fs::remove overwrites error.
        const std::string reason = "cannot replace the file: " + Reason(error) + kUnchanged;
        fs::remove(temporary, error);
        return reason;
    }
    return {};
}

#endif

} // namespace kavrel::formatter

/*
 * Turns the paths of a command line into a list of files and moves whole files between disk and
 * memory. CollectSources sorts each path into standard input, folder, plain file or error, and
 * hands folders to CollectFolder, which adds to the same list. The walk goes on after a bad path,
 * since errors are gathered beside the files. Reading and replacing stand apart from the walk and
 * report failure as text, and the replacing function has one body for POSIX and one for Windows.
 */
#include "format/source_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "format/path_glob.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace kavrel::formatter {

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The lambda takes an unsigned char because tolower is undefined for negative values, which a
    // plain char gives for bytes above 0x7F.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string Reason(const std::error_code& error) {
    return error.message();
}

// Appends to the list whatever it finds, even when the walk stops halfway. The folder itself is
// never tested against the skip rules, only what lies below it, so a hidden or build folder named
// outright is still searched.
void CollectFolder(const fs::path& folder, const WalkOptions& walk, SourceList& list) {
    std::error_code error;
    std::vector<std::string> found;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        error);
    if (error) {
        list.errors.push_back(folder.string() + ": " + Reason(error));
        return;
    }
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        const std::string name = it->path().filename().string();
        // Forward slashes on every platform, so that one exclude pattern fits all. The path begins
        // with the folder as the caller spelled it.
        const std::string walked = it->path().generic_string();
        // Kept apart from the walk's own error, so that an entry whose type can't be read counts
        // as neither folder nor file and doesn't end the loop.
        std::error_code typeError;
        const bool isFolder = it->is_directory(typeError);
        bool skipped = name.starts_with(".") || (isFolder && IsBuildOutput(it->path()));
        for (const auto& pattern : walk.excludes)
            skipped = skipped || MatchesExclude(pattern, walked);
        if (skipped) {
            // Without this the walk would still enter the folder: in .git/x.pb the file's own name
            // has no leading dot and would pass.
            if (isFolder) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(typeError) && IsPureBasicSourceName(name, walk.includeForms))
            found.push_back(it->path().string());
    }
    // A failed increment ends the walk; the files found before it are kept and the failure is
    // reported beside them.
    if (error) list.errors.push_back(folder.string() + ": " + Reason(error));
    // Directory order is unspecified. Only this folder's finds are sorted, which leaves the
    // command-line order of earlier entries alone.
    std::sort(found.begin(), found.end());
    list.files.insert(list.files.end(), found.begin(), found.end());
}

} // namespace

bool IsPureBasicSourceName(std::string_view fileName, bool includeForms) {
    const std::string name = Lower(fileName);
    for (const std::string_view extension : {".pb", ".pbi", ".pbf"}) {
        if (extension == ".pbf" && !includeForms) continue;
        // The strict size test turns away a file called just ".pb". "Main.PBI" is lowered to
        // "main.pbi" and matches the second extension.
        if (name.size() > extension.size() && name.ends_with(extension)) return true;
    }
    return false;
}

bool IsBuildOutput(const fs::path& folder) {
    // An error while looking makes exists return false, so a folder that can't be examined counts
    // as an ordinary one.
    std::error_code error;
    return fs::exists(folder / "CMakeCache.txt", error) ||
           fs::exists(folder / "CACHEDIR.TAG", error);
}

// A path named twice is listed twice. Since status follows links, a link to a folder that is named
// here is searched.
SourceList CollectSources(const std::vector<std::string>& paths, const WalkOptions& walk) {
    SourceList list;
    for (const auto& path : paths) {
        if (path == kStandardInput) {
            list.files.push_back(path);
            continue;
        }
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        // A missing path may show up with an error code or only as a status of not found; the
        // fixed text serves the second case.
        if (error || !fs::exists(status)) {
            list.errors.push_back(
                path + ": " + (error ? Reason(error) : std::string("No such file or directory")));
        } else if (fs::is_directory(status)) {
            CollectFolder(path, walk, list);
        } else {
            list.files.push_back(path);
        }
    }
    return list;
}

ReadResult ReadWholeFile(const std::string& path) {
    ReadResult result;
    std::error_code error;
    // Tested first because fopen can succeed on a folder on POSIX systems, and only the read would
    // then fail.
    if (fs::is_directory(path, error)) {
        result.error = "Is a directory";
        return result;
    }
    // Cleared so that a value left by an earlier call can't be given as the reason.
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        result.error = errno ? std::strerror(errno) : "cannot be opened";
        return result;
    }
    char buffer[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) result.bytes.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may overwrite errno.
    const int readErrno = errno;
    std::fclose(file);
    if (failed) {
        result.error = readErrno ? std::strerror(readErrno) : "read error";
        // A partial read must not pass for the file's contents. An empty file, by contrast, ends
        // with ok set and no bytes.
        result.bytes.clear();
        return result;
    }
    result.ok = true;
    return result;
}

#ifndef _WIN32

std::string ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
    std::error_code error;
    const fs::path target = fs::canonical(path, error);
    if (error) return Reason(error);
    struct stat original {};
    if (stat(target.c_str(), &original) != 0) return std::strerror(errno);

    // The same folder means the same file system, which rename needs. The leading dot makes
    // CollectFolder pass over the temporary.
    std::string temporary =
        (target.parent_path() / ("." + target.filename().string() + ".kavrel-XXXXXX")).string();
    // mkstemp writes the chosen name over the X's in place, so temporary holds the real name from
    // here on.
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return std::string("cannot create a temporary file: ") + std::strerror(errno);

    // For failures while fd is open. The reason is built first, as close and unlink can change
    // errno; after the close below, each failure cleans up by itself so that fd isn't closed
    // twice.
    auto fail = [&](const char* what) {
        const std::string reason = std::string(what) + ": " + std::strerror(errno);
        close(fd);
        unlink(temporary.c_str());
        return reason;
    };
    // mkstemp creates the file for its owner alone. The mask drops the file type from the mode:
    // 0100644 becomes 0644.
    if (fchmod(fd, original.st_mode & 07777) != 0) return fail("cannot set permissions");
    // Keeping the owner works only for a privileged user; a file of one's own keeps it anyway.
    if (fchown(fd, original.st_uid, original.st_gid) != 0) errno = 0;
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A write may take fewer bytes than offered, so the next one starts where it stopped.
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("write error");
        }
        written += static_cast<std::size_t>(n);
    }
    // Must come before the rename, or a crash could leave the file's name on contents that never
    // reached the disk.
    if (fsync(fd) != 0) return fail("cannot flush to disk");
    if (close(fd) != 0) {
        const std::string reason = std::string("write error: ") + std::strerror(errno);
        unlink(temporary.c_str());
        return reason;
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        const std::string reason = std::string("cannot replace the file: ") + std::strerror(errno);
        unlink(temporary.c_str());
        return reason;
    }
    // The rename itself reaches the disk with the folder.
    const int folder = open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    // The new file is already in place, so a folder that can't be opened or flushed is no failure.
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return {};
}

#else

std::string ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
    std::error_code error;
    const fs::path target = fs::canonical(path, error);
    if (error) return Reason(error);
    const fs::perms permissions = fs::status(target, error).permissions();
    if (error) return Reason(error);

    fs::path temporary;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target.parent_path() /
                    ("." + target.filename().string() + ".kavrel-" + std::to_string(attempt));
        if (!fs::exists(temporary, error)) break;
    }
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return "cannot create a temporary file";
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Pushes buffered bytes out now, so that a write error shows in the stream's state before
        // it is tested.
        out.flush();
        if (!out) {
            // Windows doesn't remove a file that is still open here; the enclosing block closes
            // the stream before the rename for the same reason.
            out.close();
            fs::remove(temporary, error);
            return "write error";
        }
    }
    fs::permissions(temporary, permissions, error);
    fs::rename(temporary, target, error);
    if (error) {
        const std::string reason = "cannot replace the file: " + Reason(error);
        fs::remove(temporary, error);
        return reason;
    }
    return {};
}

#endif

} // namespace kavrel::formatter

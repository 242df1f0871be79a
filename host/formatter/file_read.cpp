/*
 * Reads whole inputs into memory under a size limit, from a stream, a descriptor or a path. The
 * readers share one contract: ok is set only after the end was reached, and on failure error holds
 * the reason and bytes is empty. ReadWholeFile checks what kind of file it has before reading, and
 * outside Windows it hands the open descriptor to ReadRest, which ReadWholeDescriptor uses too.
 */
#include "formatter/file_read.h"
#include "formatter/utf8_path.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <istream>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kavrel::formatter {

namespace {

// One read(2), again after a signal, and after waiting when the descriptor was left
// non-blocking by whoever passed it on. Returns the bytes read, 0 at the end, -1 with errno.
long long ReadSome(int fd, char* buffer, std::size_t size) {
    while (true) {
#ifdef _WIN32
        const int n = _read(fd, buffer, static_cast<unsigned>(size));
#else
        const ssize_t n = read(fd, buffer, size);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd, POLLIN, 0};
            // Waits without a time limit. The result is not needed: if a signal ends the wait
            // early, the next read finds nothing and the loop waits again.
            poll(&ready, 1, -1);
            continue;
        }
#endif
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

} // namespace

std::string TooLargeReason(std::uint64_t sizeLimit) {
    return "larger than " + std::to_string(sizeLimit) +
           " bytes (--max-size raises the limit), not formatted";
}

ReadResult ReadWholeStream(std::istream& in, std::uint64_t sizeLimit) {
    ReadResult result;
    char buffer[1 << 16];
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last read usually comes up short and sets the fail state, yet its bytes are valid,
        // so the count is used before the stream is tested again.
        const auto n = static_cast<std::size_t>(in.gcount());
        // Tested before appending, so bytes never grows past the limit; an input of exactly
        // sizeLimit bytes is accepted.
        if (result.bytes.size() + n > sizeLimit) {
            result.bytes.clear();
            result.bytes.shrink_to_fit();
            result.error = TooLargeReason(sizeLimit);
            return result;
        }
        result.bytes.append(buffer, n);
    }
    // Reaching the end also sets the fail state, so only bad tells a real read error.
    if (in.bad()) {
        result.error = "read error";
        result.bytes.clear();
        return result;
    }
    result.ok = true;
    return result;
}

namespace {

// Reads fd to its end into result.bytes (which may hold room already).
void ReadRest(int fd, std::uint64_t sizeLimit, ReadResult& result) {
    char buffer[1 << 16];
    while (true) {
        const auto n = ReadSome(fd, buffer, sizeof buffer);
        if (n < 0) {
            result.bytes.clear();
            result.bytes.shrink_to_fit();
            result.error = std::strerror(errno);
            return;
        }
        if (n == 0) break;
        if (result.bytes.size() + static_cast<std::size_t>(n) > sizeLimit) {
            result.bytes.clear();
            result.bytes.shrink_to_fit();
            result.error = TooLargeReason(sizeLimit);
            return;
        }
        result.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    result.ok = true;
}

} // namespace

// The descriptor stays open and remains the caller's to close; identity is not filled in.
ReadResult ReadWholeDescriptor(int fd, std::uint64_t sizeLimit) {
    ReadResult result;
    ReadRest(fd, sizeLimit, result);
    return result;
}

#ifndef _WIN32

std::string KindOfMode(unsigned mode) {
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a folder";
    return "not a regular file";
}

std::string KindOfFile(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return "not a regular file";
    return KindOfMode(info.st_mode);
}

ReadResult ReadWholeFile(const std::string& path, std::uint64_t sizeLimit, FileKinds kinds) {
    ReadResult result;
    const bool regularOnly = kinds == FileKinds::RegularOnly;
    // Without O_NONBLOCK, opening a named pipe waits for a writer.
    const int fd =
        open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (regularOnly ? O_NONBLOCK : 0));
    if (fd < 0) {
        result.error = std::strerror(errno);
        return result;
    }
    struct stat info {};
    // Asks about the open descriptor, not the path again, so that kind, size and identity belong
    // to the very file that is read even if the path is replaced meanwhile.
    if (fstat(fd, &info) != 0) {
        result.error = std::strerror(errno);
        close(fd);
        return result;
    }
    // Set before the checks below, so a file that is refused still has its identity in the result.
    result.identity = IdentityOfStat(info);
    // Opening a folder for reading succeeds here, so it has to be turned away by its mode.
    if (S_ISDIR(info.st_mode)) {
        close(fd);
        result.error = "Is a directory";
        return result;
    }
    if (regularOnly && !S_ISREG(info.st_mode)) {
        close(fd);
        result.error = "is " + KindOfMode(info.st_mode) + ", not a regular file; not read";
        return result;
    }
    if (S_ISREG(info.st_mode)) {
        // A regular file says its size up front; nothing is read of one that is too large.
        if (static_cast<std::uint64_t>(info.st_size) > sizeLimit) {
            close(fd);
            result.error = TooLargeReason(sizeLimit);
            return result;
        }
        // Saves growing the buffer step by step. The size is only a first estimate: ReadRest reads
        // to the real end and applies the limit again, in case the file grew.
        result.bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    ReadRest(fd, sizeLimit, result);
    close(fd);
    return result;
}

#else

std::string KindOfFile(const std::string&) {
    return "not a regular file";
}

ReadResult ReadWholeFile(const std::string& path, std::uint64_t sizeLimit, FileKinds kinds) {
    ReadResult result;
    std::error_code error;
    const auto status = std::filesystem::status(Utf8Path(path), error);
    if (std::filesystem::is_directory(status)) {
        result.error = "Is a directory";
        return result;
    }
    // If the status could not be had, the kind is unknown, and opening the file below gives the
    // reason instead.
    if (kinds == FileKinds::RegularOnly && !error && !std::filesystem::is_regular_file(status)) {
        result.error = "is not a regular file; not read";
        return result;
    }
    // Cleared so that an open that fails without setting errno is not explained by an older error.
    errno = 0;
    std::FILE* file = OpenUtf8(path, "rb");
    if (!file) {
        result.error = errno ? std::strerror(errno) : "cannot be opened";
        return result;
    }
    char buffer[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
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

#endif

} // namespace kavrel::formatter

#include "formatter/file_read.h"
#include "formatter/utf8_path.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <istream>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace kavrel::formatter {

std::string TooLargeReason(std::uint64_t sizeLimit) {
    return "larger than " + std::to_string(sizeLimit) +
           " bytes (--max-size raises the limit), not formatted";
}

ReadResult ReadWholeStream(std::istream& in, std::uint64_t sizeLimit) {
    ReadResult result;
    char buffer[1 << 16];
    while (in) {
        in.read(buffer, sizeof buffer);
        const auto n = static_cast<std::size_t>(in.gcount());
        if (result.bytes.size() + n > sizeLimit) {
            result.bytes.clear();
            result.bytes.shrink_to_fit();
            result.error = TooLargeReason(sizeLimit);
            return result;
        }
        result.bytes.append(buffer, n);
    }
    if (in.bad()) {
        result.error = "read error";
        result.bytes.clear();
        return result;
    }
    result.ok = true;
    return result;
}

ReadResult ReadWholeFile(const std::string& path, std::uint64_t sizeLimit) {
    ReadResult result;
    std::error_code error;
    if (std::filesystem::is_directory(Utf8Path(path), error)) {
        result.error = "Is a directory";
        return result;
    }
    errno = 0;
    std::FILE* file = OpenUtf8(path, "rb");
    if (!file) {
        result.error = errno ? std::strerror(errno) : "cannot be opened";
        return result;
    }
#ifndef _WIN32
    struct stat info {};
    if (fstat(fileno(file), &info) == 0) {
        result.identity = IdentityOfStat(info);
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

} // namespace kavrel::formatter

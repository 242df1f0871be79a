#include "formatter/temporary_files.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace kavrel::formatter {

namespace {

constexpr std::size_t kTemporarySuffixLength = 6; // mkstemp's XXXXXX

} // namespace

std::string TemporaryTemplate(const fs::path& target) {
    return (target.parent_path() /
            ("." + target.filename().string() + std::string(kTemporaryMark) + "XXXXXX"))
        .string();
}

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

#ifndef _WIN32

namespace {

constexpr long long kStaleTemporarySeconds = 3600;

} // namespace

std::string TemporaryFolderOf(const std::string& path) {
    std::error_code error;
    const fs::path target = fs::canonical(path, error);
    return error ? std::string() : target.parent_path().string();
}

std::vector<std::string> RemoveStaleTemporaries(const std::string& folder) {
    std::vector<std::string> removed;
    std::error_code error;
    const auto now = std::chrono::system_clock::now();
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!IsTemporaryName(name)) continue;
        struct stat info {};
        if (lstat(it->path().c_str(), &info) != 0) continue;
        const auto modified = std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec);
        const bool stale = now - modified > std::chrono::seconds(kStaleTemporarySeconds);
        if (!S_ISREG(info.st_mode) || info.st_uid != geteuid() || info.st_nlink != 1 || !stale)
            continue;
        if (unlink(it->path().c_str()) == 0) removed.push_back(it->path().string());
    }
    return removed;
}

#else

std::string TemporaryFolderOf(const std::string&) {
    return {};
}

std::vector<std::string> RemoveStaleTemporaries(const std::string&) {
    return {};
}

#endif

} // namespace kavrel::formatter

#include "formatter/source_walk.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <system_error>
#include <utility>

#include "formatter/file_identity.h"
#include "formatter/git_listing.h"
#include "formatter/path_glob.h"
#include "formatter/utf8_path.h"

namespace fs = std::filesystem;

namespace kavrel::formatter {

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The files met so far, by what they are on disk: formatting one file twice at once would make
// each run see the other's rewrite as a change under it.
class SeenFiles {
public:
    // False when path leads to a file already listed. A path that cannot be looked at is kept:
    // its read reports why. size: the file's, as this look found it (0 when not known).
    bool FirstTime(const std::string& path, std::uint64_t& size) {
        size = 0;
        if (path == kStandardInput) return std::exchange(standardInput_, true) == false;
        const FileIdentity identity = IdentityOfPath(path);
        if (!identity.known) return true;
        size = identity.size;
        return seen_.insert({identity.device, identity.inode}).second;
    }

private:
    bool standardInput_ = false;
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen_;
};

// The part of a walked path below the folder, as UTF-8 with "/" between the parts, as git lists
// it: the walk composes each path as the folder's own name followed by the names below it.
std::string BelowFolder(const fs::path& folder, const fs::path& walked) {
    const auto& whole = walked.native();
    const fs::path below =
        fs::path(whole.substr(std::min(folder.native().size(), whole.size()))).relative_path();
    const std::u8string utf8 = below.generic_u8string();
    return std::string(utf8.begin(), utf8.end());
}

void CollectFolder(const fs::path& folder, const WalkOptions& walk, SourceList& list) {
    GitListing git;
    if (walk.gitIgnore) {
        git = ListGitFiles(folder);
        if (git.state == GitListing::kFailed) {
            const std::u8string name = folder.u8string();
            list.errors.push_back(std::string(name.begin(), name.end()) + ": " + git.error);
            return;
        }
    }
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        error);
    if (error) {
        list.errors.push_back(folder.string() + ": " + error.message());
        return;
    }
    std::vector<std::string> found;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        const std::string name = it->path().filename().string();
        const std::string walked = it->path().generic_string();
        std::error_code typeError;
        const bool isFolder = it->is_directory(typeError);
        bool skipped = name.starts_with(".") || (isFolder && IsBuildOutput(it->path()));
        for (const auto& pattern : walk.excludes)
            skipped = skipped || MatchesExclude(pattern, walked);
        if (skipped) {
            if (isFolder) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(typeError) && IsPureBasicSourceName(name, walk.includeForms) &&
            git.Keeps(BelowFolder(folder, it->path())))
            found.push_back(it->path().string());
    }
    if (error) list.errors.push_back(folder.string() + ": " + error.message());
    std::sort(found.begin(), found.end());
    list.files.insert(list.files.end(), found.begin(), found.end());
    list.walked.resize(list.files.size(), true);
}

} // namespace

bool IsPureBasicSourceName(std::string_view fileName, bool includeForms) {
    const std::string name = Lower(fileName);
    for (const std::string_view extension : {".pb", ".pbi", ".pbf"}) {
        if (extension == ".pbf" && !includeForms) continue;
        if (name.size() > extension.size() && name.ends_with(extension)) return true;
    }
    return false;
}

bool IsBuildOutput(const fs::path& folder) {
    std::error_code error;
    return fs::exists(folder / "CMakeCache.txt", error) ||
           fs::exists(folder / "CACHEDIR.TAG", error);
}

SourceList CollectSources(const std::vector<std::string>& paths, const WalkOptions& walk) {
    SourceList named;
    for (const auto& path : paths) {
        if (path == kStandardInput) {
            named.files.push_back(path);
            named.walked.push_back(false);
            continue;
        }
        std::error_code error;
        const fs::file_status status = fs::status(Utf8Path(path), error);
        if (error || !fs::exists(status)) {
            named.errors.push_back(
                path + ": " + (error ? error.message() : std::string("No such file or directory")));
        } else if (fs::is_directory(status)) {
            CollectFolder(Utf8Path(path), walk, named);
        } else {
            named.files.push_back(path);
            named.walked.push_back(false);
        }
    }
    SourceList list;
    list.errors = std::move(named.errors);
    SeenFiles seen;
    for (std::size_t i = 0; i < named.files.size(); ++i) {
        std::uint64_t size = 0;
        if (!seen.FirstTime(named.files[i], size)) continue;
        list.files.push_back(std::move(named.files[i]));
        list.walked.push_back(named.walked[i]);
        list.sizes.push_back(size);
    }
    return list;
}

} // namespace kavrel::formatter

// What git leaves out of a folder walk: inside a git work tree, a walked folder holds for the
// formatter only what `git ls-files --cached --others --exclude-standard` lists there, so what
// .gitignore (and .git/info/exclude, core.excludesFile) ignores is not formatted.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace kavrel::formatter {

struct GitListing {
    enum State {
        kNoWorkTree, // not inside a git work tree, or the folder is ignored as a whole (it was
                     // named, so it is walked as it stands)
        kListed,     // files holds what git lists
        kFailed,     // inside a work tree, but git could not say: error says why
    } state = kNoWorkTree;
    // Paths relative to the folder, with "/" between the parts; a nested repository or a
    // submodule is listed as its folder, and everything below it counts as listed.
    std::set<std::string> files;
    std::string error;

    // Whether the walk keeps relative (a path below the folder, "/"-separated).
    bool Keeps(const std::string& relative) const;
};

// Runs git twice for folder: whether it is ignored as a whole, and what it lists there.
GitListing ListGitFiles(const std::filesystem::path& folder);

// The folder of the nearest ".git" from folder upwards, or "" when there is none.
std::filesystem::path EnclosingWorkTree(const std::filesystem::path& folder);

} // namespace kavrel::formatter

/*
 * Asks git which files under a folder it lists, so that a folder walk can leave out the rest.
 * ListGitFiles first looks for a ".git" upwards without starting git, then runs git up to twice
 * through RunGit and turns the second run's output into a set of relative paths. RunGit has a
 * POSIX form with two pipes and a Windows form with one; both report through GitRun. Keeps tests a
 * path against that set, and filters nothing unless the state is kListed, so a failed listing
 * shows only in state and error.
 */
#include "formatter/git_listing.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace kavrel::formatter {

namespace {

// With started false, whyNot holds the reason and exitCode stays -1. With started true git may
// still have failed, which exitCode tells.
struct GitRun {
    bool started = false;
    int exitCode = -1; // when started
    std::string out, err;
    std::string whyNot; // when not started
};

#ifndef _WIN32

// git with its output and its messages apart, its input empty.
GitRun RunGit(const fs::path& folder, const std::vector<std::string>& args) {
    GitRun run;
    int out[2], err[2];
    if (pipe(out) != 0) {
        run.whyNot = std::strerror(errno);
        return run;
    }
    if (pipe(err) != 0) {
        // errno is read before the closes, which could change it.
        run.whyNot = std::strerror(errno);
        close(out[0]), close(out[1]);
        return run;
    }
    // The child gets the write ends as descriptors 1 and 2 through the file actions below; the
    // read ends are the parent's alone and close when git is executed.
    for (int fd : {out[0], err[0]}) fcntl(fd, F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addclose(&actions, err[1]);
    std::vector<std::string> words = {"git", "-C", folder.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers are taken only once words has its final size, because growing the vector would move
    // the strings. The same holds for settings and envp.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // git's messages in English, to tell "not a repository" from the rest.
    std::vector<std::string> settings = {"LC_ALL=C"};
    // An inherited LC_ALL is left out, so that the environment holds just the one set above.
    for (char** at = environ; *at; ++at)
        if (!std::string_view(*at).starts_with("LC_ALL=")) settings.emplace_back(*at);
    std::vector<char*> envp;
    for (auto& setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns the error number instead of setting errno, hence strerror(spawned)
    // below.
    const int spawned = posix_spawnp(&pid, "git", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copies of the write ends must be closed before reading: while one is open, read
    // never reports the end of the output.
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
        run.whyNot = spawned == ENOENT ? "git is not on the PATH" : std::strerror(spawned);
        close(out[0]), close(err[0]);
        return run;
    }
    run.started = true;
    std::vector<pollfd> open = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    char buffer[1 << 16];
    // Both pipes are drained together. Reading one to its end first could block for ever once git
    // has filled the other and waits for room.
    while (!open.empty()) {
        if (poll(open.data(), open.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Goes backwards, so that erasing entry i does not shift one still to be visited. A
        // hang-up sets revents too; read then returns 0 and the pipe is closed.
        for (std::size_t i = open.size(); i-- > 0;) {
            if (!open[i].revents) continue;
            const ssize_t n = read(open[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (open[i].fd == out[0] ? run.out : run.err)
                    .append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(open[i].fd);
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    for (const auto& p : open) close(p.fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A git ended by a signal is reported as a shell would: signal 9 gives 137.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

#else

// The console's own way to start a program by name from the PATH; git's messages are not
// kept apart there, so a failure says only its exit code.
GitRun RunGit(const fs::path& folder, const std::vector<std::string>& args) {
    GitRun run;
    std::wstring command = L"git -C \"" + folder.wstring() + L"\"";
    for (const auto& arg : args) command += L" " + fs::path(arg).wstring();
    command += L" 2>NUL";
    // Binary mode keeps the NUL-separated list free of text translation.
    FILE* pipe = _wpopen(command.c_str(), L"rb");
    if (!pipe) {
        run.whyNot = std::strerror(errno);
        return run;
    }
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.out.append(buffer, n);
    const int status = _pclose(pipe);
    // cmd.exe's answer to a command it cannot find.
    if (status == 9009 || (status == 1 && run.out.empty())) {
        run.whyNot = "git is not on the PATH";
        return run;
    }
    run.started = true;
    run.exitCode = status;
    return run;
}

#endif

std::string FirstLine(std::string_view text) {
    const std::size_t end = text.find('\n');
    return std::string(text.substr(0, end));
}

} // namespace

// Climbs from the path to its parents: with "lib/nested" listed, "lib/nested/src/a.pb" and
// "lib/nested/src" miss, then "lib/nested" matches. relative must not be absolute, since the
// parent of "/" is "/" itself and the loop ends only on an empty path.
bool GitListing::Keeps(const std::string& relative) const {
    if (state != kListed) return true;
    // The file itself, or a folder above it that git lists whole (a nested repository).
    for (fs::path at(relative); !at.empty(); at = at.parent_path())
        if (files.count(at.generic_string())) return true;
    return false;
}

// The root is tested too before the climb ends. A ".git" that is a file counts as well, as linked
// work trees and submodules have one; one that cannot be examined counts as absent.
fs::path EnclosingWorkTree(const fs::path& folder) {
    std::error_code error;
    fs::path at = fs::absolute(folder, error).lexically_normal();
    if (error) return {};
    while (true) {
        if (fs::exists(at / ".git", error)) return at;
        if (!at.has_relative_path()) return {};
        at = at.parent_path();
    }
}

GitListing ListGitFiles(const fs::path& folder) {
    GitListing listing;
    try {
        if (EnclosingWorkTree(folder).empty()) return listing;
        auto failed = [&](const std::string& why) {
            listing.state = GitListing::kFailed;
            listing.error = "inside a git work tree, but git could not list its files (" + why +
                            "), so what .gitignore leaves out is not known; --no-ignore walks "
                            "the folder without it";
            return listing;
        };
        // A folder git ignores as a whole was named itself: it is walked as it stands.
        const GitRun ignored = RunGit(folder, {"check-ignore", "-q", "--no-index", "."});
        // Any other outcome, a failed start included, goes on to ls-files, whose result decides
        // the state.
        if (ignored.started && ignored.exitCode == 0) return listing;
        const GitRun list =
            RunGit(folder, {"ls-files", "--cached", "--others", "--exclude-standard", "-z"});
        if (!list.started) return failed(list.whyNot);
        if (list.exitCode != 0) {
            // A folder named .git that holds no repository, or the inside of one.
            if (list.err.find("not a git repository") != std::string::npos ||
                list.err.find("must be run in a work tree") != std::string::npos)
                return listing;
            const std::string said = FirstLine(list.err);
            return failed(said.empty() ? "git ended with " + std::to_string(list.exitCode) : said);
        }
        listing.state = GitListing::kListed;
        // rest and entry are views into list.out; only emplace copies. "a.pb\0lib/nested/\0"
        // yields "a.pb" and "lib/nested", the form Keeps looks up.
        std::string_view rest = list.out;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\0');
            std::string_view entry = rest.substr(0, end);
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            while (entry.ends_with('/')) entry.remove_suffix(1); // a nested repository
            if (!entry.empty()) listing.files.emplace(entry);
        }
    } catch (const std::exception& e) {
        // Entries added before the exception may remain in files, but Keeps does not look at them
        // in this state.
        listing.state = GitListing::kFailed;
        listing.error = std::string("git's list of files could not be read: ") + e.what();
    }
    return listing;
}

} // namespace kavrel::formatter

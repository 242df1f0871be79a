/*
 * Starts programs for the tests and hands them files in temporary folders. The helpers that run
 * the formatter, the shell or the install all go through RunProgram, which forks, feeds the input
 * and collects both outputs in one poll loop, then waits for the exit code. The installed copy is
 * made at the first call that asks for it and shared by later ones. Failures to read, write or
 * install are thrown, so a test stops instead of comparing empty data.
 */
#include "tool_runner.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kavrel::formatter::testing {

ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& input) {
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The child's spare copy of in[1] must go, or its standard input would never reach its
        // end.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // While the parent held out[1] or err[1] open, read would never return 0 and the loop below
    // would not end.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // Writing to a child that has already exited then fails with EPIPE instead of killing the test
    // process.
    signal(SIGPIPE, SIG_IGN);

    ToolRun run;
    std::size_t fed = 0;
    int inFd = in[1];
    // The pipe is made non-blocking because poll promises room for some bytes, not for the whole
    // rest.
    if (input.empty())
        close(inFd), inFd = -1;
    else
        fcntl(inFd, F_SETFL, O_NONBLOCK);
    int outFd = out[0], errFd = err[0];
    char buffer[1 << 16];
    // Both outputs are drained while input is still being fed; done one after the other, a full
    // pipe could leave parent and child waiting for each other.
    while (outFd >= 0 || errFd >= 0) {
        std::vector<pollfd> fds;
        if (inFd >= 0) fds.push_back({inFd, POLLOUT, 0});
        if (outFd >= 0) fds.push_back({outFd, POLLIN, 0});
        if (errFd >= 0) fds.push_back({errFd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (const auto& p : fds) {
            if (!p.revents) continue;
            if (p.fd == inFd) {
                const ssize_t n = write(inFd, input.data() + fed, input.size() - fed);
                if (n > 0) fed += static_cast<std::size_t>(n);
                // A child that stops reading is no error here: the rest of the input is dropped.
                if (n < 0 && errno != EAGAIN) fed = input.size();
                if (fed == input.size()) close(inFd), inFd = -1;
                continue;
            }
            const ssize_t n = read(p.fd, buffer, sizeof buffer);
            std::string& sink = p.fd == outFd ? run.out : run.err;
            if (n > 0) {
                sink.append(buffer, static_cast<std::size_t>(n));
            } else {
                close(p.fd);
                (p.fd == outFd ? outFd : errFd) = -1;
            }
        }
    }
    if (inFd >= 0) close(inFd);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gets 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

ToolRun RunFormatter(const std::vector<std::string>& args, const std::string& input) {
    return RunProgram(KAVREL_FORMAT_BINARY, args, input);
}

const std::filesystem::path& InstalledPrefix() {
    static const TempFolder prefix;
    // If the install throws, the static stays uninitialized and the next call tries again.
    static const bool installed = [] {
        const ToolRun install =
            RunProgram(KAVREL_CMAKE_COMMAND,
                       {"--install", KAVREL_BUILD_DIR, "--prefix", prefix.Path().string()});
        if (install.exitCode != 0)
            throw std::runtime_error("cmake --install failed: " + install.out + install.err);
        return true;
    }();
    (void)installed;
    return prefix.Path();
}

ToolRun InstalledShell(const std::filesystem::path& folder, const std::string& command,
                       const std::string& input) {
    const std::string bin = (InstalledPrefix() / "bin").string();
    return RunProgram(
        "/bin/sh",
        {"-c", "cd '" + folder.string() + "' && PATH='" + bin + "':\"$PATH\" && " + command},
        input);
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

TempFolder::TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kavrel-format-XXXXXX").string();
    // mkdtemp replaces the X's inside pattern, so it is the real path only after the call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // The error_code overload keeps the destructor from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::Write(const std::string& name, const std::string& bytes) const {
    const auto path = path_ / name;
    WriteBytes(path, bytes);
    return path;
}

std::vector<std::string> TempFolder::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_))
        names.push_back(entry.path().lexically_relative(path_).string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace kavrel::formatter::testing

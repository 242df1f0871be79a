// Running kavrel-format (or kavrel-replay) as a user does, and the files the tests hand it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// KAVREL_TEST_ASAN in a build with AddressSanitizer, whose shadow memory does not fit under the
// memory limits some tests set.
#if defined(__SANITIZE_ADDRESS__)
#define KAVREL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVREL_TEST_ASAN 1
#endif
#endif

namespace kavrel::formatter::testing {

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs program with args, feeding input on its standard input.
ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& input = {});
ToolRun RunFormatter(const std::vector<std::string>& args, const std::string& input = {});

// The prefix that `cmake --install` of the build tree filled for this test process (once, at the
// first call): bin/kavrel-format and share/man/man1/kavrel-format.1, as a user has them.
const std::filesystem::path& InstalledPrefix();
// Runs command with /bin/sh in folder, the installed kavrel-format first on the PATH, as a user
// types it.
ToolRun InstalledShell(const std::filesystem::path& folder, const std::string& command,
                       const std::string& input = {});

std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

// A fresh folder, removed with everything in it at the end of the test.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path Write(const std::string& name, const std::string& bytes) const;
    // Names of everything in the folder, sorted (to see leftover temporaries).
    std::vector<std::string> Entries() const;

private:
    std::filesystem::path path_;
};

} // namespace kavrel::formatter::testing

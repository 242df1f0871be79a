// The settings that .editorconfig files give each file, read with the EditorConfig core library
// where the build has it (not in the Windows build, which cannot link the Linux library).
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "formatter/source_text.h"

namespace kavrel::formatter {

struct EditorConfigSettings {
    std::optional<int> tabWidth;  // indent_size, or tab_width where indent_size is "tab"
    std::optional<bool> useTabs;  // indent_style
    std::optional<EolChoice> eol; // end_of_line lf or crlf; cr is left to each line's own
    std::optional<bool> trimTrailingWhitespace; // trim_trailing_whitespace
    std::optional<bool> insertFinalNewline;     // insert_final_newline
    // A file of the chain that could not be read or parsed, or is no regular file: the files it
    // applies to are not formatted, since their settings are unknown.
    std::string error;
};

bool EditorConfigBuiltIn();

// The look-ups of one run. The library parses the whole chain of files again on every call, so
// the results are kept per folder and per what the chain's section names can tell apart of a
// file name (with sections such as [*], [*.pb] or [*.{pb,pbi}], every *.pb file of a folder gets
// one answer). Each .editorconfig is checked to be a regular file before the library opens it,
// without waiting on a named pipe. Invalid values are ignored, as EditorConfig says, with one
// warning per file, property and value in the run.
class EditorConfigLookup {
public:
    // warn gets each warning once, as "PATH: message".
    explicit EditorConfigLookup(std::function<void(const std::string&)> warn);
    ~EditorConfigLookup();
    EditorConfigLookup(const EditorConfigLookup&) = delete;
    EditorConfigLookup& operator=(const EditorConfigLookup&) = delete;

    // The settings for path (which need not exist), from its folder upwards to the first file
    // that says root = true. Without support, nothing is set.
    EditorConfigSettings For(const std::string& path);

    // How many times the library was asked (each time it parses the chain again).
    std::size_t LibraryCalls() const { return libraryCalls_; }

private:
    struct ConfigFile;
    struct Chain;
    const ConfigFile& File(const std::string& path);
    const Chain& ChainOf(const std::string& folder);
    EditorConfigSettings Parse(const std::string& fullPath, const Chain& chain);
    void Warn(const Chain& chain, const std::string& property, const std::string& value,
              const std::string& why);

    std::function<void(const std::string&)> warn_;
    std::map<std::string, std::unique_ptr<ConfigFile>> files_;
    std::map<std::string, std::unique_ptr<Chain>> chains_;
    std::map<std::string, EditorConfigSettings> results_;
    std::set<std::string> warned_;
    std::size_t libraryCalls_ = 0;
    std::filesystem::path cwd_; // asked once, when a relative path first needs it
};

} // namespace kavrel::formatter

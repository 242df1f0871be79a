// The settings that .editorconfig files give one file, read with the EditorConfig core library
// where the build has it (not in the Windows build, which cannot link the Linux library).
#pragma once

#include <optional>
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
    std::string error; // a file that could not be read, or an indentation out of range
    // Values that are not what their property takes, each said once and then ignored:
    // "trim_trailing_whitespace = maybe is not true or false, ignored".
    std::vector<std::string> warnings;
};

bool EditorConfigBuiltIn();

// Reads the .editorconfig files that apply to path (which need not exist), from its folder
// upwards to the first one that says root = true. Without support, nothing is set.
EditorConfigSettings ReadEditorConfig(const std::string& path);

} // namespace kavrel::formatter

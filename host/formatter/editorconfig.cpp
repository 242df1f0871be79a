#include "formatter/editorconfig.h"

#ifdef KAVREL_HAVE_EDITORCONFIG

#include <editorconfig/editorconfig.h>

#include <charconv>
#include <filesystem>
#include <memory>
#include <string_view>

namespace kavrel::formatter {

namespace {

// The widths the command line accepts too.
std::optional<int> Width(std::string_view value) {
    int width = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), width);
    if (error != std::errc() || end != value.data() + value.size() || width < 1 || width > 256)
        return std::nullopt;
    return width;
}

} // namespace

bool EditorConfigBuiltIn() {
    return true;
}

EditorConfigSettings ReadEditorConfig(const std::string& path) {
    EditorConfigSettings settings;
    std::error_code error;
    const std::string full = std::filesystem::absolute(path, error).lexically_normal().string();
    if (error) {
        settings.error = ".editorconfig lookup: " + error.message();
        return settings;
    }
    std::unique_ptr<void, int (*)(editorconfig_handle)> handle(editorconfig_handle_init(),
                                                               editorconfig_handle_destroy);
    if (!handle) {
        settings.error = ".editorconfig lookup: out of memory";
        return settings;
    }
    const int status = editorconfig_parse(full.c_str(), handle.get());
    if (status != 0) {
        const char* file = editorconfig_handle_get_err_file(handle.get());
        settings.error = std::string(file ? file : ".editorconfig") +
                         (status > 0 ? ": syntax error on line " + std::to_string(status)
                                     : std::string(": ") + editorconfig_get_error_msg(status));
        return settings;
    }
    std::string_view indentSize, tabWidth;
    const int count = editorconfig_handle_get_name_value_count(handle.get());
    for (int i = 0; i < count; ++i) {
        const char* name = nullptr;
        const char* value = nullptr;
        editorconfig_handle_get_name_value(handle.get(), i, &name, &value);
        if (!name || !value) continue;
        // The library lower-cases names and the values of the properties it knows.
        const std::string_view key = name, text = value;
        if (key == "indent_size") {
            indentSize = text;
        } else if (key == "tab_width") {
            tabWidth = text;
        } else if (key == "indent_style") {
            if (text == "tab") settings.useTabs = true;
            if (text == "space") settings.useTabs = false;
        } else if (key == "trim_trailing_whitespace" || key == "insert_final_newline") {
            std::optional<bool>& setting = key == "trim_trailing_whitespace"
                                               ? settings.trimTrailingWhitespace
                                               : settings.insertFinalNewline;
            if (text == "true" || text == "false") {
                setting = text == "true";
            } else if (text != "unset") {
                setting.reset();
                settings.warnings.push_back(".editorconfig: " + std::string(key) + " = " +
                                            std::string(text) + " is not true or false, ignored");
            }
        } else if (key == "end_of_line") {
            if (text == "lf") settings.eol = EolChoice::Lf;
            if (text == "crlf") settings.eol = EolChoice::CrLf;
        }
    }
    const std::string_view width =
        indentSize == "tab" || indentSize.empty() ? tabWidth : indentSize;
    if (!width.empty() && width != "unset" && width != "tab") {
        settings.tabWidth = Width(width);
        if (!settings.tabWidth)
            settings.error = ".editorconfig: indentation width \"" + std::string(width) +
                             "\" is not a number from 1 to 256";
    }
    return settings;
}

} // namespace kavrel::formatter

#else

namespace kavrel::formatter {

bool EditorConfigBuiltIn() {
    return false;
}

EditorConfigSettings ReadEditorConfig(const std::string&) {
    return {};
}

} // namespace kavrel::formatter

#endif

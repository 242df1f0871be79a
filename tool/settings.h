// The tool's settings file: a few "Key = Value" lines the user edits by hand, read again whenever
// it changes. Parsing never fails as a whole: a line it cannot use is reported and its setting
// keeps the default, so the IDE always gets a usable record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavrel::tool {

// The file's name, in the folder of the IDE's own preferences file.
constexpr char SettingsFileName[] = "kavrel.ini";

// The library reads no separator longer than this; a larger setting would be cut to it silently.
constexpr std::int64_t MaxSeparatorWidth = 1000;

// Whether kavrel marks the occurrences of the selection. The IDE has a highlight of its own for a
// selected whole word; two on top of each other help nobody, so by default kavrel's is off while
// the IDE's is on.
enum class HighlightMode { Auto, On, Off };

struct Settings {
    std::int64_t separatorWidth = 60;
    std::int64_t highlightColour = 0x00C8FF; // RGB(255, 200, 0) in the editor's $BBGGRR order
    HighlightMode highlight = HighlightMode::Auto;
    bool operator==(const Settings&) const = default;
};

// "auto", "on" or "off" as the file spells them.
const char* HighlightModeName(HighlightMode mode);

struct SettingsProblem {
    int line; // 1-based line of the file
    std::string message;
};

struct ParsedSettings {
    Settings settings;
    std::vector<SettingsProblem> problems;
};

// fileBytes: the file as read. UTF-8 (with or without a byte-order mark) or UTF-16 (Notepad's
// "Unicode"); lines end in CR LF, LF or CR. A file that is no text is one problem, on line 1.
ParsedSettings ParseSettings(std::string_view fileBytes);

// The colour syntax PureBasic programmers write: "$BBGGRR" (1 to 6 hex digits) or
// "RGB(r, g, b)" with each part 0 to 255, decimal or $hex. Case and blanks do not matter.
std::optional<std::int64_t> ParseColour(std::string_view text);
// "RGB(r, g, b)" for a colour in $BBGGRR order.
std::string FormatColour(std::int64_t colour);

// The whole file as the tool writes it on first start: comments on each setting, then the values;
// UTF-8 with a byte-order mark, CR LF line ends.
std::string SettingsFileText(const Settings& settings);

// Problems listed one by one in the message; the rest are counted.
constexpr std::size_t MaxProblemsShown = 10;

// All problems as one message for the log and the message box, naming the file.
std::string DescribeProblems(const std::string& path, const std::vector<SettingsProblem>& problems);

} // namespace kavrel::tool

#include "settings.h"

#include <cctype>
#include <charconv>

namespace kavrel::tool {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A whole number in PureBasic notation: decimal, or $ and hex digits. No sign, no blanks inside.
std::optional<std::int64_t> ParseNumber(std::string_view text) {
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 12 || text.front() == '-') return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

std::string Quoted(std::string_view text) {
    constexpr std::size_t shown = 40;
    std::string quoted = "\"" + std::string(text.substr(0, shown));
    if (text.size() > shown) quoted += "...";
    return quoted + "\"";
}

} // namespace

const char* HighlightModeName(HighlightMode mode) {
    switch (mode) {
        case HighlightMode::On: return "on";
        case HighlightMode::Off: return "off";
        case HighlightMode::Auto: break;
    }
    return "auto";
}

std::optional<std::int64_t> ParseColour(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '$') {
        if (text.size() > 7) return std::nullopt; // more than $BBGGRR
        return ParseNumber(text);
    }
    if (text.size() < 3 || !EqualsIgnoringCase(text.substr(0, 3), "rgb")) return std::nullopt;
    text = Trim(text.substr(3));
    if (text.size() < 2 || text.front() != '(' || text.back() != ')') return std::nullopt;
    text = text.substr(1, text.size() - 2);
    std::int64_t colour = 0;
    for (int part = 0; part < 3; ++part) {
        std::size_t comma = text.find(',');
        if ((part < 2) == (comma == std::string_view::npos)) return std::nullopt;
        std::optional<std::int64_t> value = ParseNumber(Trim(text.substr(0, comma)));
        if (!value || *value > 255) return std::nullopt;
        colour |= *value << (8 * part);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return colour;
}

std::string FormatColour(std::int64_t colour) {
    return "RGB(" + std::to_string(colour & 0xFF) + ", " + std::to_string((colour >> 8) & 0xFF) +
           ", " + std::to_string((colour >> 16) & 0xFF) + ")";
}

ParsedSettings ParseSettings(std::string_view fileText) {
    ParsedSettings parsed;
    if (fileText.substr(0, 3) == "\xEF\xBB\xBF") fileText.remove_prefix(3);
    int lineNumber = 0;
    while (!fileText.empty()) {
        std::size_t end = fileText.find('\n');
        std::string_view line = fileText.substr(0, end);
        fileText = end == std::string_view::npos ? std::string_view() : fileText.substr(end + 1);
        ++lineNumber;
        auto problem = [&](std::string message) {
            parsed.problems.push_back({lineNumber, std::move(message)});
        };

        line = Trim(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // The file has one group; its header is optional and any other is a typo.
            if (!EqualsIgnoringCase(line, "[kavrel]"))
                problem("unknown group " + Quoted(line) + " (the only group is [kavrel])");
            continue;
        }
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            problem("expected \"Name = value\", found " + Quoted(line));
            continue;
        }
        std::string_view key = Trim(line.substr(0, equals));
        std::string_view value = line.substr(equals + 1);
        // A comment may follow the value; no value contains ';'.
        value = Trim(value.substr(0, value.find(';')));

        if (EqualsIgnoringCase(key, "SeparatorWidth")) {
            std::optional<std::int64_t> width = ParseNumber(value);
            if (width && *width <= MaxSeparatorWidth)
                parsed.settings.separatorWidth = *width;
            else
                problem("SeparatorWidth must be a whole number from 0 to " +
                        std::to_string(MaxSeparatorWidth) + ", not " + Quoted(value));
        } else if (EqualsIgnoringCase(key, "HighlightColour") ||
                   EqualsIgnoringCase(key, "HighlightColor")) {
            if (std::optional<std::int64_t> colour = ParseColour(value))
                parsed.settings.highlightColour = *colour;
            else
                problem("HighlightColour must be $BBGGRR or RGB(r, g, b) with r, g and b from 0 to "
                        "255, "
                        "not " +
                        Quoted(value));
        } else if (EqualsIgnoringCase(key, "Highlight")) {
            std::optional<HighlightMode> mode;
            for (HighlightMode m : {HighlightMode::Auto, HighlightMode::On, HighlightMode::Off})
                if (EqualsIgnoringCase(value, HighlightModeName(m))) mode = m;
            if (mode)
                parsed.settings.highlight = *mode;
            else
                problem("Highlight must be auto, on or off, not " + Quoted(value));
        } else {
            problem("unknown setting " + Quoted(key) +
                    " (the settings are SeparatorWidth, HighlightColour and Highlight)");
        }
    }
    return parsed;
}

std::string SettingsFileText(const Settings& settings) {
    std::string text =
        "; kavrel settings. kavrel-tool reads this file while the IDE runs: save it and every\n"
        "; open source gets the change at once. A line it cannot read is reported, and that\n"
        "; setting keeps its default.\n"
        ";\n"
        "; SeparatorWidth: the least length of the dash run when Enter after a separator comment\n"
        ";   such as ;---- builds a comment box (0 to " +
        std::to_string(MaxSeparatorWidth) +
        "; 0 keeps the run as typed).\n"
        "; HighlightColour: the colour that marks every occurrence of the selected word, as\n"
        ";   $BBGGRR (PureBasic's hexadecimal colour) or RGB(r, g, b) with r, g and b from 0 to "
        "255.\n"
        "; Highlight: whether kavrel marks those occurrences: on, off, or auto (off while the\n"
        ";   IDE's own highlight of repeated selections is on in its preferences, on otherwise).\n"
        "\n"
        "[kavrel]\n";
    text += "SeparatorWidth = " + std::to_string(settings.separatorWidth) + "\n";
    text += "HighlightColour = " + FormatColour(settings.highlightColour) + "\n";
    text += std::string("Highlight = ") + HighlightModeName(settings.highlight) + "\n";
    return text;
}

std::string DescribeProblems(const std::string& path,
                             const std::vector<SettingsProblem>& problems) {
    std::string message = "The settings file " + path + " has " +
                          (problems.size() == 1 ? std::string("a line") : "lines") +
                          " kavrel cannot use; the default is used instead:";
    for (const SettingsProblem& p : problems)
        message += "\nline " + std::to_string(p.line) + ": " + p.message;
    return message;
}

} // namespace kavrel::tool

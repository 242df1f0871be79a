#include "settings.h"

#include <algorithm>
#include <charconv>

#include "ini_text.h"

namespace kavrel::tool {

namespace {

// A whole number in PureBasic notation: decimal, or $ and hex digits. No sign, no blanks inside.
std::optional<std::int64_t> ParseNumber(std::string_view text) {
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    }
    // Twelve digits fit in 64 bits even in hex (48 bits). The minus is refused here because
    // from_chars accepts one, and "-0" would pass the later test for negative values.
    if (text.empty() || text.size() > 12 || text.front() == '-') return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be consumed, so "60px" is an error and not 60.
    if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// Limits what a message repeats from the file: a line of 50 characters shows its first 40 and then
// "...".
std::string Quoted(std::string_view text) {
    constexpr std::size_t shown = 40;
    std::string quoted = "\"" + std::string(text.substr(0, shown));
    if (text.size() > shown) quoted += "...";
    return quoted + "\"";
}

void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 in the given byte order to UTF-8; false on an odd length or an unpaired surrogate.
bool Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string& text) {
    if (bytes.size() % 2 != 0) return false;
    auto unit = [&](std::size_t i) -> std::uint32_t {
        auto first = static_cast<unsigned char>(bytes[2 * i]);
        auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        return bigEndian ? (first << 8 | second) : (second << 8 | first);
    };
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 &&
            unit(i + 1) < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(++i) - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            return false;
        AppendUtf8(text, c);
    }
    return true;
}

// The file's text as UTF-8. Notepad saves "Unicode" as UTF-16 with a byte-order mark, some tools
// without one; either is converted. Empty `why` when the text could be had.
std::string TextOf(std::string_view bytes, std::string& why) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
    std::optional<bool> bigEndian;
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
        bigEndian = bytes[0] == '\xFE';
        bytes.remove_prefix(2);
    } else if (bytes.find('\0') != std::string_view::npos) {
        // Without a mark: the text is ASCII, so UTF-16 has a NUL in every other byte.
        std::size_t evenNuls = 0, oddNuls = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\0') ++(i % 2 == 0 ? evenNuls : oddNuls);
        const std::size_t half = bytes.size() / 2;
        if (oddNuls * 4 >= half * 3 && evenNuls * 4 < half)
            bigEndian = false;
        else if (evenNuls * 4 >= half * 3 && oddNuls * 4 < half)
            bigEndian = true;
        else {
            why = "the file holds NUL bytes, so it is not a text file; save it as text (UTF-8)";
            return std::string();
        }
    }
    if (!bigEndian) return std::string(bytes);
    std::string text;
    if (!Utf16ToUtf8(bytes, *bigEndian, text)) {
        why = "the file is not valid UTF-16 text; save it as UTF-8";
        return std::string();
    }
    return text;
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
    text = TrimBlanks(text);
    if (!text.empty() && text.front() == '$') {
        if (text.size() > 7) return std::nullopt; // more than $BBGGRR
        return ParseNumber(text);
    }
    if (text.size() < 3 || !EqualsIgnoringCase(text.substr(0, 3), "rgb")) return std::nullopt;
    text = TrimBlanks(text.substr(3));
    if (text.size() < 2 || text.front() != '(' || text.back() != ')') return std::nullopt;
    text = text.substr(1, text.size() - 2);
    std::int64_t colour = 0;
    for (int part = 0; part < 3; ++part) {
        std::size_t comma = text.find(',');
        if ((part < 2) == (comma == std::string_view::npos)) return std::nullopt;
        std::optional<std::int64_t> value = ParseNumber(TrimBlanks(text.substr(0, comma)));
        if (!value || *value > 255) return std::nullopt;
        colour |= *value << (8 * part);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return colour;
}

// The inverse of ParseColour: $00C8FF gives 255 from the low byte, 200 from the next and 0 from
// the third. Higher bits are ignored.
std::string FormatColour(std::int64_t colour) {
    return "RGB(" + std::to_string(colour & 0xFF) + ", " + std::to_string((colour >> 8) & 0xFF) +
           ", " + std::to_string((colour >> 16) & 0xFF) + ")";
}

ParsedSettings ParseSettings(std::string_view fileBytes) {
    ParsedSettings parsed;
    std::string why;
    const std::string decoded = TextOf(fileBytes, why);
    if (!why.empty()) {
        parsed.problems.push_back({1, why});
        return parsed;
    }
    std::string_view fileText = decoded;
    int lineNumber = 0;
    while (!fileText.empty()) {
        // Lines end in CR LF, LF or a lone CR (old Mac editors).
        std::size_t end = fileText.find_first_of("\r\n");
        std::string_view line = fileText.substr(0, end);
        std::size_t next = end == std::string_view::npos       ? fileText.size()
                           : fileText.substr(end, 2) == "\r\n" ? end + 2
                                                               : end + 1;
        fileText.remove_prefix(next);
        ++lineNumber;
        auto problem = [&](std::string message) {
            parsed.problems.push_back({lineNumber, std::move(message)});
        };

        line = TrimBlanks(line);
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
        std::string_view key = TrimBlanks(line.substr(0, equals));
        std::string_view value = line.substr(equals + 1);
        // A comment may follow the value; no value contains ';'.
        value = TrimBlanks(value.substr(0, value.find(';')));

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
    // UTF-8 with its mark and CR LF: older Notepads show a non-ASCII path in it only so.
    std::string file = "\xEF\xBB\xBF";
    for (char c : text) file += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return file;
}

std::string DescribeProblems(const std::string& path,
                             const std::vector<SettingsProblem>& problems) {
    std::string message = "The settings file " + path + " has " +
                          (problems.size() == 1 ? std::string("a line") : "lines") +
                          " kavrel cannot use; the default is used instead:";
    // A box the user can read to its end: a file of thousands of bad lines is no settings file.
    const std::size_t shown = std::min(problems.size(), MaxProblemsShown);
    for (std::size_t i = 0; i < shown; ++i)
        message += "\nline " + std::to_string(problems[i].line) + ": " + problems[i].message;
    if (problems.size() > shown)
        message += "\nand " + std::to_string(problems.size() - shown) + " more";
    return message;
}

} // namespace kavrel::tool

#include "ide_preferences.h"

#include <string>

#include "ini_text.h"

namespace kavrel::tool {

namespace {

constexpr std::string_view HighlightOffKey = "SelectionRepeatColor_Disabled";
constexpr std::string_view EditorGroup = "Editor";

// A number as the IDE reads one back: leading digits count, anything else reads as 0.
long long LeadingNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || value > 1000000) break;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// A file saved as UTF-16 (little-endian, with its mark): the keys and numbers are ASCII, so the
// low bytes are all that matter.
std::string FromUtf16(std::string_view text) {
    std::string narrow;
    for (std::size_t i = 2; i + 1 < text.size(); i += 2)
        narrow.push_back(text[i + 1] == '\0' ? text[i] : '?');
    return narrow;
}

} // namespace

IdePreferences ParseIdePreferences(std::string_view fileText) {
    std::string converted;
    if (fileText.substr(0, 2) == "\xFF\xFE") {
        converted = FromUtf16(fileText);
        fileText = converted;
    } else if (fileText.substr(0, 3) == "\xEF\xBB\xBF") {
        fileText.remove_prefix(3);
    }
    // The switch belongs to the editor's group; found only elsewhere, it is taken from there.
    std::optional<long long> inEditor, elsewhere;
    bool editorGroup = false;
    while (!fileText.empty()) {
        const std::size_t end = fileText.find('\n');
        std::string_view line = TrimBlanks(fileText.substr(0, end));
        fileText = end == std::string_view::npos ? std::string_view() : fileText.substr(end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            editorGroup = close != std::string_view::npos &&
                          EqualsIgnoringCase(TrimBlanks(line.substr(1, close - 1)), EditorGroup);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos ||
            !EqualsIgnoringCase(TrimBlanks(line.substr(0, equals)), HighlightOffKey))
            continue;
        (editorGroup ? inEditor : elsewhere) = LeadingNumber(TrimBlanks(line.substr(equals + 1)));
    }
    IdePreferences preferences;
    const std::optional<long long> disabled = inEditor ? inEditor : elsewhere;
    preferences.repeatedSelectionHighlight = !disabled || *disabled == 0;
    return preferences;
}

bool KavrelHighlightOff(HighlightMode mode, const std::optional<IdePreferences>& ide) {
    switch (mode) {
        case HighlightMode::On: return false;
        case HighlightMode::Off: return true;
        case HighlightMode::Auto: break;
    }
    return ide.value_or(IdePreferences{}).repeatedSelectionHighlight;
}

} // namespace kavrel::tool

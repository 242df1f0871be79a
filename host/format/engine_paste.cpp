#include "format/engine_paste.h"

#include <algorithm>

#include "session/session.h"

namespace kavrel::formatter {

namespace {

// A paste reformats only when it adds at least two line breaks, and it reformats the lines above
// the caret, never trimming the caret line itself. So every line gets a line break, and blank
// lines follow until there are two breaks; the caret then stands on a line of its own below the
// file's last line, which is formatted and trimmed like the others. The added lines are dropped
// afterwards.
constexpr std::size_t kLineBreaksThatReformat = 2;

std::string PastedText(const std::vector<std::string>& lines) {
    std::size_t size = kLineBreaksThatReformat;
    for (const auto& line : lines) size += line.size() + 1;
    std::string text;
    text.reserve(size);
    for (const auto& line : lines) {
        text += line;
        text += '\n';
    }
    for (std::size_t breaks = lines.size(); breaks < kLineBreaksThatReformat; ++breaks)
        text += '\n';
    return text;
}

} // namespace

EngineResult PasteIntoEngine(const std::vector<std::string>& lines,
                             const EngineSettings& settings) {
    EngineResult result;
    if (lines.empty()) {
        result.ok = true;
        return result;
    }

    host::SessionSettings sessionSettings;
    sessionSettings.tabWidth = settings.tabWidth;
    sessionSettings.useTabs = settings.useTabs;
    sessionSettings.eolMode = sci::SC_EOL_LF;
    sessionSettings.hostIndent = false; // the host's own indentation acts on Enter only
    host::Session session(sessionSettings, "");
    const std::string pasted = PastedText(lines);
    session.Paste(pasted);
    const std::string formatted = session.Control().Text();

    // The reformat changes blanks inside lines only; a text with other line breaks than were
    // pasted cannot be mapped back onto the file's lines.
    const auto breaks = [](const std::string& text) {
        return std::count(text.begin(), text.end(), '\n');
    };
    if (breaks(formatted) != breaks(pasted)) {
        result.error = "the editor's text no longer has the lines that were pasted";
        return result;
    }
    result.lines.reserve(lines.size());
    std::size_t lineStart = 0;
    while (result.lines.size() < lines.size()) {
        const std::size_t lineEnd = formatted.find('\n', lineStart);
        result.lines.push_back(formatted.substr(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;
    }
    result.ok = true;
    return result;
}

} // namespace kavrel::formatter

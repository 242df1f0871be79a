#include "formatter/engine_paste.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "session/library_link.h"
#include "session/session.h"

namespace kavrel::formatter {

namespace {

// A paste reformats only when it adds at least two line breaks, and it reformats the lines above
// the caret, never trimming the caret line itself. So every line gets a line break, and blank
// lines follow until there are two breaks; the caret then stands on a line of its own below the
// file's last line, which is formatted and trimmed like the others. The added lines are dropped
// afterwards.
constexpr std::size_t kLineBreaksThatReformat = 2;

std::size_t LineBreaks(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

std::string PasteIntoEngine(std::string text, const EngineSettings& settings,
                            const std::function<void(std::string_view lines)>& read) {
    if (text.empty()) {
        read({});
        return {};
    }
    const std::size_t lines = LineBreaks(text);
    for (std::size_t breaks = lines; breaks < kLineBreaksThatReformat; ++breaks) text += '\n';
    const std::size_t pastedBreaks = std::max(lines, kLineBreaksThatReformat);

    host::SessionSettings sessionSettings;
    sessionSettings.tabWidth = settings.tabWidth;
    sessionSettings.useTabs = settings.useTabs;
    sessionSettings.eolMode = sci::SC_EOL_LF;
    sessionSettings.indentMode = host::IndentMode::None; // the host's acts on Enter only
    // A batch session: nothing here undoes or reads a style.
    sessionSettings.collectUndo = false;
    sessionSettings.styled = false;
    // Nobody looks at the view, and the paste reformat goes by the insertion, not by what is in
    // view: one line is all the control need lay out when it paints.
    sessionSettings.viewLines = 1;
    host::Session session(sessionSettings, "");
    // Without the library the paste would come back as it went in: say so, never "unchanged".
    if (std::string problem = host::KavrelLoadProblem(); !problem.empty()) return problem;
    // The text's line ends are all '\n', the document's own: converting them would only copy it.
    session.Control().Send(sci::SCI_SETPASTECONVERTENDINGS, 0);
    session.Paste(std::move(text)); // the editor's document is the only copy from here on
    host::EditorControl& editor = session.Control();

    // The control catches its own faults and only reports them: a paste or an edit of the reformat
    // that ran out of memory left a text that is not the formatted file.
    const LRESULT status = editor.Send(sci::SCI_GETSTATUS);
    if (status == sci::SC_STATUS_BADALLOC) throw std::bad_alloc();
    if (status != 0)
        return "the editor failed while formatting (status " + std::to_string(status) + ")";

    // The editor's own buffer, made contiguous: the text is read where it lies.
    const auto length = static_cast<std::size_t>(editor.Length());
    const auto* data = reinterpret_cast<const char*>(editor.Send(sci::SCI_GETCHARACTERPOINTER));
    const std::string_view formatted =
        data != nullptr ? std::string_view(data, length) : std::string_view();

    // The reformat changes blanks inside lines only; a text with other line breaks than were
    // pasted cannot be mapped back onto the file's lines.
    if (data == nullptr || LineBreaks(formatted) != pastedBreaks)
        return "the editor's text no longer has the lines that were pasted";
    std::size_t end = 0;
    for (std::size_t line = 0; line < lines; ++line) end = formatted.find('\n', end) + 1;
    read(formatted.substr(0, end));
    return {};
}

} // namespace kavrel::formatter

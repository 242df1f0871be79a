#include "formatter/engine_paste.h"

#include <algorithm>
#include <cstdint>
#include <memory>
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

bool reuseEngine = false;
// The engine kept between texts while it is reused; turning reuse off drops it.
host::Session* keptEngine = nullptr;

void DropKeptEngine() {
    delete keptEngine;
    keptEngine = nullptr;
}

host::SessionSettings BatchSettings(const EngineSettings& settings) {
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
    return sessionSettings;
}

// The session a text is pasted into: the kept one, emptied and set for this text, or a new one
// (kept when the engine is reused, else owned by `fresh`).
host::Session& SessionFor(const EngineSettings& settings, std::unique_ptr<host::Session>& fresh) {
    if (reuseEngine && keptEngine != nullptr) {
        host::EditorControl& editor = keptEngine->Control();
        editor.Send(sci::SCI_CLEARALL);
        editor.Send(sci::SCI_SETTABWIDTH, static_cast<WPARAM>(settings.tabWidth));
        editor.Send(sci::SCI_SETUSETABS, settings.useTabs ? 1 : 0);
        editor.Pump();
        return *keptEngine;
    }
    fresh = std::make_unique<host::Session>(BatchSettings(settings), "");
    // The text's line ends are all '\n', the document's own: converting them would only copy it.
    fresh->Control().Send(sci::SCI_SETPASTECONVERTENDINGS, 0);
    // The library reads insertions and deletions of the document alone; every other report of a
    // change (the checks and warnings before each edit, EN_CHANGE after it) is a message to the
    // parent for nobody, and under Wine a round trip to its server each.
    fresh->Control().Send(sci::SCI_SETMODEVENTMASK,
                          sci::SC_MOD_INSERTTEXT | sci::SC_MOD_DELETETEXT);
    fresh->Control().Send(sci::SCI_SETCOMMANDEVENTS, 0);
    if (!reuseEngine) return *fresh;
    keptEngine = fresh.release();
    return *keptEngine;
}

// Until the text is read back whole, the kept engine is in doubt: a fault or a failure on the way
// drops it, and the next text gets a new one.
class KeptEngineCheck {
public:
    ~KeptEngineCheck() {
        if (!passed_) DropKeptEngine();
    }
    void Passed() { passed_ = true; }

private:
    bool passed_ = false;
};

} // namespace

void ReuseEngineBetweenTexts(bool reuse) {
    reuseEngine = reuse;
    if (!reuse) DropKeptEngine();
}

std::string PasteIntoEngine(PastedLines text, const EngineSettings& settings,
                            const std::function<void(std::string_view text)>& read) {
    if (text.lines == 0) {
        read({});
        return {};
    }
    if (text.lines < kLineBreaksThatReformat) {
        if (text.made.empty()) text.made = text.own;
        text.made.append(kLineBreaksThatReformat - text.lines, '\n');
    }
    const std::size_t pastedBreaks = std::max(text.lines, kLineBreaksThatReformat);
    const std::string_view pasted = text.made.empty() ? text.own : std::string_view(text.made);

    KeptEngineCheck check;
    std::unique_ptr<host::Session> fresh;
    host::Session& session = SessionFor(settings, fresh);
    // Without the library the paste would come back as it went in: say so, never "unchanged".
    if (std::string problem = host::KavrelLoadProblem(); !problem.empty()) return problem;
    host::EditorControl& editor = session.Control();
    // Room for the text as the reformat leaves it, and for its lines, before the paste: grown
    // during the reformat, the document would be copied whole with both copies held.
    editor.Send(sci::SCI_ALLOCATE, std::max(settings.roomBytes, pasted.size()));
    editor.Send(sci::SCI_ALLOCATELINES, pastedBreaks + 1);
    // Room the control could not get leaves its buffer's books wrong: nothing may go into it.
    if (editor.Send(sci::SCI_GETSTATUS) == sci::SC_STATUS_BADALLOC) throw std::bad_alloc();
    session.Paste(pasted);
    // The editor's document is the only copy from here on.
    std::string().swap(text.made); // (assigning an empty string would keep the buffer)

    // The control catches its own faults and only reports them: a paste or an edit of the reformat
    // that ran out of memory left a text that is not the formatted file.
    const LRESULT status = editor.Send(sci::SCI_GETSTATUS);
    if (status == sci::SC_STATUS_BADALLOC) throw std::bad_alloc();
    if (status != 0)
        return "the editor failed while formatting (status " + std::to_string(status) + ")";

    // The editor's own buffer, made contiguous: the text is read where it lies.
    const auto length = static_cast<std::size_t>(editor.Length());
    const auto* data = reinterpret_cast<const char*>(editor.Send(sci::SCI_GETCHARACTERPOINTER));

    // The reformat changes blanks inside lines only; a text with other line breaks than were
    // pasted cannot be mapped back onto the file's lines. The control counts CR as a break as
    // well, so a break turned into another kind still counts as one: the reader, which splits at
    // '\n' alone, then finds a line that no longer matches its original.
    if (data == nullptr || static_cast<std::size_t>(editor.LineCount()) != pastedBreaks + 1)
        return "the editor's text no longer has the lines that were pasted";
    read(std::string_view(data, length));
    check.Passed();
    return {};
}

} // namespace kavrel::formatter

// The one place where kavrel-format meets the formatting engine: the lines are pasted into an
// empty editor that the library serves, exactly as a user pastes in the IDE, and read back as the
// paste reformat left them. No formatting rule lives here.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kavrel::formatter {

struct EngineSettings {
    int tabWidth = 2; // one indentation step, as in the IDE and most PureBasic code
    bool useTabs = false;
    // Bytes the document is given room for before the paste, at least the text's own size: the
    // reformat's growth beyond that room makes the control copy its whole buffer, holding it
    // twice for a moment.
    std::size_t roomBytes = 0;
};

// What is pasted: UTF-8 lines, each ending in '\n', `lines` of them; the first line is the
// indentation reference, as after any paste. They are the caller's own bytes (`own`), read in
// place while the paste lasts, or a text made for the paste (`made`, used when it is not empty),
// freed as soon as the editor holds its copy.
struct PastedLines {
    std::string_view own;
    std::string made;
    std::size_t lines = 0;
};

// While the editor still holds the result, read gets its text without a copy: the pasted lines as
// the reformat left them, each with its '\n', then the empty lines added to make the paste one
// that reformats (which the reformat may have filled with blanks). Returns what went wrong, or
// nothing.
std::string PasteIntoEngine(PastedLines text, const EngineSettings& settings,
                            const std::function<void(std::string_view text)>& read);

// On: the editor, the IDE stand-in and the library (its compiled patterns and keyword maps) are
// made once and kept for every later text of this process, each pasted into the emptied
// document, as a user pastes into a new source; a text that fails drops them, and the next gets
// new ones. For a process whose only engine this is (kavrel-format and its workers): the kept
// library serves its editor until this is turned off, which drops them. Off by default: each text
// gets an engine of its own.
void ReuseEngineBetweenTexts(bool reuse);

} // namespace kavrel::formatter

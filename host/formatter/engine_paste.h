// The one place where kavrel-format meets the formatting engine: the lines are pasted into an
// empty editor that the library serves, exactly as a user pastes in the IDE, and read back as the
// paste reformat left them. No formatting rule lives here.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kavrel::formatter {

struct EngineSettings {
    int tabWidth = 2; // one indentation step, as in the IDE and most PureBasic code
    bool useTabs = false;
};

// text: UTF-8 lines, each ending in '\n'; the first line is the indentation reference, as after
// any paste. While the editor still holds the result, read gets those lines as the reformat left
// them, each with its '\n', without a copy. Returns what went wrong, or nothing.
std::string PasteIntoEngine(std::string text, const EngineSettings& settings,
                            const std::function<void(std::string_view lines)>& read);

// On: the editor, the IDE stand-in and the library (its compiled patterns and keyword maps) are
// made once and kept for every later text of this process, each pasted into the emptied
// document, as a user pastes into a new source; a text that fails drops them, and the next gets
// new ones. For a process whose only engine this is (kavrel-format and its workers): the kept
// library serves its editor until this is turned off, which drops them. Off by default: each text
// gets an engine of its own.
void ReuseEngineBetweenTexts(bool reuse);

} // namespace kavrel::formatter

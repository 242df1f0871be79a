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

} // namespace kavrel::formatter

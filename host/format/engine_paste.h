// The one place where kavrel-format meets the formatting engine: the lines are pasted into an
// empty editor that the library serves, exactly as a user pastes in the IDE, and read back as the
// paste reformat left them. No formatting rule lives here.
#pragma once

#include <string>
#include <vector>

namespace kavrel::formatter {

struct EngineSettings {
    int tabWidth = 4;
    bool useTabs = false;
};

struct EngineResult {
    bool ok = false;
    std::vector<std::string> lines; // as many as went in
    std::string error;
};

// Lines are UTF-8 without line ends. The first line is the indentation reference, as after any
// paste.
EngineResult PasteIntoEngine(const std::vector<std::string>& lines, const EngineSettings& settings);

} // namespace kavrel::formatter

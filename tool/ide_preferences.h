// What kavrel-tool reads from the IDE's own preferences file, the one PB_TOOL_Preferences names:
// "[Group]" lines and "Key = Value" lines, as the IDE writes them. Only the IDE reads what it
// means; the tool looks for the one switch that decides whether kavrel's highlight is wanted.
#pragma once

#include <optional>
#include <string_view>

#include "settings.h"

namespace kavrel::tool {

struct IdePreferences {
    // The IDE marks every other whole-word occurrence of a selected word itself (its default).
    bool repeatedSelectionHighlight = true;
    bool operator==(const IdePreferences&) const = default;
};

// Never fails: what it cannot read keeps the IDE's default.
IdePreferences ParseIdePreferences(std::string_view fileText);

// Whether kavrel leaves the selection unmarked. ide: the IDE's preferences, or nothing when the
// file could not be read (the IDE then runs with its defaults too).
bool KavrelHighlightOff(HighlightMode mode, const std::optional<IdePreferences>& ide);

} // namespace kavrel::tool

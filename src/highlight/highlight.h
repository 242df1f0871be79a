// Marks every whole-word occurrence of the selection with indicator 8, unless the configuration
// leaves the selection to the IDE's own highlight.
#pragma once

#include <cstdint>

namespace kavrel {

struct HighlightState {
    // The selection's ends (document positions) as the last marking saw them. Written by
    // HighlightSelection; set to -1 by ApplyHighlightSwitch so that the next one marks again.
    std::int64_t LastSelStart = 0;
    std::int64_t LastSelEnd = 0;
    // Whether the configuration last applied to an editor had the highlight off. Written by
    // ApplyHighlightSwitch, read by it alone.
    bool Off = false;
};

extern HighlightState highlight;
void ResetHighlightState();

void HighlightSelection();
// After the configuration styled the bound editor: with the highlight off, its marks go, once per
// editor and configuration; switched on again, the selection is marked at the next update.
void ApplyHighlightSwitch();

} // namespace kavrel

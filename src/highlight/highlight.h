// Marks every whole-word occurrence of the selection with the occurrence indicator, unless the
// configuration leaves the selection to the IDE's own highlight.
#pragma once

#include "editor/units.h"

namespace kavrel {

struct HighlightState {
    // The selection the marks were last drawn for; an unchanged selection is not searched again.
    // Written and read by HighlightSelection; set to -1 by ApplyHighlightSwitch when the switch
    // turns, so that the next one marks again.
    Position LastSelStart = 0;
    Position LastSelEnd = 0;
    // Whether the configuration last applied to an editor had the highlight off. Written and read
    // by ApplyHighlightSwitch.
    bool Off = false;
};

extern HighlightState highlight;
void ResetHighlightState();

void HighlightSelection();
// After the configuration styled the bound editor: with the highlight off, its marks go, once per
// editor and configuration; switched on again, the selection is marked at the next update.
void ApplyHighlightSwitch();

} // namespace kavrel

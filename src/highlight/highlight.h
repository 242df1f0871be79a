// Marks every whole-word occurrence of the selection with the occurrence indicator.
#pragma once

#include "editor/units.h"

namespace kavrel {

struct HighlightState {
    // The selection the marks were last drawn for; an unchanged selection is not searched again.
    // Written and read by HighlightSelection.
    Position LastSelStart = 0;
    Position LastSelEnd = 0;
};

extern HighlightState highlight;
void ResetHighlightState();

void HighlightSelection();

} // namespace kavrel

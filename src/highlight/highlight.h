// Marks every whole-word occurrence of the selection with indicator 8.
#pragma once

#include <cstdint>

namespace kavrel {

struct HighlightState {
    std::int64_t LastSelStart = 0;
    std::int64_t LastSelEnd = 0;
};

extern HighlightState highlight;
void ResetHighlightState();

void HighlightSelection();

} // namespace kavrel

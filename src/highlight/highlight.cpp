#include "highlight/highlight.h"

namespace kavrel {

HighlightState highlight;

void ResetHighlightState() { highlight = HighlightState{}; }
void HighlightSelection() {}

} // namespace kavrel

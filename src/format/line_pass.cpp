#include "format/format_state.h"

namespace kavrel {
void FormatLine(unsigned) {}
void TrimTrailingBlanks() {}
} // namespace kavrel

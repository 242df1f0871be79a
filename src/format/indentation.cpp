#include "format/format_state.h"

namespace kavrel {
void ApplyIndentation() {}
} // namespace kavrel

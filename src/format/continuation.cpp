#include "format/format_state.h"

namespace kavrel {
void ComputeContinuation() {}
} // namespace kavrel

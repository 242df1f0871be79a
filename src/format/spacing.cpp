#include "format/format_state.h"

namespace kavrel {
void NormaliseSpacing() {}
} // namespace kavrel

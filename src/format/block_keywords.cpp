#include "format/format_state.h"

namespace kavrel {
void CountBlockKeywords() {}
std::int64_t IndentAfterOf(const Text&) { return 0; }
} // namespace kavrel

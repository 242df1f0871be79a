#include "hook/shared_config.h"

namespace kavrel {
std::intptr_t RefreshSharedConfig() { return 0; }
} // namespace kavrel

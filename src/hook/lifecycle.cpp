#include "hook/hook.h"

namespace kavrel {
void OnProcessAttach() {}
void OnProcessDetach() {}
} // namespace kavrel

#include "format/format_state.h"

namespace kavrel {
void CompleteCommentBox() {}
} // namespace kavrel

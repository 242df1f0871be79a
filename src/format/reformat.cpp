#include "format/reformat.h"

#include "format/format_state.h"

namespace kavrel {

FormatState format;

void OnCharAdded(std::int64_t) {}
void SelectRange(unsigned) {}
void ReformatLines(unsigned) {}
void ResetFormatState() { format = FormatState{}; }
void ReleaseFormatState() { format = FormatState{}; }

} // namespace kavrel

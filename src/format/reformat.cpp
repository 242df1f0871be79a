#include "format/reformat.h"

namespace kavrel {

void OnCharAdded(std::int64_t) {}
void SelectRange(unsigned) {}
void ReformatLines(unsigned) {}
void ResetFormatState() {}
void ReleaseFormatState() {}

} // namespace kavrel

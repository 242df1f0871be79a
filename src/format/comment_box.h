// Comment boxes: the separator a box is built with, apart from the editor so that it can be
// checked on its own.
#pragma once

#include <cstdint>

#include "editor/text.h"

namespace kavrel {

// The configured separator width comes from another process. No real separator is anywhere near
// this long; a larger value is taken as this many, so that it can neither exhaust memory nor
// stall the editor with a line of millions of characters.
constexpr std::int64_t MaxSeparatorWidth = 1000;

// The evened-out separator for the separator line `trimmed` (trailing spaces removed) whose
// comment prefix is `prefix`: the prefix, then the run's last character repeated over the run's
// length, or over `configuredWidth` (at most MaxSeparatorWidth) when that is longer.
Text BoxSeparator(const Text& trimmed, const Text& prefix, std::int64_t configuredWidth);

// Whether text is nothing but separator characters and blanks, which a box may drop.
bool IsSeparatorFill(const Text& text);

} // namespace kavrel

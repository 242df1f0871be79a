// Typing triggers and the reformat driver: which lines a reformat covers, and running it as one
// undo step.
#pragma once

#include <cstdint>

namespace kavrel {

void OnCharAdded(std::int64_t ch);
void SelectRange(unsigned flags);
void ReformatLines(unsigned flags);
// Every line of the document as the paste reformat does a pasted line, in one undo step; the
// caret, the anchor and the view stay where they were in the code.
void ReformatWholeSource();

// Clears every value of the formatting engine, with what it built on first use (the keyword
// look-up; its compiled patterns go with the pattern table); at load and at unload.
void ResetFormatState();

} // namespace kavrel

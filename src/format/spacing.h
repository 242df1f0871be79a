// The spacing rules as a pure rewrite of one code segment, so that they can be run and checked
// apart from the editor; NormaliseSpacing writes their result back.
#pragma once

#include <cstddef>

#include "editor/text.h"

namespace kavrel {

// The segment after every spacing rule. atCodeStart: the segment begins where the line's code
// begins (a space a rule put in front is dropped; a label's colon stays attached). trimEnd: it
// reaches the end of a line other than the caret line (a space at its end is dropped, and so is a
// blank after a ")" there). endsAtCaret: it ends at the caret, where the user is typing. A blank is
// a space or a tab. A segment is returned unchanged when the rules cannot be compiled.
Text NormalisedSegment(const Text& segment, bool atCodeStart, bool trimEnd,
                       bool endsAtCaret = false);

// True only where NormalisedSegment would give the segment back as it is (same arguments): told
// from its bytes in one pass, without the rules. False says nothing.
bool SegmentAlreadyNormal(const Text& segment, bool atCodeStart, bool trimEnd, bool endsAtCaret);

// The pattern of the spacing rule at `index`, in the order the pattern rules run; nullptr past the
// last. Reads no state.
const char* SpacingRulePattern(std::size_t index);

// True when a and b hold the same characters once every space and tab is taken out of both: the
// only kind of change a reformat may make to the user's text.
bool DiffersOnlyInBlanks(const Text& a, const Text& b);

} // namespace kavrel

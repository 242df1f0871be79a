// The pattern engine on PCRE 8.x: compiled patterns known by handle, and the three rewriting
// operations. Offsets here count bytes from 0, as PCRE does.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/text.h"

namespace kavrel {

using PatternHandle = std::uintptr_t; // 0: not compiled

PatternHandle CompilePattern(const Text& pattern);
Text ReplaceMatches(PatternHandle handle, const Text& subject, const Text& replacement);
std::int64_t ExtractMatches(PatternHandle handle, const Text& subject, std::vector<Text>& matches);
Text ReplaceWithGroups(PatternHandle handle, const Text& subject, const Text& templ);

// Releases every compiled pattern; handles given out before are invalid afterwards.
void ReleaseAllPatterns();

} // namespace kavrel

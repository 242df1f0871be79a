// The pattern engine on PCRE 8.x: compiled patterns known by handle, and the three rewriting
// operations. Offsets here count bytes from 0, as PCRE does.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/text.h"

namespace kavrel {

using PatternHandle = std::uintptr_t; // 0: not compiled

// 11 pairs (start, end): the whole match and groups 1 to 10. The matcher is handed the first 20,
// of which it fills the whole match and groups 1 to 5 and uses the rest as working space.
constexpr int CaptureVectorSize = 22;
constexpr int CaptureVectorHandedOver = 20;
constexpr int CapturedGroups = 5;

struct CompiledPattern {
    void* code = nullptr;  // the matcher's compiled form
    void* study = nullptr; // its study data with the JIT-compiled matcher, or none
    int groups = 0;        // capturing groups the pattern has
    std::size_t reach = 0; // bytes before a start offset that an assertion may look at
};

struct PatternState {
    // The compiled patterns, a handle's index among its bits. Added to by CompilePattern, emptied
    // by ReleaseAllPatterns; read by the three operations.
    std::vector<CompiledPattern> table;
    // Part of every handle, so that a handle given out before a release never finds a pattern
    // compiled after it. Raised by ReleaseAllPatterns; read by every look-up of a handle.
    std::uint32_t generation = 1;
    // The matcher's message for the last pattern that did not compile. Written by CompilePattern;
    // read by the tests.
    Text lastError;
    // CaptureVectorSize ints: the byte offsets of the last match's groups. Written and read by
    // ReplaceWithGroups, which reloads it when it is missing.
    std::vector<int> CaptureVector;
};

extern PatternState patterns;
// At load and at unload: releases every pattern, leaving an empty table and a zero-filled
// CaptureVector.
void ResetPatternState();

PatternHandle CompilePattern(const Text& pattern);
Text ReplaceMatches(PatternHandle handle, const Text& subject, const Text& replacement);
std::int64_t ExtractMatches(PatternHandle handle, const Text& subject, std::vector<Text>& matches);
Text ReplaceWithGroups(PatternHandle handle, const Text& subject, const Text& templ);

// Releases every compiled pattern; handles given out before are invalid afterwards.
void ReleaseAllPatterns();

} // namespace kavrel

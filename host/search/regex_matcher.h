// Runs a compiled pattern over the bytes of one line, the way the control's engine does: start
// positions from left to right, greedy repeats that give back one byte at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "search/regex_program.h"

namespace kavrel::host::search {

struct RegexMatch {
    std::int64_t start = -1;
    std::int64_t end = -1;
    std::int64_t tagStart[10] = {};
    std::int64_t tagEnd[10] = {};
};

class RegexMatcher {
public:
    // Starts a new search over rangeLength bytes: the work budget of one FindText call.
    void BeginSearch(std::int64_t rangeLength);

    // Looks for the leftmost match in subject[from, end), positions relative to subject. No match
    // is tried at end, except for a "^" pattern, which is tried at `from` only, and for a bare
    // "$", which matches empty at end. `from` counts as the start of a word for \< and never as
    // the end of one for \>; bytes at and after end read as 0.
    bool Execute(const RegexProgram& program, const unsigned char* subject, std::int64_t from,
                 std::int64_t end, RegexMatch& match);

    // True once a search has used up its budget; it then finds nothing more.
    bool Exhausted() const { return searchSteps_ > searchBudget_; }

private:
    // Backtracking is bounded per start position and per search, so that no pattern can hang
    // the host; the bounds are far above what any sane pattern needs on a line of code.
    static constexpr std::int64_t kStepsPerStart = std::int64_t{1} << 20;
    static constexpr std::int64_t kStepsPerSearch = std::int64_t{1} << 24;
    static constexpr std::int64_t kStepsPerByte = 128;
    // Each repeat nests one call; a pattern with thousands of them gives up instead of
    // exhausting the stack.
    static constexpr int kMaxDepth = 2000;

    std::int64_t NextCandidate(std::int64_t pos) const;
    std::int64_t MatchFrom(std::int64_t pos);
    std::int64_t Run(std::size_t index, std::int64_t pos);
    std::int64_t RunRepeat(std::size_t index, std::int64_t pos);
    std::int64_t RepeatReach(std::size_t index, std::int64_t pos);
    bool Step();
    unsigned char ByteAt(std::int64_t pos) const { return pos < end_ ? subject_[pos] : 0; }

    const RegexProgram* program_ = nullptr;
    const unsigned char* subject_ = nullptr;
    std::int64_t bol_ = 0;
    std::int64_t end_ = 0;
    std::int64_t startSteps_ = 0;
    std::int64_t searchSteps_ = 0;
    std::int64_t searchBudget_ = 0;
    bool abandoned_ = false;
    int depth_ = 0;
    std::int64_t tagStart_[10] = {};
    std::int64_t tagEnd_[10] = {};
    // Per repeat node, an interval of positions where the rest of the pattern is known to fail.
    // Without back references the rest's outcome depends on its position alone, so a repeat that
    // would only try such positions again fails at once.
    std::vector<std::int64_t> failLow_;
    std::vector<std::int64_t> failHigh_;
    // Per repeat node, the last run of bytes it was measured over, [runStart_, runEnd_).
    std::vector<std::int64_t> runStart_;
    std::vector<std::int64_t> runEnd_;
};

} // namespace kavrel::host::search

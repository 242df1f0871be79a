/*
 * Matches a compiled program against a stretch of bytes by backtracking. Execute resets the
 * per-call state and tries start positions from left to right; NextCandidate skips those that
 * cannot begin a match, and MatchFrom runs the nodes from the others. Run walks the nodes in order
 * and hands over to RunRepeat at the first repeated one, which tries the lengths the repeat allows
 * and calls Run for the rest, so the recursion yields the end of the whole match or -1.
 * BeginSearch must come before the first Execute, because its step budget is shared by the Execute
 * calls that follow.
 */
#include "search/regex_matcher.h"

#include <algorithm>
#include <cstring>

#include "search/word_classes.h"

namespace kavrel::host::search {

// A negative length counts as 0. For 1000 bytes the budget is 16777216 + 128 * 1000 = 16905216
// steps.
void RegexMatcher::BeginSearch(std::int64_t rangeLength) {
    searchSteps_ = 0;
    searchBudget_ = kStepsPerSearch + kStepsPerByte * std::max<std::int64_t>(rangeLength, 0);
}

bool RegexMatcher::Execute(const RegexProgram& program, const unsigned char* subject,
                           std::int64_t from, std::int64_t end, RegexMatch& match) {
    program_ = &program;
    subject_ = subject;
    bol_ = from;
    end_ = end;
    // Low 1 and high 0 make an empty interval. The intervals describe this subject and end only,
    // so they must be cleared on each call, yet they stay valid from one start position to the
    // next.
    failLow_.assign(program.nodes.size(), 1);
    failHigh_.assign(program.nodes.size(), 0);
    runStart_.assign(program.nodes.size(), 1);
    runEnd_.assign(program.nodes.size(), 0);
    std::fill(std::begin(tagStart_), std::end(tagStart_), -1);
    std::fill(std::begin(tagEnd_), std::end(tagEnd_), -1);

    // The loop below tries no start at end, so a lone "$" has to be answered here.
    if (program.onlyLineEnd) {
        match = RegexMatch{};
        match.start = match.end = end;
        return true;
    }
    const RegexNode* first = program.nodes.empty() ? nullptr : &program.nodes.front();
    std::int64_t matchStart = -1;
    std::int64_t matchEnd = -1;
    // An anchored pattern is tried even when from equals end, which lets "^" match an empty line.
    if (first && first->op == RegexOp::LineStart) {
        matchEnd = MatchFrom(from);
        matchStart = from;
    } else {
        for (std::int64_t pos = from; pos < end && !Exhausted(); ++pos) {
            pos = NextCandidate(pos);
            if (pos >= end) break;
            matchEnd = MatchFrom(pos);
            if (matchEnd >= 0) {
                matchStart = pos;
                break;
            }
        }
    }
    // match is left as it was when nothing is found.
    if (matchEnd < 0) return false;
    match.start = matchStart;
    match.end = matchEnd;
    std::copy(std::begin(tagStart_), std::end(tagStart_), std::begin(match.tagStart));
    std::copy(std::begin(tagEnd_), std::end(tagEnd_), std::begin(match.tagEnd));
    return true;
}

// Returning a position that then fails only costs time, but passing over a viable one would lose a
// match, so a node that cannot be judged here leaves pos unchanged.
std::int64_t RegexMatcher::NextCandidate(std::int64_t pos) const {
    // Groups open without consuming anything, so the first node that tests the text decides
    // which start positions can begin a match.
    const std::vector<RegexNode>& nodes = program_->nodes;
    std::size_t index = 0;
    while (index < nodes.size() && nodes[index].op == RegexOp::TagOpen) ++index;
    if (index == nodes.size()) return pos;
    const RegexNode& node = nodes[index];
    if (node.op == RegexOp::WordStart) {
        while (pos < end_ &&
               !(IsWordByte(subject_[pos]) && (pos == bol_ || !IsWordByte(subject_[pos - 1])))) {
            ++pos;
        }
        return pos;
    }
    // A repeated node may match zero bytes, so its byte need not stand at the start: "a*b" matches
    // "b" at 0.
    if (node.repeat != Repeat::Once) return pos;
    if (node.op == RegexOp::Byte) {
        const void* hit =
            std::memchr(subject_ + pos, node.value, static_cast<std::size_t>(end_ - pos));
        return hit ? static_cast<const unsigned char*>(hit) - subject_ : end_;
    }
    if (node.op == RegexOp::Set) {
        const ByteSet& set = program_->sets[node.set];
        while (pos < end_ && !set.test(subject_[pos])) ++pos;
    }
    return pos;
}

std::int64_t RegexMatcher::MatchFrom(std::int64_t pos) {
    startSteps_ = 0;
    depth_ = 0;
    abandoned_ = false;
    return Run(0, pos);
}

// Abandoning lasts until the next MatchFrom clears it, so a start that is too costly does not stop
// later ones unless the search budget is spent as well.
bool RegexMatcher::Step() {
    ++searchSteps_;
    if (++startSteps_ > kStepsPerStart || Exhausted()) abandoned_ = true;
    return !abandoned_;
}

std::int64_t RegexMatcher::RepeatReach(std::size_t index, std::int64_t pos) {
    const RegexNode& node = program_->nodes[index];
    if (node.op == RegexOp::Any) {
        return node.repeat == Repeat::Optional ? std::min(pos + 1, end_) : end_;
    }
    const auto matches = [&](std::int64_t at) {
        return node.op == RegexOp::Byte ? subject_[at] == node.value
                                        : program_->sets[node.set].test(subject_[at]);
    };
    if (node.repeat == Repeat::Optional) return pos < end_ && matches(pos) ? pos + 1 : pos;
    // Every start inside a run of matching bytes reaches the run's end: scan each run once.
    if (pos >= runStart_[index] && pos <= runEnd_[index]) return runEnd_[index];
    // A scan that runs into the measured run, as repeats tried from right to left do, joins it.
    const bool known = runStart_[index] <= runEnd_[index];
    // With a measured run [5, 9), a scan from 4 matches one byte, meets 5, jumps to 9 and stores
    // [4, 9).
    std::int64_t reach = pos;
    while (reach < end_ && matches(reach)) {
        if (known && reach == runStart_[index]) {
            reach = runEnd_[index];
            break;
        }
        ++reach;
    }
    runStart_[index] = pos;
    runEnd_[index] = reach;
    return reach;
}

// Greedy repeats try the longest reach first and lazy ones the shortest. For "a*ab" on "aaab", low
// is 0 and high is 3; the rest fails at 3, succeeds at 2, and the result is 4.
std::int64_t RegexMatcher::RunRepeat(std::size_t index, std::int64_t pos) {
    const std::int64_t low = pos;
    const std::int64_t high = RepeatReach(index, pos);
    const bool memo = !program_->hasBackReference;
    // These references survive the recursion below because only Execute resizes the vectors.
    std::int64_t& failLow = failLow_[index];
    std::int64_t& failHigh = failHigh_[index];
    if (memo && low >= failLow && high <= failHigh) return -1;
    if (++depth_ > kMaxDepth) abandoned_ = true;
    const bool lazy = program_->nodes[index].repeat == Repeat::Lazy;
    std::int64_t q = lazy ? low : high;
    while (!abandoned_ && q >= low && q <= high) {
        if (memo && q >= failLow && q <= failHigh) {
            q = lazy ? failHigh + 1 : failLow - 1; // already known to fail there
            continue;
        }
        const std::int64_t found = Run(index + 1, q);
        if (found >= 0) {
            --depth_;
            return found;
        }
        // An abandoned attempt proves nothing about q, so it must not enter the failure interval,
        // which later start positions rely on.
        if (abandoned_) break;
        if (memo) {
            // The interval may hold only proven positions, so it grows by neighbours alone: [5, 7]
            // with 4 becomes [4, 7], but with 2 it is replaced by [2, 2], since 3 and 4 are
            // untested.
            if (failLow > failHigh || q < failLow - 1 || q > failHigh + 1) {
                failLow = failHigh = q;
            } else {
                failLow = std::min(failLow, q);
                failHigh = std::max(failHigh, q);
            }
        }
        Step();
        q += lazy ? 1 : -1;
    }
    --depth_;
    return -1;
}

std::int64_t RegexMatcher::Run(std::size_t index, std::int64_t pos) {
    const std::vector<RegexNode>& nodes = program_->nodes;
    for (; index < nodes.size(); ++index) {
        if (!Step()) return -1;
        const RegexNode& node = nodes[index];
        // RunRepeat also runs the nodes after this one, so its result is final.
        if (node.repeat != Repeat::Once) return RunRepeat(index, pos);
        switch (node.op) {
            case RegexOp::Byte:
                if (pos >= end_ || subject_[pos] != node.value) return -1;
                ++pos;
                break;
            case RegexOp::Set:
                if (pos >= end_ || !program_->sets[node.set].test(subject_[pos])) return -1;
                ++pos;
                break;
            case RegexOp::Any:
                if (pos >= end_) return -1;
                ++pos;
                break;
            case RegexOp::LineStart:
                if (pos != bol_) return -1;
                break;
            case RegexOp::LineEnd:
                if (pos < end_) return -1;
                break;
            case RegexOp::WordStart:
                if ((pos != bol_ && IsWordByte(subject_[pos - 1])) || !IsWordByte(ByteAt(pos))) {
                    return -1;
                }
                break;
            case RegexOp::WordEnd:
                if (pos == bol_ || !IsWordByte(subject_[pos - 1]) || IsWordByte(ByteAt(pos))) {
                    return -1;
                }
                break;
            case RegexOp::TagOpen: tagStart_[node.value] = pos; break;
            case RegexOp::TagClose: tagEnd_[node.value] = pos; break;
            case RegexOp::BackReference: {
                const std::int64_t from = tagStart_[node.value];
                // A group without a recorded start counts as empty. For "(ab)\1" on "abab", the
                // group spans 0 to 2, so two bytes are compared at 2 and pos becomes 4. The
                // comparison is exact, whatever the case option.
                const std::int64_t length =
                    from < 0 ? 0 : std::max<std::int64_t>(tagEnd_[node.value] - from, 0);
                if (pos + length > end_) return -1;
                if (length > 0 && std::memcmp(subject_ + from, subject_ + pos,
                                              static_cast<std::size_t>(length)) != 0) {
                    return -1;
                }
                pos += length;
                break;
            }
        }
    }
    return pos;
}

} // namespace kavrel::host::search

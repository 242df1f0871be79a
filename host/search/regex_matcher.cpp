#include "search/regex_matcher.h"

#include <algorithm>
#include <cstring>

#include "search/word_classes.h"

namespace kavrel::host::search {

void RegexMatcher::BeginSearch() {
    searchSteps_ = 0;
}

bool RegexMatcher::Execute(const RegexProgram& program, const unsigned char* subject,
                           std::int64_t from, std::int64_t end, RegexMatch& match) {
    program_ = &program;
    subject_ = subject;
    bol_ = from;
    end_ = end;
    failLow_.assign(program.nodes.size(), 1);
    failHigh_.assign(program.nodes.size(), 0);
    std::fill(std::begin(tagStart_), std::end(tagStart_), -1);
    std::fill(std::begin(tagEnd_), std::end(tagEnd_), -1);

    if (program.onlyLineEnd) {
        match = RegexMatch{};
        match.start = match.end = end;
        return true;
    }
    const RegexNode* first = program.nodes.empty() ? nullptr : &program.nodes.front();
    std::int64_t matchStart = -1;
    std::int64_t matchEnd = -1;
    if (first && first->op == RegexOp::LineStart) {
        matchEnd = MatchFrom(from);
        matchStart = from;
    } else {
        const bool firstIsOneByte = first && first->repeat == Repeat::Once;
        for (std::int64_t pos = from; pos < end && !Exhausted(); ++pos) {
            // Skip start positions whose byte cannot begin a match.
            if (firstIsOneByte && first->op == RegexOp::Byte) {
                const void* hit =
                    std::memchr(subject + pos, first->value, static_cast<std::size_t>(end - pos));
                if (!hit) break;
                pos = static_cast<const unsigned char*>(hit) - subject;
            } else if (firstIsOneByte && first->op == RegexOp::Set) {
                const ByteSet& set = program.sets[first->set];
                while (pos < end && !set.test(subject[pos])) ++pos;
                if (pos >= end) break;
            }
            matchEnd = MatchFrom(pos);
            if (matchEnd >= 0) {
                matchStart = pos;
                break;
            }
        }
    }
    if (matchEnd < 0) return false;
    match.start = matchStart;
    match.end = matchEnd;
    std::copy(std::begin(tagStart_), std::end(tagStart_), std::begin(match.tagStart));
    std::copy(std::begin(tagEnd_), std::end(tagEnd_), std::begin(match.tagEnd));
    return true;
}

std::int64_t RegexMatcher::MatchFrom(std::int64_t pos) {
    startSteps_ = 0;
    depth_ = 0;
    abandoned_ = false;
    return Run(0, pos);
}

bool RegexMatcher::Step() {
    ++searchSteps_;
    if (++startSteps_ > kStepsPerStart || Exhausted()) abandoned_ = true;
    return !abandoned_;
}

std::int64_t RegexMatcher::RepeatReach(const RegexNode& node, std::int64_t pos) const {
    const std::int64_t limit = node.repeat == Repeat::Optional ? std::min(pos + 1, end_) : end_;
    std::int64_t reach = pos;
    switch (node.op) {
        case RegexOp::Any: reach = std::max(limit, pos); break;
        case RegexOp::Byte:
            while (reach < limit && subject_[reach] == node.value) ++reach;
            break;
        case RegexOp::Set: {
            const ByteSet& set = program_->sets[node.set];
            while (reach < limit && set.test(subject_[reach])) ++reach;
            break;
        }
        default: break;
    }
    return reach;
}

std::int64_t RegexMatcher::Run(std::size_t index, std::int64_t pos) {
    const std::vector<RegexNode>& nodes = program_->nodes;
    for (; index < nodes.size(); ++index) {
        if (!Step()) return -1;
        const RegexNode& node = nodes[index];
        if (node.repeat != Repeat::Once) {
            const std::int64_t low = pos;
            const std::int64_t high = RepeatReach(node, pos);
            const bool memo = !program_->hasBackReference;
            if (memo && low >= failLow_[index] && high <= failHigh_[index]) return -1;
            if (++depth_ > kMaxDepth) abandoned_ = true;
            const bool lazy = node.repeat == Repeat::Lazy;
            for (std::int64_t q = lazy ? low : high; !abandoned_ && q >= low && q <= high;
                 q += lazy ? 1 : -1) {
                const std::int64_t found = Run(index + 1, q);
                if (found >= 0) {
                    --depth_;
                    return found;
                }
                Step();
            }
            --depth_;
            if (abandoned_) return -1;
            if (memo) {
                const bool joins = low <= failHigh_[index] + 1 && high + 1 >= failLow_[index];
                if (joins && failLow_[index] <= failHigh_[index]) {
                    failLow_[index] = std::min(failLow_[index], low);
                    failHigh_[index] = std::max(failHigh_[index], high);
                } else {
                    failLow_[index] = low;
                    failHigh_[index] = high;
                }
            }
            return -1;
        }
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

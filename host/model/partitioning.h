// A sorted sequence of partition start positions (line starts, indicator run starts) in a gap
// buffer, with a pending shift for every start after one partition (the "step"). An edit shifts
// all later starts by moving the step, which costs the distance from the previous edit, not the
// number of partitions.
#pragma once

#include <cstdint>

#include "model/gap_buffer.h"

namespace kavrel::host {

class Partitioning {
public:
    Partitioning() { Reset(); }

    // One empty partition [0, 0].
    void Reset() {
        body_.Clear();
        std::int64_t zero[2] = {0, 0};
        body_.Insert(0, zero, 2);
        stepPartition_ = 1;
        stepLength_ = 0;
    }

    std::int64_t Partitions() const { return body_.Size() - 1; }

    // Start of partition p; p == Partitions() gives the end of the last one.
    std::int64_t PositionFromPartition(std::int64_t p) const {
        std::int64_t value = body_.At(p);
        return p > stepPartition_ ? value + stepLength_ : value;
    }

    // The last partition whose start is at or before pos (0 for pos before everything). Starts
    // may repeat (partitions of length 0): the last of equal ones is taken.
    std::int64_t PartitionFromPosition(std::int64_t pos) const {
        std::int64_t low = 0;
        std::int64_t high = Partitions() - 1;
        if (high <= 0 || pos < PositionFromPartition(1)) return 0;
        if (pos >= PositionFromPartition(high)) return high;
        while (low < high) {
            std::int64_t middle = (low + high + 1) / 2;
            if (PositionFromPartition(middle) <= pos) {
                low = middle;
            } else {
                high = middle - 1;
            }
        }
        return low;
    }

    // A new partition with index p (1 <= p <= Partitions()) starting at pos.
    void InsertPartition(std::int64_t p, std::int64_t pos) {
        std::int64_t raw = p > stepPartition_ ? pos - stepLength_ : pos;
        body_.Insert(p, &raw, 1);
        if (p <= stepPartition_) ++stepPartition_;
    }

    // Removes partitions [p, p + count); p >= 1.
    void RemovePartitions(std::int64_t p, std::int64_t count) {
        if (count <= 0) return;
        if (stepPartition_ >= p) {
            if (stepPartition_ < p + count) {
                // The step boundary falls inside the removed block: settle it just before.
                ApplyStep(p + count - 1);
            }
            stepPartition_ -= count;
            if (stepPartition_ < p - 1) stepPartition_ = p - 1;
        }
        body_.Erase(p, count);
    }

    // Moves every start after partition p by delta.
    void ShiftAfter(std::int64_t p, std::int64_t delta) {
        if (delta == 0) return;
        std::int64_t last = body_.Size() - 1;
        if (stepLength_ == 0) {
            stepPartition_ = p;
            stepLength_ = delta;
            return;
        }
        if (p >= stepPartition_) {
            ApplyStep(p);
            stepLength_ += delta;
            return;
        }
        // p lies before the step: either pull the step back to p or settle it to the end,
        // whichever touches fewer starts.
        if (stepPartition_ - p <= last - stepPartition_) {
            for (std::int64_t i = p + 1; i <= stepPartition_; ++i) body_.Ref(i) -= stepLength_;
            stepPartition_ = p;
            stepLength_ += delta;
        } else {
            ApplyStep(last);
            stepPartition_ = p;
            stepLength_ = delta;
        }
    }

    void SetPartitionStart(std::int64_t p, std::int64_t pos) {
        body_.Ref(p) = p > stepPartition_ ? pos - stepLength_ : pos;
    }

private:
    // Makes the starts up to index `upTo` exact.
    void ApplyStep(std::int64_t upTo) {
        if (upTo <= stepPartition_) return;
        if (stepLength_ != 0) {
            for (std::int64_t i = stepPartition_ + 1; i <= upTo; ++i) body_.Ref(i) += stepLength_;
        }
        stepPartition_ = upTo;
        if (stepPartition_ >= body_.Size() - 1) {
            stepPartition_ = body_.Size() - 1;
            stepLength_ = 0;
        }
    }

    GapBuffer<std::int64_t> body_;
    std::int64_t stepPartition_ = 0;
    std::int64_t stepLength_ = 0;
};

} // namespace kavrel::host

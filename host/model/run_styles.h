// Values over the whole document as runs (one indicator's values): a run starts where the value
// changes. Filling, reading and editing cost the runs touched plus a binary search.
#pragma once

#include <cstdint>
#include <vector>

#include "model/gap_buffer.h"
#include "model/partitioning.h"

namespace kavrel::host {

class RunStyles {
public:
    explicit RunStyles(std::int64_t length);

    std::int64_t Length() const { return starts_.PositionFromPartition(starts_.Partitions()); }
    int ValueAt(std::int64_t pos) const;
    // Start and end of the run holding pos.
    std::int64_t StartRun(std::int64_t pos) const;
    std::int64_t EndRun(std::int64_t pos) const;
    // True when something changed.
    bool Fill(std::int64_t pos, std::int64_t length, int value);
    bool AllZero() const { return Runs() == 1 && values_.At(0) == 0; }

    // Text inserted at pos takes the value of the run it lands in; at a run boundary it extends
    // the run before only when the run after is set too, and at the document start it is 0.
    void InsertSpace(std::int64_t pos, std::int64_t length);
    void DeleteRange(std::int64_t pos, std::int64_t length);

    struct Run {
        std::int64_t start;
        std::int64_t end;
        int value;
    };
    std::vector<Run> NonZeroRuns() const;

private:
    std::int64_t Runs() const { return starts_.Partitions(); }
    std::int64_t RunFromPosition(std::int64_t pos) const;
    std::int64_t SplitAt(std::int64_t pos);
    void MergeWithPrevious(std::int64_t run);

    Partitioning starts_;
    GapBuffer<int> values_;
};

} // namespace kavrel::host

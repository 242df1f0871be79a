/*
 * Keeps one integer per document position as runs: starts_ holds the run boundaries and values_
 * the value of the run with the same index, so both must change in step. Fill and DeleteRange cut
 * runs at the ends of their range with SplitAt, then overwrite or drop whole runs and join equal
 * neighbours, so adjacent runs keep different values. InsertSpace and DeleteRange move the
 * boundaries along with the text. At least one run exists, even for an empty document.
 */
#include "model/run_styles.h"

#include <algorithm>

namespace kavrel::host {

RunStyles::RunStyles(std::int64_t length) {
    // The fresh partition is [0, 0]; moving its end by length gives one run over the whole
    // document.
    starts_.ShiftAfter(0, length);
    values_.InsertFill(0, 1, 0);
}

std::int64_t RunStyles::RunFromPosition(std::int64_t pos) const {
    return starts_.PartitionFromPosition(pos);
}

int RunStyles::ValueAt(std::int64_t pos) const {
    if (pos < 0 || pos >= Length()) return 0;
    return values_.At(RunFromPosition(pos));
}

std::int64_t RunStyles::StartRun(std::int64_t pos) const {
    return starts_.PositionFromPartition(RunFromPosition(pos));
}

std::int64_t RunStyles::EndRun(std::int64_t pos) const {
    return starts_.PositionFromPartition(RunFromPosition(pos) + 1);
}

// Makes a run start at pos and returns its index (Runs() for the document end).
std::int64_t RunStyles::SplitAt(std::int64_t pos) {
    if (pos >= Length()) return Runs();
    std::int64_t run = RunFromPosition(pos);
    if (starts_.PositionFromPartition(run) == pos) return run;
    starts_.InsertPartition(run + 1, pos);
    int value = values_.At(run);
    values_.Insert(run + 1, &value, 1);
    return run + 1;
}

void RunStyles::MergeWithPrevious(std::int64_t run) {
    if (run <= 0 || run >= Runs()) return;
    if (values_.At(run - 1) != values_.At(run)) return;
    starts_.RemovePartitions(run, 1);
    values_.Erase(run, 1);
}

bool RunStyles::Fill(std::int64_t pos, std::int64_t length, int value) {
    // The end comes from the unclamped pos, so a range that begins before the document loses that
    // part: pos -2 with length 5 fills [0, 3).
    std::int64_t end = std::min(pos + length, Length());
    pos = std::max<std::int64_t>(pos, 0);
    if (end <= pos) return false;
    std::int64_t first = RunFromPosition(pos);
    if (values_.At(first) == value && EndRun(pos) >= end) return false;
    // Split at pos first: the split at end inserts behind it, so the index in first stays valid.
    first = SplitAt(pos);
    std::int64_t last = SplitAt(end);
    // One run [pos, end) with the value, then merged with equal neighbours.
    if (last - first > 1) {
        starts_.RemovePartitions(first + 1, last - first - 1);
        values_.Erase(first + 1, last - first - 1);
    }
    values_.Ref(first) = value;
    // The later boundary goes first, since merging run first away would shift the index of the run
    // after it.
    MergeWithPrevious(first + 1);
    MergeWithPrevious(first);
    return true;
}

void RunStyles::InsertSpace(std::int64_t pos, std::int64_t length) {
    if (length <= 0) return;
    std::int64_t run = RunFromPosition(pos);
    if (starts_.PositionFromPartition(run) == pos && Runs() > 0) {
        if (run == 0) {
            if (values_.At(0) != 0) {
                int zero = 0;
                values_.Insert(0, &zero, 1);
                // The new zero run has length 0 until the shift below widens it to [0, length),
                // pushing the old first run back.
                starts_.InsertPartition(1, 0);
            }
            starts_.ShiftAfter(0, length);
        } else if (values_.At(run) != 0) {
            starts_.ShiftAfter(run - 1, length);
        } else {
            starts_.ShiftAfter(run, length);
        }
    } else {
        starts_.ShiftAfter(run, length);
    }
}

void RunStyles::DeleteRange(std::int64_t pos, std::int64_t length) {
    std::int64_t end = std::min(pos + length, Length());
    pos = std::max<std::int64_t>(pos, 0);
    if (end <= pos) return;
    std::int64_t total = Length();
    if (pos == 0 && end == total) {
        starts_.Reset();
        values_.Clear();
        values_.InsertFill(0, 1, 0);
        return;
    }
    std::int64_t first = SplitAt(pos);
    std::int64_t last = SplitAt(end);
    if (first == 0) {
        // Run 0 must keep its start: it takes over the value of the run after the deletion.
        values_.Erase(0, last);
        starts_.RemovePartitions(1, last);
        starts_.ShiftAfter(0, -(end - pos));
    } else {
        values_.Erase(first, last - first);
        starts_.RemovePartitions(first, last - first);
        // Index first now stands at the old end, so the shift begins after first - 1 to bring it
        // back to pos.
        starts_.ShiftAfter(first - 1, -(end - pos));
        MergeWithPrevious(first);
    }
}

std::vector<RunStyles::Run> RunStyles::NonZeroRuns() const {
    std::vector<Run> runs;
    for (std::int64_t run = 0; run < Runs(); ++run) {
        int value = values_.At(run);
        if (value == 0) continue;
        runs.push_back(
            Run{starts_.PositionFromPartition(run), starts_.PositionFromPartition(run + 1), value});
    }
    return runs;
}

} // namespace kavrel::host

// The undo history: steps of insertions and deletions. Grouping and coalescing follow the host's
// control: a begin/end pair (nested pairs close at the outermost end) makes one step, and at top
// level an edit joins the previous step when it continues it (typing on, a backspace or delete
// run).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavrel::host {

struct UndoAction {
    enum class Kind { Insert, Delete };
    Kind kind;
    std::int64_t position;
    std::string bytes;
};

using UndoStep = std::vector<UndoAction>;

class UndoHistory {
public:
    // Records a performed edit; true when it opened a new step.
    bool Record(UndoAction::Kind kind, std::int64_t position, const std::string& bytes);

    void BeginGroup();
    void EndGroup();
    int GroupDepth() const { return depth_; }
    // The next edit opens a new step (after undo, redo, a save point, an emptied history).
    void Break() { boundary_ = true; }

    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < steps_.size(); }
    // Takes the step out of the done part; the caller performs its inverse.
    UndoStep TakeUndo();
    UndoStep TakeRedo();

    void Clear();
    void SetCollecting(bool collecting) { collecting_ = collecting; }
    bool Collecting() const { return collecting_; }

    // Steps done; the host's save point compares against it.
    std::size_t Done() const { return done_; }

private:
    bool Continues(const UndoAction& previous, UndoAction::Kind kind, std::int64_t position,
                   std::int64_t length) const;

    std::vector<UndoStep> steps_;
    std::size_t done_ = 0;
    int depth_ = 0;
    bool boundary_ = true;
    bool collecting_ = true;
};

} // namespace kavrel::host

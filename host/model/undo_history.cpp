/*
 * Files each edit as an action in a list of steps, of which the first done_ can be undone and the
 * rest redone. An edit joins the last step inside a group or when Continues accepts it, unless
 * boundary_ demands a new step. Taking a step only moves done_ and hands out a copy, so the caller
 * performs the change itself.
 */
#include "model/undo_history.h"

namespace kavrel::host {

bool UndoHistory::Continues(const UndoAction& previous, UndoAction::Kind kind,
                            std::int64_t position, std::int64_t length) const {
    if (previous.kind != kind) return false;
    std::int64_t previousLength = static_cast<std::int64_t>(previous.bytes.size());
    if (kind == UndoAction::Kind::Insert) return position == previous.position + previousLength;
    // Only single characters of one or two bytes join a deletion run: backspace or delete.
    if (length != 1 && length != 2) return false;
    // Backspace: after a deletion at 5, one byte at 4 gives 4 + 1 = 5. Forward delete repeats the
    // same position.
    return position + length == previous.position || position == previous.position;
}

bool UndoHistory::Record(UndoAction::Kind kind, std::int64_t position, const std::string& bytes) {
    if (!collecting_) return false;
    // A new edit drops the steps that could still be redone.
    if (done_ < steps_.size()) {
        steps_.resize(done_);
        boundary_ = true;
    }
    bool newStep = boundary_ || steps_.empty();
    if (!newStep && depth_ == 0) {
        newStep = !Continues(steps_.back().back(), kind, position,
                             static_cast<std::int64_t>(bytes.size()));
    }
    if (newStep) {
        steps_.emplace_back();
        ++done_;
        boundary_ = false;
    }
    steps_.back().push_back(UndoAction{kind, position, bytes});
    return newStep;
}

void UndoHistory::BeginGroup() {
    if (depth_ == 0) boundary_ = true;
    ++depth_;
}

void UndoHistory::EndGroup() {
    if (depth_ == 0) return;
    --depth_;
    if (depth_ == 0) boundary_ = true;
}

UndoStep UndoHistory::TakeUndo() {
    if (done_ == 0) return {};
    --done_;
    boundary_ = true;
    return steps_[done_];
}

UndoStep UndoHistory::TakeRedo() {
    if (done_ >= steps_.size()) return {};
    ++done_;
    boundary_ = true;
    return steps_[done_ - 1];
}

void UndoHistory::Clear() {
    steps_.clear();
    done_ = 0;
    boundary_ = true;
}

} // namespace kavrel::host

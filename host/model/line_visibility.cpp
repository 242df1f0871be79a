/*
 * Maps between document lines and display lines by counting one flag per line, with hiddenCount_
 * as the running total of flags set. When that total falls to zero the flags are dropped and line
 * numbers map to themselves. While something is hidden, lines added or removed must be reported
 * here, or the flags slip onto other lines.
 */
#include "model/line_visibility.h"

#include <algorithm>

namespace kavrel::host {

void LineVisibility::SetVisible(std::int64_t first, std::int64_t last, bool visible,
                                std::int64_t lineCount) {
    first = std::max<std::int64_t>(first, 0);
    last = std::min(last, lineCount - 1);
    if (first > last) return;
    if (visible && hiddenCount_ == 0) return;
    if (static_cast<std::int64_t>(hidden_.size()) != lineCount) {
        hidden_.resize(static_cast<std::size_t>(lineCount), 0);
    }
    for (std::int64_t line = first; line <= last; ++line) {
        unsigned char& flag = hidden_[static_cast<std::size_t>(line)];
        unsigned char wanted = visible ? 0 : 1;
        // Lines already in the wanted state are skipped, so hiding a line twice counts it once.
        if (flag == wanted) continue;
        hiddenCount_ += visible ? -1 : 1;
        flag = wanted;
    }
    if (hiddenCount_ == 0) hidden_.clear();
}

void LineVisibility::ShowAll() {
    hidden_.clear();
    hiddenCount_ = 0;
}

void LineVisibility::InsertLines(std::int64_t line, std::int64_t count) {
    if (hiddenCount_ == 0 || count <= 0) return;
    line = std::clamp<std::int64_t>(line, 0, static_cast<std::int64_t>(hidden_.size()));
    // Inserted lines start out visible, so hiddenCount_ stays as it is.
    hidden_.insert(hidden_.begin() + line, static_cast<std::size_t>(count), 0);
}

void LineVisibility::DeleteLines(std::int64_t line, std::int64_t count) {
    if (hiddenCount_ == 0 || count <= 0) return;
    std::int64_t size = static_cast<std::int64_t>(hidden_.size());
    line = std::clamp<std::int64_t>(line, 0, size);
    std::int64_t end = std::min(line + count, size);
    // Flags are 0 or 1, so subtracting them takes off exactly the hidden lines being removed.
    for (std::int64_t i = line; i < end; ++i) hiddenCount_ -= hidden_[static_cast<std::size_t>(i)];
    hidden_.erase(hidden_.begin() + line, hidden_.begin() + end);
    if (hiddenCount_ == 0) hidden_.clear();
}

std::int64_t LineVisibility::DisplayFromDoc(std::int64_t line, std::int64_t lineCount) const {
    line = std::clamp<std::int64_t>(line, 0, lineCount);
    if (hiddenCount_ == 0) return line;
    std::int64_t display = 0;
    std::int64_t end = std::min(line, static_cast<std::int64_t>(hidden_.size()));
    for (std::int64_t i = 0; i < end; ++i) display += hidden_[static_cast<std::size_t>(i)] == 0;
    return display + (line - end);
}

std::int64_t LineVisibility::DocFromDisplay(std::int64_t display, std::int64_t lineCount) const {
    if (display <= 0) return 0;
    if (hiddenCount_ == 0) return std::min(display, std::max<std::int64_t>(lineCount - 1, 0));
    std::int64_t seen = -1;
    std::int64_t lastShown = 0;
    for (std::int64_t line = 0; line < lineCount; ++line) {
        if (!Visible(line)) continue;
        lastShown = line;
        if (++seen == display) return line;
    }
    // The display line lies past the end, so the last shown line stands in.
    return lastShown;
}

} // namespace kavrel::host

// Which document lines are shown (hidden lines are folded away). With nothing hidden it keeps no
// per-line data, so edits cost nothing; display lines are then document lines.
#pragma once

#include <cstdint>
#include <vector>

namespace kavrel::host {

class LineVisibility {
public:
    bool Visible(std::int64_t line) const {
        if (hiddenCount_ == 0 || line < 0 || line >= static_cast<std::int64_t>(hidden_.size()))
            return true;
        return hidden_[static_cast<std::size_t>(line)] == 0;
    }
    bool AnyHidden() const { return hiddenCount_ > 0; }

    void SetVisible(std::int64_t first, std::int64_t last, bool visible, std::int64_t lineCount);
    void ShowAll();
    void InsertLines(std::int64_t line, std::int64_t count);
    void DeleteLines(std::int64_t line, std::int64_t count);

    // Visible lines before `line`: the display line of `line`, or of the next shown line.
    std::int64_t DisplayFromDoc(std::int64_t line, std::int64_t lineCount) const;
    // The document line shown on display line `display`, clamped to the shown lines.
    std::int64_t DocFromDisplay(std::int64_t display, std::int64_t lineCount) const;
    std::int64_t DisplayCount(std::int64_t lineCount) const { return lineCount - hiddenCount_; }

private:
    std::vector<unsigned char> hidden_; // empty while nothing is hidden
    std::int64_t hiddenCount_ = 0;
};

} // namespace kavrel::host

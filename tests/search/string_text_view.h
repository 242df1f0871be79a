// A TextView over a string, with the control's lines: a line ends after LF, CRLF or a lone CR.
// It can hide its contiguous bytes, so that tests run the searches' other way of reading too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "search/search.h"

namespace kavrel::host::test {

class StringTextView : public TextView {
public:
    explicit StringTextView(std::string text, bool contiguous = true)
        : text_(std::move(text)), contiguous_(contiguous) {
        starts_.push_back(0);
        for (std::size_t i = 0; i < text_.size(); ++i) {
            const bool lineEnds =
                text_[i] == '\n' ||
                (text_[i] == '\r' && (i + 1 >= text_.size() || text_[i + 1] != '\n'));
            if (lineEnds) starts_.push_back(static_cast<std::int64_t>(i + 1));
        }
    }

    std::int64_t Length() const override { return static_cast<std::int64_t>(text_.size()); }
    unsigned char ByteAt(std::int64_t pos) const override {
        if (pos < 0 || pos >= Length()) return 0;
        return static_cast<unsigned char>(text_[static_cast<std::size_t>(pos)]);
    }
    std::int64_t LineCount() const override { return static_cast<std::int64_t>(starts_.size()); }
    std::int64_t LineFromPosition(std::int64_t pos) const override {
        pos = std::clamp<std::int64_t>(pos, 0, Length());
        return (std::upper_bound(starts_.begin(), starts_.end(), pos) - starts_.begin()) - 1;
    }
    std::int64_t LineStart(std::int64_t line) const override {
        if (line < 0) return 0;
        if (line >= LineCount()) return Length();
        return starts_[static_cast<std::size_t>(line)];
    }
    std::int64_t LineEnd(std::int64_t line) const override {
        if (line < 0) return 0;
        if (line + 1 >= LineCount()) return Length();
        std::int64_t end = starts_[static_cast<std::size_t>(line + 1)] - 1; // on the last EOL byte
        if (text_[static_cast<std::size_t>(end)] == '\n' && end > LineStart(line) &&
            text_[static_cast<std::size_t>(end - 1)] == '\r') {
            --end;
        }
        return end;
    }
    const char* ContiguousBytes() const override { return contiguous_ ? text_.data() : nullptr; }

private:
    std::string text_;
    bool contiguous_;
    std::vector<std::int64_t> starts_;
};

} // namespace kavrel::host::test

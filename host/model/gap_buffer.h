// A gap buffer: a contiguous array with one movable hole, so that edits near the previous edit
// cost only the bytes between them, and reads are a single comparison away from an array access.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace kavrel::host {

template <typename T> class GapBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    std::int64_t Size() const { return static_cast<std::int64_t>(data_.size()) - gapLength_; }

    T At(std::int64_t index) const {
        return index < gapStart_ ? data_[index] : data_[index + gapLength_];
    }
    T& Ref(std::int64_t index) {
        return index < gapStart_ ? data_[index] : data_[index + gapLength_];
    }

    void Insert(std::int64_t index, const T* values, std::int64_t count) {
        if (count <= 0) return;
        MakeRoom(index, count);
        std::memcpy(data_.data() + gapStart_, values, sizeof(T) * count);
        gapStart_ += count;
        gapLength_ -= count;
    }
    void InsertFill(std::int64_t index, std::int64_t count, T value) {
        if (count <= 0) return;
        MakeRoom(index, count);
        std::fill_n(data_.data() + gapStart_, count, value);
        gapStart_ += count;
        gapLength_ -= count;
    }
    void Erase(std::int64_t index, std::int64_t count) {
        if (count <= 0) return;
        if (index == 0 && count == Size()) {
            Clear();
            return;
        }
        MoveGap(index);
        gapLength_ += count;
    }
    void Clear() {
        data_.clear();
        gapStart_ = 0;
        gapLength_ = 0;
    }

    // Copies [index, index + count) to out; the range must lie inside the buffer.
    void Copy(std::int64_t index, std::int64_t count, T* out) const {
        if (count <= 0) return;
        std::int64_t end = index + count;
        if (end <= gapStart_) {
            std::memcpy(out, data_.data() + index, sizeof(T) * count);
        } else if (index >= gapStart_) {
            std::memcpy(out, data_.data() + index + gapLength_, sizeof(T) * count);
        } else {
            std::int64_t before = gapStart_ - index;
            std::memcpy(out, data_.data() + index, sizeof(T) * before);
            std::memcpy(out + before, data_.data() + gapStart_ + gapLength_,
                        sizeof(T) * (count - before));
        }
    }

    // A pointer to `count` contiguous elements from index (moves the gap out of the way).
    const T* RangePointer(std::int64_t index, std::int64_t count) {
        if (index < gapStart_ && index + count > gapStart_) MoveGap(index + count);
        return data_.data() + (index < gapStart_ ? index : index + gapLength_);
    }

    // All elements as one block when the gap is at the end already, else null.
    const T* ContiguousOrNull() const {
        if (gapStart_ != Size()) return nullptr;
        return data_.empty() ? nullptr : data_.data();
    }
    void MoveGapToEnd() { MoveGap(Size()); }

private:
    void MoveGap(std::int64_t index) {
        if (index == gapStart_) return;
        T* base = data_.data();
        if (index < gapStart_) {
            std::memmove(base + index + gapLength_, base + index, sizeof(T) * (gapStart_ - index));
        } else {
            std::memmove(base + gapStart_, base + gapStart_ + gapLength_,
                         sizeof(T) * (index - gapStart_));
        }
        gapStart_ = index;
    }
    void MakeRoom(std::int64_t index, std::int64_t count) {
        if (gapLength_ < count) {
            // Grow with the gap at the end, then move it; growth is geometric so appends are cheap.
            MoveGap(Size());
            std::int64_t size = Size();
            std::int64_t wanted = std::max<std::int64_t>(size + count + size / 2 + 16,
                                                         static_cast<std::int64_t>(data_.size()));
            data_.resize(static_cast<std::size_t>(wanted));
            gapLength_ = wanted - size;
        }
        MoveGap(index);
    }

    std::vector<T> data_;
    std::int64_t gapStart_ = 0;
    std::int64_t gapLength_ = 0;
};

} // namespace kavrel::host

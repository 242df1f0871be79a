// The companion tool's configuration record, as it stands at the start of the named mapping.
#pragma once

#include <cstdint>

namespace kavrel {

constexpr int SharedConfigSize = 31;

// The byte of the record that holds switches, each off in a record that predates it, so that an
// older tool's record (zeros there) keeps everything as it was.
constexpr int ConfigFlagsOffset = 8;
// The IDE draws its own highlight of the selected word: the library leaves the selection alone.
constexpr unsigned char ConfigFlagHighlightOff = 0x01;

struct SharedConfig {
    unsigned char Bytes[SharedConfigSize] = {};

    std::int64_t Stamp() const { return Field(0); }
    std::int64_t SeparatorWidth() const { return Field(15); }
    std::int64_t HighlightColour() const { return Field(23); }
    bool HighlightOff() const { return (Bytes[ConfigFlagsOffset] & ConfigFlagHighlightOff) != 0; }

private:
    std::int64_t Field(int offset) const {
        std::uint64_t value = 0;
        for (int i = 7; i >= 0; --i) value = (value << 8) | Bytes[offset + i];
        return static_cast<std::int64_t>(value);
    }
};

std::intptr_t RefreshSharedConfig();

} // namespace kavrel

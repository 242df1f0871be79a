// The companion tool's configuration record, as it stands at the start of the named mapping.
#pragma once

#include <cstdint>

#include "hook/tool_contract.h"

namespace kavrel {

struct SharedConfig {
    unsigned char Bytes[contract::ConfigRecordSize] = {};

    std::int64_t Stamp() const { return contract::ReadField(Bytes, contract::StampOffset); }
    std::int64_t SeparatorWidth() const {
        return contract::ReadField(Bytes, contract::SeparatorWidthOffset);
    }
    std::int64_t HighlightColour() const {
        return contract::ReadField(Bytes, contract::HighlightColourOffset);
    }
    bool HighlightOff() const {
        return (Bytes[contract::SwitchesOffset] & contract::SwitchHighlightOff) != 0;
    }
};

std::intptr_t RefreshSharedConfig();

} // namespace kavrel

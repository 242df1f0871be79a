// Reading a whole input, file or stream, within a size limit.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "formatter/file_identity.h"

namespace kavrel::formatter {

// Inputs above this many bytes are refused unless the limit is raised (--max-size): formatting
// takes some four to six times the input in memory (the file, the editor's copy and the result),
// and a device such as /dev/zero never ends.
inline constexpr std::uint64_t kDefaultSizeLimit = 32ull << 20;

struct ReadResult {
    bool ok = false;
    std::string bytes;
    std::string error; // the reason, without the path
    FileIdentity identity;
};

// Reads at most sizeLimit bytes; a longer input is an error.
ReadResult ReadWholeFile(const std::string& path, std::uint64_t sizeLimit = kDefaultSizeLimit);
ReadResult ReadWholeStream(std::istream& in, std::uint64_t sizeLimit = kDefaultSizeLimit);
std::string TooLargeReason(std::uint64_t sizeLimit);

} // namespace kavrel::formatter

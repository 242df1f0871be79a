// Reading a whole input, file or stream, within a size limit.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "formatter/file_identity.h"

namespace kavrel::formatter {

// Inputs above this many bytes are refused unless the limit is raised (--max-size): formatting
// takes three to four times the input in memory (the file, the editor's copy and the result),
// and a device such as /dev/zero never ends.
inline constexpr std::uint64_t kDefaultSizeLimit = 32ull << 20;

struct ReadResult {
    bool ok = false;
    std::string bytes;
    std::string error; // the reason, without the path
    FileIdentity identity;
};

enum class FileKinds : std::uint8_t {
    Any,        // a file named by the user: a pipe or a device is read as well (<(cmd), /dev/stdin)
    RegularOnly // a file found by a walk, or a configuration file: it is opened without waiting
                // and read only when it is a regular file, so that a named pipe or a device put
                // in its place cannot make the run hang or read for ever
};

// Reads at most sizeLimit bytes; a longer input is an error.
ReadResult ReadWholeFile(const std::string& path, std::uint64_t sizeLimit = kDefaultSizeLimit,
                         FileKinds kinds = FileKinds::Any);

// What a path that is no regular file is, for messages: "a named pipe", "a device", ...
std::string KindOfFile(const std::string& path);
#ifndef _WIN32
// The same from a stat mode.
std::string KindOfMode(unsigned mode);
#endif
ReadResult ReadWholeStream(std::istream& in, std::uint64_t sizeLimit = kDefaultSizeLimit);
// Reads a descriptor to its end. A failed read is an error (a stream would take it for the end
// of the input, and a cut input would pass for a whole one).
ReadResult ReadWholeDescriptor(int fd, std::uint64_t sizeLimit = kDefaultSizeLimit);
std::string TooLargeReason(std::uint64_t sizeLimit);

} // namespace kavrel::formatter

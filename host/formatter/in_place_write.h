// -i: replacing a file by its formatted text, whole or not at all.
#pragma once

#include <string>
#include <string_view>

#include "formatter/file_read.h"

namespace kavrel::formatter {

// Why -i must not rewrite path at all, whatever formatting would do, or "": only regular files
// are rewritten (a FIFO, device or socket is not even read).
std::string NotRewritableKind(const std::string& path);

// Writes a temporary file in the same folder, flushes it to the disk and renames it over the
// file, which keeps its permissions, owner and group; a link is followed, so the link stays a
// link. The file is refused, untouched, when it is read-only for this user, has several hard
// links, its owner or group could not be kept, or it is no longer the file that was read
// (original: its identity and bytes then). On failure the file is as it was and the temporary is
// gone. Returns the reason of a failure, or "".
std::string ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                                  const ReadResult& original);

} // namespace kavrel::formatter

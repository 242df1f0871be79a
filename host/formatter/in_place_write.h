// -i: replacing a file by its formatted text, whole or not at all.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
//
// The formatted text takes the file's name by an exchange where the system can swap two names
// (Linux renameat2 RENAME_EXCHANGE; otherwise a rename): the original, then under the
// temporary's name, is compared once more with what was read, and if anything reached it after
// the last look, the two swap back and the file is reported as changed. What is not seen: a
// write through a descriptor still open after that comparison, into the old file.
//
// The temporary's bytes reach the disk before the rename, so that the name never stands for a
// text that is not whole. The rename itself reaches the disk with its folder, which is left to
// FlushFolders: a run flushes each folder it rewrote files in once, at its end. Until then a
// crash can only bring back the file as it was, whole.
std::string ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                                  const ReadResult& original);

// Flushes each folder to the disk, so that the renames in it last.
void FlushFolders(const std::vector<std::string>& folders);

// For tests: the moments of a rewrite at which another program's write is hardest to see.
enum class RewriteMoment : std::uint8_t {
    BeforeReplacing, // the last look found the file as it was read
    AfterExchanging  // the formatted text has the name, the original is under the temporary's
};
// Called with the moment and the file's path; an empty function stops it.
void SetRewriteObserver(std::function<void(RewriteMoment, const std::string&)> observer);

} // namespace kavrel::formatter

// -i: replacing a file by its formatted text, whole or not at all.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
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

// Rewrites made in two steps, so that their waits for the disk overlap: Add writes a file's
// temporary and starts it on its way to the disk; Finish flushes every temporary added, waiting
// for each, and only then takes the last look at each file and renames its temporary over it, as
// ReplaceFileAtomically does. Each temporary is thus whole on the disk before its rename. Until
// Finish the temporaries are held for the interruption clean-up (at most
// temporaries::kHeldAtOnce at once); one that is not renamed is removed, by Finish, by the
// destructor, or by that clean-up. Where the originals' space takes the system a while to give
// back, that is done beside the next files' work rather than in their way.
class RewriteBatch {
public:
    RewriteBatch();
    ~RewriteBatch();
    RewriteBatch(const RewriteBatch&) = delete;
    RewriteBatch& operator=(const RewriteBatch&) = delete;

    // "" when path's rewrite waits for Finish, or the reason it is not rewritten; the file is then
    // as it was and no temporary is left. tag names the rewrite in Finish's outcomes.
    std::string Add(std::size_t tag, const std::string& path, std::string_view bytes,
                    ReadResult original);
    std::size_t Size() const;
    // Each rewrite added since the last Finish, in the order added: its tag and "" when the file
    // now holds the formatted text, or the reason of its failure.
    std::vector<std::pair<std::size_t, std::string>> Finish();

    struct State; // the system's own part, which ReplaceFileAtomically uses alone

private:
    std::unique_ptr<State> state_;
};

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

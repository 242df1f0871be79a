// The temporaries -i writes beside a file before renaming them over it: their names, and the
// clean-up of those an interrupted run left behind.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/file_identity.h"

namespace kavrel::formatter {

// ".NAME.kavrel-" then six characters that make it unique (mkstemp's XXXXXX, or a number).
inline constexpr std::string_view kTemporaryMark = ".kavrel-";

// The temporary's path for target with the unique part still "XXXXXX", as mkstemp takes it.
std::string TemporaryTemplate(const std::filesystem::path& target);

// Whether a file name is one TemporaryTemplate makes.
bool IsTemporaryName(std::string_view name);

// The real folder of each file a rewrite replaces, where it puts its temporary (the folder of the
// file a link leads to), or "" where there is none (Windows: no clean-up there). Each folder a
// path names is resolved once: a file that is no link lies in the real folder of its path's
// folder, and a run over thousands of files in a few folders pays a look at each file, not a
// resolution of every part of its path.
class RealFolders {
public:
    std::string Of(const std::string& path);

private:
    std::map<std::string, std::string> resolved_; // a path's folder, as named: its real folder
};

// Removes the temporaries an interrupted rewrite left in folder: regular files of this user named
// as the rewrite names them and untouched for over an hour, nothing else. Returns the paths
// removed.
std::vector<std::string> RemoveStaleTemporaries(const std::string& folder);

// The temporaries each process of the run holds at the moment, so that an interrupted run removes
// them: this process's own, and those of its workers, which share the list through a mapping.
// Everything a signal handler calls here is async-signal-safe.
namespace temporaries {

// How many temporaries one process holds at most: a batch of rewrites is written, then flushed,
// then renamed, and each of its temporaries is held until its rename.
inline constexpr unsigned kHeldAtOnce = 32;

// Room for the temporaries of `workers` worker processes, made before they are started (the
// parent's own place needs none). False when the mapping cannot be made.
bool PrepareForWorkers(unsigned workers);
void ReleaseWorkers();
// In a worker just started: its place in the list, 1 to workers. In the parent: the worker's
// process ID, so that an interrupted parent can stop it.
void BecomeWorker(unsigned place);
void WorkerStarted(unsigned place, long pid);

// The temporary this process has made; it is removed when the run is interrupted. Returns its
// place among this process's (below kHeldAtOnce), or -1 when all are taken.
int Hold(const char* path);
// The temporary now holds the original file (after an exchange), as it was read: it may be
// removed only while it is still that (a write that reached it since would be lost).
void HoldsOriginal(int held, const FileIdentity& original);
// The temporary holds what it was made for again (the exchange was undone).
void HoldsTemporary(int held);
// The temporary is gone or renamed: nothing to remove.
void Release(int held);

// Removes the temporaries a worker that died left (the parent, on learning it died).
void RemoveWorkers(unsigned place);

// SIGINT, SIGTERM and SIGHUP (Ctrl+C and the console's close on Windows) remove the temporaries
// of the run before it ends as the signal says. For the program itself, not for a library user.
void RemoveOnInterrupt();

// For the tests: the temporaries this process holds.
std::vector<std::string> Held();

} // namespace temporaries

} // namespace kavrel::formatter

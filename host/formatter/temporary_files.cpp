#include "formatter/temporary_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <new>
#include <system_error>

#include <atomic>
#include <csignal>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace kavrel::formatter {

namespace {

constexpr std::size_t kTemporarySuffixLength = 6; // mkstemp's XXXXXX

} // namespace

std::string TemporaryTemplate(const fs::path& target) {
    return (target.parent_path() /
            ("." + target.filename().string() + std::string(kTemporaryMark) + "XXXXXX"))
        .string();
}

bool IsTemporaryName(std::string_view name) {
    if (name.size() < 2 + kTemporaryMark.size() + kTemporarySuffixLength || name[0] != '.')
        return false;
    const std::string_view suffix = name.substr(name.size() - kTemporarySuffixLength);
    if (!std::all_of(suffix.begin(), suffix.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; }))
        return false;
    return name.substr(name.size() - kTemporarySuffixLength - kTemporaryMark.size(),
                       kTemporaryMark.size()) == kTemporaryMark;
}

#ifndef _WIN32

namespace {

constexpr long long kStaleTemporarySeconds = 3600;

} // namespace

std::string RealFolders::Of(const std::string& path) {
    std::error_code error;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) {
        const fs::path target = fs::canonical(path, error);
        return error ? std::string() : target.parent_path().string();
    }
    fs::path named = fs::path(path).parent_path();
    if (named.empty()) named = ".";
    const auto [at, added] = resolved_.try_emplace(named.string());
    if (added) {
        const fs::path folder = fs::canonical(named, error);
        at->second = error ? std::string() : folder.string();
    }
    return at->second;
}

std::vector<std::string> RemoveStaleTemporaries(const std::string& folder) {
    std::vector<std::string> removed;
    std::error_code error;
    const auto now = std::chrono::system_clock::now();
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!IsTemporaryName(name)) continue;
        struct stat info {};
        if (lstat(it->path().c_str(), &info) != 0) continue;
        const auto modified = std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec);
        const bool stale = now - modified > std::chrono::seconds(kStaleTemporarySeconds);
        if (!S_ISREG(info.st_mode) || info.st_uid != geteuid() || info.st_nlink != 1 || !stale)
            continue;
        if (unlink(it->path().c_str()) == 0) removed.push_back(it->path().string());
    }
    return removed;
}

#else

std::string RealFolders::Of(const std::string&) {
    return {};
}

std::vector<std::string> RemoveStaleTemporaries(const std::string&) {
    return {};
}

#endif

namespace temporaries {

namespace {

enum State : int { kNone = 0, kHeld = 1, kOriginal = 2 };

// One process's temporaries, each in its place: its path is written before its state says it is
// there. The paths come last and are not written at construction, so that making room for many
// workers touches little memory (a mapping starts as zeros, and so does a static).
struct Place {
    std::atomic<long> pid{0};
    std::atomic<int> states[kHeldAtOnce] = {};
    FileIdentity originals[kHeldAtOnce]; // of a kOriginal temporary
    char paths[kHeldAtOnce][4096];
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<long>::is_always_lock_free,
              "read by signal handlers and across processes");

Place parentPlace;
Place* workerPlaces = nullptr; // shared with the workers; [0] is worker 1
unsigned workerCount = 0;
Place* own = &parentPlace;
bool isWorker = false;

void RemoveIfHeld(Place& place, unsigned held) {
    const int state = place.states[held].load();
    if (state == kNone) return;
    const char* path = place.paths[held];
#ifndef _WIN32
    if (state == kOriginal) {
        // The original swapped out by an exchange whose check did not finish: it goes only when
        // nothing has written to it since it was read (the formatted text has its name).
        struct stat info {};
        if (stat(path, &info) != 0 ||
            !SameFileUnchanged(IdentityOfStat(info), place.originals[held]))
            return;
    }
#else
    if (state == kOriginal) return;
#endif
#ifdef _WIN32
    static wchar_t wide[4096];
    if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, 4096) > 0) DeleteFileW(wide);
#else
    unlink(path);
#endif
    place.states[held].store(kNone);
}

void RemoveIfHeld(Place& place) {
    for (unsigned held = 0; held < kHeldAtOnce; ++held) RemoveIfHeld(place, held);
}

bool Valid(int held) {
    return held >= 0 && held < static_cast<int>(kHeldAtOnce);
}

#ifndef _WIN32

void OnInterrupt(int signal) {
    const int savedErrno = errno;
    if (!isWorker) {
        // Each worker removes its own temporary when told to stop, unless it is in the middle of
        // an exchange, which it finishes first; one that died already is cleaned up after.
        for (unsigned i = 0; i < workerCount; ++i) {
            const long pid = workerPlaces[i].pid.load();
            if (pid > 0) kill(static_cast<pid_t>(pid), SIGTERM);
        }
        for (unsigned i = 0; i < workerCount; ++i) {
            const long pid = workerPlaces[i].pid.load();
            if (pid > 0) waitpid(static_cast<pid_t>(pid), nullptr, 0);
            RemoveIfHeld(workerPlaces[i]);
        }
    }
    RemoveIfHeld(*own);
    errno = savedErrno;
    std::signal(signal, SIG_DFL);
    raise(signal);
}

#else

BOOL WINAPI OnConsoleEvent(DWORD) {
    RemoveIfHeld(*own);
    return FALSE; // and the default handler ends the process
}

#endif

} // namespace

bool PrepareForWorkers(unsigned workers) {
#ifdef _WIN32
    (void)workers;
    return false;
#else
    ReleaseWorkers();
    void* memory = mmap(nullptr, sizeof(Place) * workers, PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return false;
    workerPlaces = static_cast<Place*>(memory);
    for (unsigned i = 0; i < workers; ++i) new (&workerPlaces[i]) Place; // the paths untouched
    workerCount = workers;
    return true;
#endif
}

void ReleaseWorkers() {
#ifndef _WIN32
    if (workerPlaces == nullptr) return;
    const unsigned count = workerCount;
    Place* places = workerPlaces;
    workerCount = 0;
    workerPlaces = nullptr;
    munmap(places, sizeof(Place) * count);
#endif
}

void BecomeWorker(unsigned place) {
    isWorker = true;
    // Without the shared list the worker still removes its own temporaries when interrupted.
    if (workerPlaces != nullptr && place >= 1 && place <= workerCount)
        own = &workerPlaces[place - 1];
    for (auto& state : own->states) state.store(kNone);
}

void WorkerStarted(unsigned place, long pid) {
    if (workerPlaces != nullptr && place >= 1 && place <= workerCount)
        workerPlaces[place - 1].pid.store(pid);
}

int Hold(const char* path) {
    for (unsigned held = 0; held < kHeldAtOnce; ++held) {
        if (own->states[held].load() != kNone) continue;
        char* copy = own->paths[held];
        std::strncpy(copy, path, sizeof own->paths[held] - 1);
        copy[sizeof own->paths[held] - 1] = '\0';
        own->states[held].store(kHeld);
        return static_cast<int>(held);
    }
    return -1;
}

void HoldsOriginal(int held, const FileIdentity& original) {
    if (!Valid(held)) return;
    own->originals[held] = original;
    own->states[held].store(kOriginal);
}

void HoldsTemporary(int held) {
    if (Valid(held)) own->states[held].store(kHeld);
}

void Release(int held) {
    if (Valid(held)) own->states[held].store(kNone);
}

void RemoveWorkers(unsigned place) {
    if (workerPlaces == nullptr || place < 1 || place > workerCount) return;
    workerPlaces[place - 1].pid.store(0);
    RemoveIfHeld(workerPlaces[place - 1]);
}

void RemoveOnInterrupt() {
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, signal);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal the caller ignores stays ignored (nohup, a shell's background job).
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
#endif
}

std::vector<std::string> Held() {
    std::vector<std::string> held;
    for (unsigned i = 0; i < kHeldAtOnce; ++i)
        if (own->states[i].load() != kNone) held.emplace_back(own->paths[i]);
    return held;
}

} // namespace temporaries

} // namespace kavrel::formatter

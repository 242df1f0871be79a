#include "formatter/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <numeric>
#include <string_view>

#include "formatter/temporary_files.h"

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/mman.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kavrel::formatter {

namespace {

// How many pending results a process holds before it settles them; 0 when none are kept.
unsigned PendingRoom(const Settling& settling) {
    return settling.settle ? std::max(settling.maxPending, 1u) : 0;
}

// The pending results one process holds until they are settled.
class Settler {
public:
    Settler(const Settling& settling, std::uint8_t lostStatus)
        : settling_(settling), lostStatus_(lostStatus) {}

    // Keeps a pending result (true), or leaves a final one to be delivered now (false).
    bool Keep(std::size_t index, JobResult& result) {
        if (!result.pending || !settling_.settle) {
            result.pending = false;
            return false;
        }
        pending_.emplace_back(index, std::move(result));
        return true;
    }
    std::size_t Count() const { return pending_.size(); }
    bool Due() const { return settling_.settle && pending_.size() >= PendingRoom(settling_); }
    // Every pending job ended: their final results, to be delivered.
    PendingJobs Settle() {
        PendingJobs settled = std::move(pending_);
        pending_.clear();
        if (settled.empty()) return settled;
        try {
            settling_.settle(settled);
        } catch (const std::bad_alloc&) {
            for (auto& [index, result] : settled)
                result = {lostStatus_, "not formatted: out of memory", {}};
        } catch (const std::exception& e) {
            for (auto& [index, result] : settled)
                result = {lostStatus_, std::string("not formatted: ") + e.what(), {}};
        }
        for (auto& [index, result] : settled) result.pending = false;
        return settled;
    }

private:
    const Settling& settling_;
    const std::uint8_t lostStatus_;
    PendingJobs pending_;
};

void RunHere(std::size_t count, const std::function<JobResult(std::size_t)>& job,
             const std::function<void(std::size_t, JobResult)>& done, const Settling& settling,
             std::uint8_t lostStatus) {
    Settler settler(settling, lostStatus);
    auto deliver = [&](PendingJobs settled) {
        for (auto& [index, result] : settled) done(index, std::move(result));
    };
    for (std::size_t i = 0; i < count; ++i) {
        JobResult result = job(i);
        if (!settler.Keep(i, result)) done(i, std::move(result));
        if (settler.Due()) deliver(settler.Settle());
    }
    deliver(settler.Settle());
}

} // namespace

std::vector<std::size_t> TakingOrder(const std::vector<std::uint64_t>& weights, unsigned workers) {
    const std::uint64_t total = std::accumulate(weights.begin(), weights.end(), std::uint64_t{0});
    const std::uint64_t heavy = total / (4 * std::uint64_t{std::max(workers, 1u)});
    std::vector<std::size_t> order(weights.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_partition(order.begin(), order.end(),
                          [&](std::size_t i) { return weights[i] > heavy; });
    const auto firstLight = std::find_if(order.begin(), order.end(),
                                         [&](std::size_t i) { return weights[i] <= heavy; });
    std::stable_sort(order.begin(), firstLight,
                     [&](std::size_t a, std::size_t b) { return weights[a] > weights[b]; });
    return order;
}

#ifdef _WIN32

unsigned AvailableWorkers() {
    return 1;
}

void RunJobs(const std::vector<std::uint64_t>& weights, unsigned,
             const std::function<JobResult(std::size_t)>& job,
             const std::function<void(std::size_t, JobResult)>& done, std::uint8_t lostStatus,
             const Settling& settling) {
    RunHere(weights.size(), job, done, settling, lostStatus);
}

#else

namespace {

// A result on the pipe: index (8 bytes), status (1), error length (8), error, output length (8),
// output; numbers in the machine's own byte order, as both ends are this program.
void AppendNumber(std::string& record, std::uint64_t value) {
    record.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The record's head: everything before the output, whose length ends it.
std::string RecordHead(std::size_t index, const JobResult& result) {
    std::string head;
    head.reserve(25 + result.error.size());
    AppendNumber(head, index);
    head += static_cast<char>(result.status);
    AppendNumber(head, result.error.size());
    head += result.error;
    AppendNumber(head, result.output.size());
    return head;
}

// The length of the whole record at the front of buffer, once its head is there (0 before).
std::size_t RecordLength(const std::string& buffer) {
    if (buffer.size() < 17) return 0;
    std::uint64_t errorLength, outputLength;
    std::memcpy(&errorLength, buffer.data() + 9, sizeof errorLength);
    if (buffer.size() < 25 + errorLength) return 0;
    std::memcpy(&outputLength, buffer.data() + 17 + errorLength, sizeof outputLength);
    return 25 + errorLength + outputLength;
}

// Takes one whole record off the front of buffer, if it holds one.
bool DecodeResult(std::string& buffer, std::size_t& index, JobResult& result,
                  std::uint8_t lostStatus) {
    auto numberAt = [&](std::size_t offset) {
        std::uint64_t value;
        std::memcpy(&value, buffer.data() + offset, sizeof value);
        return value;
    };
    const std::size_t total = RecordLength(buffer);
    if (total == 0 || buffer.size() < total) return false;
    const std::uint64_t errorLength = numberAt(9);
    const std::uint64_t outputLength = total - 25 - errorLength;
    index = numberAt(0);
    try {
        result.status = static_cast<std::uint8_t>(buffer[8]);
        result.error = buffer.substr(17, errorLength);
        if (total == buffer.size()) {
            // The usual case, one record in the buffer: its output is taken without a copy.
            buffer.erase(0, 25 + errorLength);
            result.output = std::move(buffer);
            buffer.clear();
            return true;
        }
        result.output = buffer.substr(25 + errorLength, outputLength);
    } catch (const std::bad_alloc&) {
        result = {lostStatus, "not formatted: out of memory", {}};
    }
    buffer.erase(0, total);
    return true;
}

bool WriteAll(int fd, std::string_view data) {
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// The output goes out from where it is, not copied into one record: a job's output may be most
// of the memory the worker may have.
bool WriteRecord(int fd, std::size_t index, const JobResult& result) {
    return WriteAll(fd, RecordHead(index, result)) && WriteAll(fd, result.output);
}

// What the workers share, in one mapping: the next place in the taking order, then for each worker
// the job it is running and those it holds pending (each its index plus one; zero when none), so
// that a worker that dies costs those jobs alone.
class SharedCounters {
public:
    SharedCounters(unsigned workers, unsigned maxPending)
        : perWorker_(1 + std::size_t{maxPending}),
          size_(sizeof(Cell) * (1 + std::size_t{workers} * perWorker_)) {
        void* memory =
            mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) return;
        cells_ = static_cast<Cell*>(memory);
        for (std::size_t i = 0; i < size_ / sizeof(Cell); ++i) new (&cells_[i]) Cell(0);
    }
    ~SharedCounters() {
        if (cells_ != nullptr) munmap(cells_, size_);
    }
    SharedCounters(const SharedCounters&) = delete;
    SharedCounters& operator=(const SharedCounters&) = delete;

    bool Mapped() const { return cells_ != nullptr; }
    std::atomic<std::uint64_t>& Next() { return cells_[0]; }
    // Cell 0 of a worker's: the job it is running; cells 1 to maxPending: those it holds pending.
    std::atomic<std::uint64_t>& Owed(unsigned slot, std::size_t cell) {
        return cells_[1 + slot * perWorker_ + cell];
    }
    std::size_t PerWorker() const { return perWorker_; }

private:
    using Cell = std::atomic<std::uint64_t>;
    static_assert(Cell::is_always_lock_free, "the workers share counters across processes");
    std::size_t perWorker_;
    std::size_t size_;
    Cell* cells_ = nullptr;
};

std::string HowItEnded(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        const int number = WTERMSIG(status);
        const char* name = sigabbrev_np(number);
        return "was killed by signal " +
               (name ? "SIG" + std::string(name) : std::to_string(number)) + " (" +
               strsignal(number) + ")";
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    return "ended early";
}

struct Worker {
    pid_t pid = -1;
    int fd = -1;
    std::string buffer;
};

// The workers of one run and the parent's side of their pipes.
class WorkerProcesses {
public:
    WorkerProcesses(const std::vector<std::size_t>& order, unsigned workers, SharedCounters& shared,
                    const std::function<JobResult(std::size_t)>& job,
                    const std::function<void(std::size_t, JobResult)>& done,
                    std::uint8_t lostStatus, const Settling& settling)
        : order_(order), shared_(shared), job_(job), done_(done), lostStatus_(lostStatus),
          settling_(settling), answered_(order.size(), false), pool_(workers), parent_(getpid()) {}

    void Run() {
        for (unsigned slot = 0; slot < pool_.size(); ++slot) alive_ += Start(slot) ? 1 : 0;
        while (alive_ > 0 && WaitForResults()) {
        }
        RunWhatNoWorkerTook();
    }

private:
    std::size_t Count() const { return order_.size(); }

    bool Start(unsigned slot) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        for (std::size_t cell = 0; cell < shared_.PerWorker(); ++cell)
            shared_.Owed(slot, cell).store(0);
        // An interruption in between would find the new worker neither stopped nor its own.
        sigset_t held, before;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
        sigprocmask(SIG_BLOCK, &held, &before);
        const pid_t pid = fork();
        if (pid == 0) {
            temporaries::BecomeWorker(slot + 1);
            sigprocmask(SIG_SETMASK, &before, nullptr);
            close(fds[0]);
            WorkLoop(slot, fds[1]);
        }
        if (pid > 0) temporaries::WorkerStarted(slot + 1, pid);
        sigprocmask(SIG_SETMASK, &before, nullptr);
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            return false;
        }
        pool_[slot] = {pid, fds[0], {}};
        return true;
    }

    // The worker's whole life: jobs taken from the shared counter until none is left.
    [[noreturn]] void WorkLoop(unsigned slot, int fd) {
#ifdef __linux__
        // A worker ends with the run: killed, the parent must not leave workers rewriting files
        // behind it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent_) _exit(1);
#endif
        for (const auto& other : pool_)
            if (other.fd >= 0) close(other.fd);
        signal(SIGPIPE, SIG_DFL);
        Settler settler(settling_, lostStatus_);
        auto send = [&](std::size_t index, const JobResult& result) {
            if (!WriteRecord(fd, index, result)) _exit(1);
        };
        auto sendSettled = [&] {
            for (const auto& [index, result] : settler.Settle()) send(index, result);
            for (std::size_t cell = 1; cell < shared_.PerWorker(); ++cell)
                shared_.Owed(slot, cell).store(0);
        };
        while (true) {
            const std::uint64_t place = shared_.Next().fetch_add(1);
            if (place >= Count()) break;
            const std::size_t index = order_[place];
            shared_.Owed(slot, 0).store(index + 1);
            JobResult result;
            try {
                result = job_(index);
            } catch (const std::bad_alloc&) {
                result = {lostStatus_, "not formatted: out of memory", {}};
            }
            if (settler.Keep(index, result))
                shared_.Owed(slot, settler.Count()).store(index + 1);
            else
                send(index, result);
            if (settler.Due()) sendSettled();
        }
        sendSettled();
        close(fd);
        _exit(0);
    }

    void Report(std::size_t index, JobResult result) {
        answered_[index] = true;
        done_(index, std::move(result));
    }

    // A worker's pipe has closed (why empty) or cannot be read (why says so): the job it was
    // running is lost with it, and while jobs remain another worker takes its place.
    void Finish(unsigned slot, const std::string& why) {
        Worker& worker = pool_[slot];
        close(worker.fd);
        worker.fd = -1;
        --alive_;
        const std::string ending = HowItEnded(worker.pid);
        // A temporary the worker was writing is the parent's to remove now.
        temporaries::RemoveWorkers(slot + 1);
        for (std::size_t cell = 0; cell < shared_.PerWorker(); ++cell) {
            const std::uint64_t owed = shared_.Owed(slot, cell).load();
            if (owed != 0 && owed <= Count() && !answered_[owed - 1])
                Report(owed - 1,
                       {lostStatus_, "the worker process " + (why.empty() ? ending : why), {}});
        }
        if (why.empty() && shared_.Next().load() < Count() && Start(slot)) ++alive_;
    }

    // Waits for any worker's pipe and takes what it holds. False when waiting itself failed;
    // every worker is then stopped.
    bool WaitForResults() {
        std::vector<pollfd> waiting;
        std::vector<unsigned> owners;
        for (unsigned slot = 0; slot < pool_.size(); ++slot) {
            if (pool_[slot].fd < 0) continue;
            waiting.push_back({pool_[slot].fd, POLLIN, 0});
            owners.push_back(slot);
        }
        if (poll(waiting.data(), waiting.size(), -1) < 0) {
            if (errno == EINTR) return true;
            const std::string why = std::string("could not be read: ") + std::strerror(errno);
            for (const unsigned slot : owners) {
                kill(pool_[slot].pid, SIGKILL);
                Finish(slot, why);
            }
            return false;
        }
        for (std::size_t w = 0; w < waiting.size(); ++w)
            if (waiting[w].revents != 0) ReadFrom(owners[w]);
        return true;
    }

    void ReadFrom(unsigned slot) {
        Worker& worker = pool_[slot];
        const ssize_t n = read(worker.fd, chunk_, sizeof chunk_);
        if (n < 0 && errno == EINTR) return;
        if (n <= 0) {
            Finish(slot, {});
            return;
        }
        worker.buffer.append(chunk_, static_cast<std::size_t>(n));
        // Room for the whole record at once: growing by doubling would hold a large output
        // twice for a moment.
        if (const std::size_t length = RecordLength(worker.buffer); length > worker.buffer.size()) {
            try {
                worker.buffer.reserve(length);
            } catch (const std::bad_alloc&) {
            }
        }
        std::size_t index = 0;
        JobResult result;
        while (DecodeResult(worker.buffer, index, result, lostStatus_)) {
            if (index < Count() && !answered_[index]) Report(index, std::move(result));
            result = {};
        }
    }

    // Jobs no worker could take (none could be started, or none could be started again) run
    // here; a job taken by a worker that ended before it said which is lost.
    void RunWhatNoWorkerTook() {
        Settler settler(settling_, lostStatus_);
        auto reportSettled = [&] {
            for (auto& [index, result] : settler.Settle()) Report(index, std::move(result));
        };
        for (std::uint64_t place = shared_.Next().fetch_add(Count()); place < Count(); ++place) {
            const std::size_t index = order_[place];
            JobResult result = job_(index);
            if (!settler.Keep(index, result)) Report(index, std::move(result));
            if (settler.Due()) reportSettled();
        }
        reportSettled();
        for (std::size_t index = 0; index < Count(); ++index)
            if (!answered_[index])
                Report(index, {lostStatus_, "the worker process ended early", {}});
    }

    const std::vector<std::size_t>& order_;
    SharedCounters& shared_;
    const std::function<JobResult(std::size_t)>& job_;
    const std::function<void(std::size_t, JobResult)>& done_;
    const std::uint8_t lostStatus_;
    const Settling& settling_;
    std::vector<bool> answered_;
    std::vector<Worker> pool_;
    const pid_t parent_;
    unsigned alive_ = 0;
    char chunk_[1 << 16];
};

} // namespace

unsigned AvailableWorkers() {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

// Each worker takes the next job when it finishes one, so a slow job or a busy processor holds up
// only the worker it met. A worker that dies loses the job it was running, and another one takes
// its place while jobs remain.
void RunJobs(const std::vector<std::uint64_t>& weights, unsigned workers,
             const std::function<JobResult(std::size_t)>& job,
             const std::function<void(std::size_t, JobResult)>& done, std::uint8_t lostStatus,
             const Settling& settling) {
    const std::size_t count = weights.size();
    workers = static_cast<unsigned>(std::min<std::size_t>(std::max(workers, 1u), count));
    if (workers <= 1) {
        RunHere(count, job, done, settling, lostStatus);
        return;
    }
    SharedCounters shared(workers, PendingRoom(settling));
    if (!shared.Mapped()) {
        RunHere(count, job, done, settling, lostStatus);
        return;
    }
    const std::vector<std::size_t> order = TakingOrder(weights, workers);
    std::fflush(nullptr); // or the workers would each write what is still buffered here
    temporaries::PrepareForWorkers(workers);
    WorkerProcesses(order, workers, shared, job, done, lostStatus, settling).Run();
    temporaries::ReleaseWorkers();
}

#endif

} // namespace kavrel::formatter

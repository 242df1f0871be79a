/*
 * Spreads jobs over forked processes and gathers their results over one pipe per worker. ShareOut
 * fixes each worker's share before any fork; the child encodes each result as a record, and the
 * parent polls the pipes, decodes whole records and calls done. Each worker's pending list holds
 * the jobs it still owes, so whatever remains when its pipe closes is reported as lost. Shares
 * that get no pipe or process run in the parent, as do all jobs on Windows or with one worker.
 */
#include "format/worker_pool.h"

#include <algorithm>
#include <new>
#include <numeric>

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kavrel::formatter {

namespace {

// Calls done straight after each job, so results come in index order and only one is held at a
// time.
void RunHere(std::size_t count, const std::function<JobResult(std::size_t)>& job,
             const std::function<void(std::size_t, JobResult)>& done) {
    for (std::size_t i = 0; i < count; ++i) done(i, job(i));
}

} // namespace

#ifdef _WIN32

unsigned AvailableWorkers() {
    return 1;
}

// The worker count and the lost status go unused, as there is no process to start or to lose.
void RunJobs(const std::vector<std::uint64_t>& weights, unsigned,
             const std::function<JobResult(std::size_t)>& job,
             const std::function<void(std::size_t, JobResult)>& done, std::uint8_t) {
    RunHere(weights.size(), job, done);
}

#else

namespace {

// A result on the pipe: index (8 bytes), status (1), error length (8), error, output length (8),
// output; numbers in the machine's own byte order, as both ends are this program.
void AppendNumber(std::string& record, std::uint64_t value) {
    record.append(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string EncodeResult(std::size_t index, const JobResult& result) {
    std::string record;
    // 25 is the fixed part of a record: 8 for the index, 1 for the status and 8 for each of the
    // two lengths.
    record.reserve(25 + result.error.size() + result.output.size());
    AppendNumber(record, index);
    record += static_cast<char>(result.status);
    AppendNumber(record, result.error.size());
    record += result.error;
    AppendNumber(record, result.output.size());
    record += result.output;
    return record;
}

// Takes one whole record off the front of buffer, if it holds one.
bool DecodeResult(std::string& buffer, std::size_t& index, JobResult& result,
                  std::uint8_t lostStatus) {
    // Copied with memcpy because a number in the buffer may lie at an unaligned offset.
    auto numberAt = [&](std::size_t offset) {
        std::uint64_t value;
        std::memcpy(&value, buffer.data() + offset, sizeof value);
        return value;
    };
    // 17 bytes reach to the end of the error length. With an error of 3 bytes and an output of 5,
    // the output length is at offset 20 and the record is 33 bytes long.
    if (buffer.size() < 17) return false;
    const std::uint64_t errorLength = numberAt(9);
    if (buffer.size() < 25 + errorLength) return false;
    const std::uint64_t outputLength = numberAt(17 + errorLength);
    const std::size_t total = 25 + errorLength + outputLength;
    if (buffer.size() < total) return false;
    // Read before anything that allocates, so that running out of memory below is still reported
    // for the right job.
    index = numberAt(0);
    try {
        result.status = static_cast<std::uint8_t>(buffer[8]);
        result.error = buffer.substr(17, errorLength);
        if (total == buffer.size()) {
            // The usual case, one record in the buffer: its output is taken without a copy.
            buffer.erase(0, 25 + errorLength);
            result.output = std::move(buffer);
            // A moved-from string has unspecified contents, and the next record must start in an
            // empty buffer.
            buffer.clear();
            return true;
        }
        result.output = buffer.substr(25 + errorLength, outputLength);
    } catch (const std::bad_alloc&) {
        result = {lostStatus, "not formatted: out of memory", {}};
    }
    // Done after a failed copy too, so that the buffer begins with the next record again.
    buffer.erase(0, total);
    return true;
}

// A pipe may take only part of a large record, so it writes on from where the last call stopped.
bool WriteAll(int fd, const std::string& data) {
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Heaviest job first, each to the worker with the least work so far.
std::vector<std::vector<std::size_t>> ShareOut(const std::vector<std::uint64_t>& weights,
                                               unsigned workers) {
    std::vector<std::size_t> order(weights.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so that jobs of equal weight keep their list order and the sharing is the same on
    // every run.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return weights[a] > weights[b]; });
    std::vector<std::vector<std::size_t>> shares(workers);
    std::vector<std::uint64_t> load(workers, 0);
    for (const std::size_t index : order) {
        const auto lightest =
            static_cast<std::size_t>(std::min_element(load.begin(), load.end()) - load.begin());
        shares[lightest].push_back(index);
        // The extra 1 makes empty jobs count, or they would all land on one worker. Weights 5, 3,
        // 3, 1 for two workers give loads of 6 and 4, then 6 and 8, then 8 and 8: the shares are
        // jobs 0 and 3, and jobs 1 and 2.
        load[lightest] += weights[index] + 1;
    }
    // Each worker works through its share in the order of the list, so that the first results
    // can be shown while later ones are still being made.
    for (auto& share : shares) std::sort(share.begin(), share.end());
    return shares;
}

// Waits until the process has ended and reaps it, so it may be called once per worker.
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

// A pid of -1 marks a share that runs in the parent, an fd of -1 a pipe that is closed or never
// existed. The buffer holds bytes received but not yet decoded.
struct Worker {
    pid_t pid = -1;
    int fd = -1;
    std::string buffer;
    std::vector<std::size_t> pending;
};

} // namespace

unsigned AvailableWorkers() {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

void RunJobs(const std::vector<std::uint64_t>& weights, unsigned workers,
             const std::function<JobResult(std::size_t)>& job,
             const std::function<void(std::size_t, JobResult)>& done, std::uint8_t lostStatus) {
    // No more workers than jobs. An empty list gives 0 workers and goes to RunHere, which then
    // does nothing.
    workers = std::min<std::size_t>(std::max(workers, 1u), weights.size());
    if (workers <= 1) {
        RunHere(weights.size(), job, done);
        return;
    }

    std::fflush(nullptr); // or the workers would each write what is still buffered here
    // Taken before the fork, for the child to compare with.
    const pid_t parent = getpid();
    std::vector<Worker> pool;
    for (auto& share : ShareOut(weights, workers)) {
        int fds[2];
        if (pipe(fds) != 0) {
            // No pipe, no worker: this share runs here once the others are under way.
            pool.push_back({-1, -1, {}, std::move(share)});
            continue;
        }
        const pid_t pid = fork();
        if (pid == 0) {
#ifdef __linux__
            // A worker ends with the run: killed, the parent must not leave workers rewriting
            // files behind it.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The parent may have died before prctl took effect, in which case no signal will
            // come; a changed parent id shows this.
            if (getppid() != parent) _exit(1);
#endif
            close(fds[0]);
            // The child inherits the read ends of earlier workers' pipes. Holding them open would
            // keep those workers from noticing that the parent has stopped reading.
            for (const auto& other : pool)
                if (other.fd >= 0) close(other.fd);
            // If the parent goes away, the next write ends the worker, even where the parent had
            // this signal ignored.
            signal(SIGPIPE, SIG_DFL);
            for (const std::size_t index : share) {
                std::string record;
                try {
                    record = EncodeResult(index, job(index));
                } catch (const std::bad_alloc&) {
                    record = EncodeResult(index, {lostStatus, "not formatted: out of memory", {}});
                }
                if (!WriteAll(fds[1], record)) _exit(1);
            }
            close(fds[1]);
            // Leaves without running the exit handlers and destructors copied from the parent.
            _exit(0);
        }
        // The parent's copy must go before the next fork: end of file arrives only when no process
        // holds the write end.
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            pool.push_back({-1, -1, {}, std::move(share)});
            continue;
        }
        std::reverse(share.begin(), share.end()); // pending is consumed from the back
        pool.push_back({pid, fds[0], {}, std::move(share)});
    }

    // Runs after all forks, so the workers are busy meanwhile. Results they send early wait in the
    // pipes.
    for (auto& worker : pool) {
        if (worker.pid >= 0) continue;
        for (const std::size_t index : worker.pending) done(index, job(index));
        worker.pending.clear();
    }

    auto finish = [&](Worker& worker, const std::string& why) {
        // Closed before the wait in HowItEnded: a worker still writing into a full pipe would
        // otherwise block, and the wait with it.
        close(worker.fd);
        worker.fd = -1;
        const std::string ending = HowItEnded(worker.pid);
        // Results still owed are lost with the worker.
        while (!worker.pending.empty()) {
            // The list is reversed, so taking from the back reports lost jobs in list order.
            const std::size_t index = worker.pending.back();
            worker.pending.pop_back();
            done(index, {lostStatus, "the worker process " + (why.empty() ? ending : why), {}});
        }
    };

    char chunk[1 << 16];
    while (true) {
        // Built anew each round, as finish closes pipes. The pointers in owners stay valid because
        // pool no longer grows.
        std::vector<pollfd> waiting;
        std::vector<Worker*> owners;
        for (auto& worker : pool) {
            if (worker.fd < 0) continue;
            waiting.push_back({worker.fd, POLLIN, 0});
            owners.push_back(&worker);
        }
        if (waiting.empty()) break;
        if (poll(waiting.data(), waiting.size(), -1) < 0) {
            if (errno == EINTR) continue;
            for (Worker* worker : owners)
                finish(*worker, std::string("could not be read: ") + std::strerror(errno));
            break;
        }
        for (std::size_t w = 0; w < waiting.size(); ++w) {
            // Hang-ups and errors pass this test as well as data; the read below then tells them
            // apart.
            if (waiting[w].revents == 0) continue;
            Worker& worker = *owners[w];
            const ssize_t n = read(worker.fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // End of file is also how a worker that did all its jobs finishes; its pending
                // list is empty, so nothing is reported.
                finish(worker, {});
                continue;
            }
            worker.buffer.append(chunk, static_cast<std::size_t>(n));
            std::size_t index = 0;
            JobResult result;
            // One chunk may hold several records or only part of one; the rest stays in the buffer
            // for the next read.
            while (DecodeResult(worker.buffer, index, result, lostStatus)) {
                auto it = std::find(worker.pending.begin(), worker.pending.end(), index);
                // Removed before done is called, so that the job can't be reported a second time
                // as lost.
                if (it != worker.pending.end()) worker.pending.erase(it);
                done(index, std::move(result));
                result = {};
            }
        }
    }
}

#endif

} // namespace kavrel::formatter

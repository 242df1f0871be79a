// Runs independent jobs in worker processes. The library keeps its state process-wide, so each
// worker is a process of its own with its own library and editors; a worker takes the next job
// when it has sent the last one's result back over its pipe, or kept it as pending until a batch
// of them is settled. Where there are no worker processes (Windows), or one worker is asked for,
// the jobs run here, one after the other.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kavrel::formatter {

struct JobResult {
    std::uint8_t status = 0;
    std::string error;
    std::string output;
    bool pending = false; // not final yet: the run's Settle ends it
};

// The jobs a process has left pending, by index; Settle makes each result final in place.
using PendingJobs = std::vector<std::pair<std::size_t, JobResult>>;

// How jobs that return a pending result are ended: settle is called in the process that ran them
// once it holds maxPending of them, and when it has no job left, so that their ends share their
// waits. Without settle, a pending result is taken as final.
struct Settling {
    std::function<void(PendingJobs&)> settle;
    unsigned maxPending = 1;
};

// Runs job(i) for every i below weights.size() on at most `workers` processes, in the order of
// the list but with the jobs of outsize weight (say, file size) first; done(i, result) is called
// here, in the order results arrive. A worker that dies takes the job it was running and those
// it had left pending with it, each reported with lostStatus and a message saying so, and another
// worker takes its place.
void RunJobs(const std::vector<std::uint64_t>& weights, unsigned workers,
             const std::function<JobResult(std::size_t)>& job,
             const std::function<void(std::size_t, JobResult)>& done, std::uint8_t lostStatus,
             const Settling& settling = {});

// The order in which the workers take the jobs: the list's, so that results can be shown while
// later ones are still being made, except that a job heavier than a quarter of a worker's fair
// share goes first, heaviest first: taken last, it would keep one worker busy after the others
// ran out of work.
std::vector<std::size_t> TakingOrder(const std::vector<std::uint64_t>& weights, unsigned workers);

// The number of processors that can run workers at once (1 where workers are not used).
unsigned AvailableWorkers();

} // namespace kavrel::formatter

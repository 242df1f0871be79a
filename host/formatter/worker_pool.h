// Runs independent jobs in worker processes. The library keeps its state process-wide, so each
// worker is a process of its own with its own library and editors; a worker takes the next job
// when it has sent the last one's result back over its pipe. Where there are no worker
// processes (Windows), or one worker is asked for, the jobs run here, one after the other.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kavrel::formatter {

struct JobResult {
    std::uint8_t status = 0;
    std::string error;
    std::string output;
};

// Runs job(i) for every i below weights.size() on at most `workers` processes, in the order of
// the list but with the jobs of outsize weight (say, file size) first; done(i, result) is called
// here, in the order results arrive. A worker that dies takes the job it was running with it,
// reported with lostStatus and a message saying so, and another worker takes its place.
void RunJobs(const std::vector<std::uint64_t>& weights, unsigned workers,
             const std::function<JobResult(std::size_t)>& job,
             const std::function<void(std::size_t, JobResult)>& done, std::uint8_t lostStatus);

// The order in which the workers take the jobs: the list's, so that results can be shown while
// later ones are still being made, except that a job heavier than a quarter of a worker's fair
// share goes first, heaviest first: taken last, it would keep one worker busy after the others
// ran out of work.
std::vector<std::size_t> TakingOrder(const std::vector<std::uint64_t>& weights, unsigned workers);

// The number of processors that can run workers at once (1 where workers are not used).
unsigned AvailableWorkers();

} // namespace kavrel::formatter

// Runs independent jobs in worker processes. The library keeps its state process-wide, so each
// worker is a process of its own with its own library and editors; a worker runs its share of
// the jobs one after the other and sends each result back over a pipe. Where there are no worker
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

// Runs job(i) for every i below weights.size(), spread over at most `workers` processes so that
// the weights (say, file sizes) even out; done(i, result) is called here, in the order results
// arrive. A worker that dies takes its unfinished jobs with it: they are reported with
// lostStatus and a message saying so.
void RunJobs(const std::vector<std::uint64_t>& weights, unsigned workers,
             const std::function<JobResult(std::size_t)>& job,
             const std::function<void(std::size_t, JobResult)>& done, std::uint8_t lostStatus);

// The number of processors that can run workers at once (1 where workers are not used).
unsigned AvailableWorkers();

} // namespace kavrel::formatter

// Jobs spread over worker processes: every result comes back whole, and a worker that dies
// costs only the jobs it still owed.
#include <gtest/gtest.h>

#include <csignal>
#include <map>

#include <unistd.h>

#include "format/worker_pool.h"

namespace kavrel::formatter {
namespace {

constexpr std::uint8_t kLost = 9;

std::map<std::size_t, JobResult> RunAll(std::size_t count, unsigned workers,
                                        const std::function<JobResult(std::size_t)>& job) {
    std::map<std::size_t, JobResult> results;
    RunJobs(
        std::vector<std::uint64_t>(count, 1), workers, job,
        [&](std::size_t index, JobResult result) {
            EXPECT_FALSE(results.contains(index)) << "twice: " << index;
            results[index] = std::move(result);
        },
        kLost);
    return results;
}

TEST(WorkerPoolTest, EveryResultComesBackWholeFromWorkerProcesses) {
    const pid_t parent = getpid();
    // Outputs far larger than a pipe's buffer arrive in pieces and are put back together.
    const auto results = RunAll(40, 6, [&](std::size_t i) {
        return JobResult{static_cast<std::uint8_t>(i % 3), getpid() == parent ? "here" : "",
                         std::string(i * 20000, static_cast<char>('a' + i % 26))};
    });
    ASSERT_EQ(results.size(), 40u);
    for (const auto& [i, result] : results) {
        EXPECT_EQ(result.status, i % 3);
        EXPECT_EQ(result.error, "") << "job " << i << " ran in the parent";
        EXPECT_EQ(result.output, std::string(i * 20000, static_cast<char>('a' + i % 26)));
    }
}

TEST(WorkerPoolTest, OneWorkerRunsTheJobsHereInOrder) {
    const pid_t parent = getpid();
    std::vector<std::size_t> order;
    RunJobs(
        {5, 1, 9}, 1,
        [&](std::size_t i) {
            order.push_back(i);
            return JobResult{0, getpid() == parent ? "" : "elsewhere", {}};
        },
        [](std::size_t, JobResult result) { EXPECT_EQ(result.error, ""); }, kLost);
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2}));
}

TEST(WorkerPoolTest, DeadWorkerLosesOnlyWhatItStillOwed) {
    const auto results = RunAll(12, 3, [](std::size_t i) {
        if (i == 5) raise(SIGKILL);
        return JobResult{0, {}, std::to_string(i)};
    });
    ASSERT_EQ(results.size(), 12u);
    int lost = 0;
    for (const auto& [i, result] : results) {
        if (result.status == kLost) {
            ++lost;
            EXPECT_EQ(result.error, "the worker process was killed by signal SIGKILL (Killed)");
        } else {
            EXPECT_EQ(result.output, std::to_string(i));
        }
    }
    EXPECT_EQ(results.at(5).status, kLost);
    // Job 5's worker had at most its own share left; the other workers finished theirs.
    EXPECT_GE(lost, 1);
    EXPECT_LE(lost, 4);
}

} // namespace
} // namespace kavrel::formatter

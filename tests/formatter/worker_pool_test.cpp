// Jobs spread over worker processes: every result comes back whole, a worker takes the next job
// when it is free, results left pending are settled in batches, and a worker that dies costs only
// the jobs it was running or still held.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "formatter/worker_pool.h"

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

TEST(WorkerPoolTest, EveryWorkerThatDiesIsReplacedAndLosesOnlyItsJob) {
    // Each of these jobs kills its worker; more of them than there are workers.
    const auto results = RunAll(20, 3, [](std::size_t i) {
        if (i % 4 == 0) raise(SIGKILL);
        return JobResult{0, {}, std::to_string(i)};
    });
    ASSERT_EQ(results.size(), 20u);
    for (const auto& [i, result] : results) {
        if (i % 4 == 0) {
            EXPECT_EQ(result.status, kLost) << i;
            EXPECT_EQ(result.error, "the worker process was killed by signal SIGKILL (Killed)");
        } else {
            EXPECT_EQ(result.output, std::to_string(i)) << i;
        }
    }
}

TEST(WorkerPoolTest, AFreeWorkerTakesTheJobsABusyOneWouldHaveHad) {
    // Job 0 holds its worker until every other job is done: with shares fixed in advance it would
    // wait for jobs of its own worker's share, and give up.
    const auto folder =
        std::filesystem::temp_directory_path() / ("kavrel_pool_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    constexpr std::size_t kJobs = 12;
    const auto results = RunAll(kJobs, 2, [&](std::size_t i) {
        if (i != 0) {
            std::ofstream(folder / std::to_string(i)) << i;
            return JobResult{0, {}, "done"};
        }
        for (int wait = 0; wait < 1000; ++wait) {
            std::error_code error;
            const auto files = std::distance(std::filesystem::directory_iterator(folder, error),
                                             std::filesystem::directory_iterator());
            if (files == static_cast<long>(kJobs - 1)) return JobResult{0, {}, "done"};
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return JobResult{0, {}, "the other jobs never ran"};
    });
    std::filesystem::remove_all(folder);
    ASSERT_EQ(results.size(), kJobs);
    for (const auto& [i, result] : results) EXPECT_EQ(result.output, "done") << i;
}

// Every third job's result is left pending; settle finishes the ones it is given, so each result
// arrives once and final, whether the jobs ran here or on workers, and no process ever holds more
// than maxPending of them.
TEST(WorkerPoolTest, PendingResultsAreSettledInBatchesAndArriveOnce) {
    constexpr std::size_t kJobs = 40;
    for (const unsigned workers : {1u, 4u}) {
        for (const unsigned maxPending : {1u, 3u}) {
            // Each process's largest batch, sent back as the job's output once it is settled.
            std::size_t largest = 0;
            Settling settling;
            settling.maxPending = maxPending;
            settling.settle = [&](PendingJobs& pending) {
                largest = std::max(largest, pending.size());
                for (auto& [index, result] : pending) {
                    EXPECT_TRUE(result.pending);
                    result.output =
                        "settled " + std::to_string(index) + " of " + std::to_string(largest);
                }
            };
            std::map<std::size_t, JobResult> results;
            RunJobs(
                std::vector<std::uint64_t>(kJobs, 1), workers,
                [&](std::size_t i) {
                    return JobResult{0, {}, std::to_string(i), i % 3 == 0};
                },
                [&](std::size_t index, JobResult result) {
                    EXPECT_FALSE(results.contains(index)) << "twice: " << index;
                    results[index] = std::move(result);
                },
                kLost, settling);
            const std::string name =
                std::to_string(workers) + " workers, batches of " + std::to_string(maxPending);
            ASSERT_EQ(results.size(), kJobs) << name;
            for (const auto& [i, result] : results) {
                EXPECT_FALSE(result.pending) << name << ": " << i;
                if (i % 3 != 0) {
                    EXPECT_EQ(result.output, std::to_string(i)) << name;
                    continue;
                }
                const std::string prefix = "settled " + std::to_string(i) + " of ";
                ASSERT_TRUE(result.output.starts_with(prefix)) << name << ": " << result.output;
                EXPECT_LE(std::stoul(result.output.substr(prefix.size())), maxPending) << name;
            }
        }
    }
}

// A worker that dies while it holds pending results takes those jobs with it, each reported with
// how it died; the other workers' pending results are settled as usual.
TEST(WorkerPoolTest, DeadWorkerLosesTheJobsItHeldPending) {
    const pid_t parent = getpid();
    // The first worker to hold two pending results dies at its next job; the mark keeps the
    // others (and its replacement) from following it.
    const auto mark =
        std::filesystem::temp_directory_path() / ("kavrel_pool_died_" + std::to_string(getpid()));
    std::filesystem::remove(mark);
    std::size_t held = 0; // in a worker: the pending results it holds
    Settling settling;
    settling.maxPending = 100; // nothing is settled before a worker runs out of jobs
    settling.settle = [&](PendingJobs& pending) {
        for (auto& [index, result] : pending) result.output = "settled";
        held = 0;
    };
    std::map<std::size_t, JobResult> results;
    RunJobs(
        std::vector<std::uint64_t>(30, 1), 3,
        [&](std::size_t) {
            if (held >= 2 && getpid() != parent &&
                open(mark.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600) >= 0)
                raise(SIGKILL);
            ++held;
            return JobResult{0, {}, "pending", true};
        },
        [&](std::size_t index, JobResult result) { results[index] = std::move(result); }, kLost,
        settling);
    const bool died = std::filesystem::remove(mark);
    ASSERT_TRUE(died) << "no worker held two results";
    ASSERT_EQ(results.size(), 30u);
    std::size_t lost = 0;
    for (const auto& [i, result] : results) {
        if (result.status == kLost) {
            ++lost;
            EXPECT_EQ(result.error, "the worker process was killed by signal SIGKILL (Killed)");
        } else {
            EXPECT_EQ(result.output, "settled") << i;
        }
    }
    // The job it was running, and at least the two it held.
    EXPECT_GE(lost, 3u);
}

TEST(WorkerPoolTest, JobsAreTakenInTheListsOrderAfterTheOutsizeOnes) {
    struct Case {
        std::vector<std::uint64_t> weights;
        unsigned workers;
        std::vector<std::size_t> order;
    };
    const Case cases[] = {
        {{1, 1, 1, 1}, 2, {0, 1, 2, 3}},
        // Over a quarter of a worker's fair share (here 106 / 8): first, heaviest first.
        {{1, 1, 1, 100, 1, 2}, 2, {3, 0, 1, 2, 4, 5}},
        {{5, 40, 60, 5, 5}, 3, {2, 1, 0, 3, 4}},
        {{0, 0, 0}, 2, {0, 1, 2}},
    };
    for (const auto& c : cases) EXPECT_EQ(TakingOrder(c.weights, c.workers), c.order);
}

} // namespace
} // namespace kavrel::formatter

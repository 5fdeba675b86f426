// SPDX-License-Identifier: MIT
// The worker pool: every job runs once whatever the thread count, a cancelled batch starts
// nothing more, a failing job is reported, and loads of several controls share the pool.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/workers/worker_pool.h"

namespace quillmere::testing {
namespace {

using platform::ParallelJobs;

TEST(ParallelJobs, RunEveryJobOnceForAnyThreadCount) {
    for (const size_t workers : {size_t{1}, size_t{2}, size_t{7}, size_t{40}}) {
        for (const size_t jobs : {size_t{0}, size_t{1}, size_t{3}, size_t{500}}) {
            SCOPED_TRACE(std::to_string(workers) + " threads, " + std::to_string(jobs) + " jobs");
            std::vector<std::atomic<int>> runs(jobs);
            ParallelJobs work(workers, jobs, [&](size_t job) { runs[job].fetch_add(1); });
            EXPECT_TRUE(work.Wait());
            for (size_t job = 0; job < jobs; ++job) EXPECT_EQ(runs[job].load(), 1) << "job " << job;
        }
    }
}

TEST(ParallelJobs, CancelStartsNoFurtherJobAndAFailureIsReported) {
    std::atomic<size_t> started{0};
    {
        ParallelJobs work(4, 1000, [&](size_t) {
            started.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        work.Cancel();
        EXPECT_FALSE(work.Wait());
        const size_t afterWait = started.load();
        EXPECT_LT(afterWait, 1000u);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(started.load(), afterWait) << "a job started after Wait returned";
    }
    ParallelJobs failing(3, 50, [](size_t job) {
        if (job == 17) throw std::runtime_error("bad frame");
    });
    EXPECT_FALSE(failing.Wait());
}

// Batches of two loads at once share the threads and both complete.
TEST(ParallelJobs, BatchesOfSeveralOwnersShareThePool) {
    std::atomic<size_t> a{0}, b{0};
    ParallelJobs first(6, 300, [&](size_t) { a.fetch_add(1); });
    std::thread other([&] {
        ParallelJobs second(6, 300, [&](size_t) { b.fetch_add(1); });
        EXPECT_TRUE(second.Wait());
    });
    EXPECT_TRUE(first.Wait());
    other.join();
    EXPECT_EQ(a.load(), 300u);
    EXPECT_EQ(b.load(), 300u);
}

}  // namespace
}  // namespace quillmere::testing

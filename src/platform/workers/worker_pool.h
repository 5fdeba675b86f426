// SPDX-License-Identifier: MIT
// The process's pool of worker threads and the batches of jobs that run on it: frames decoded,
// bytes copied and memory faulted in while the host's thread goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace quillmere::platform {

// The number of threads a load uses when the host sets none: one per core the process may run on.
int32_t MachineWorkerCount();

// The threads a load asks for when the host has set decodeWorkers (0: none set).
size_t AskedWorkerCount(int32_t decodeWorkers);

// Runs job(k) once for every k in [0, jobCount), k taken in ascending order, on
// `workers` threads: up to workers - 1 of a pool that the process keeps (started when first
// needed, so that a load pays no thread start), which begin at once, and the thread that calls
// Wait, which takes jobs too; until then it keeps a core for its own work. Each job must
// touch only memory that no other thread touches while the work runs, and must call nothing of
// the host. The owner calls Wait before it reads what the jobs wrote; destruction cancels and
// waits.
class ParallelJobs {
public:
    using Job = std::function<void(size_t job)>;
    // Where the batch waits for pool threads that are busy: after the batches offered before it,
    // or, for work that someone waits on sooner, ahead of them.
    enum class Place { AfterOthers, AheadOfOthers };
    ParallelJobs(size_t workers, size_t jobCount, Job job, Place place = Place::AfterOthers);
    ~ParallelJobs();
    ParallelJobs(const ParallelJobs&) = delete;
    ParallelJobs& operator=(const ParallelJobs&) = delete;

    // Returns when every job has run (or, after Cancel, every job that had started). True when
    // each job ran to its end without throwing.
    bool Wait();
    // No job starts after this; running ones finish.
    void Cancel();

    struct Batch;

private:
    std::shared_ptr<Batch> Batch_;
};

}  // namespace quillmere::platform

// SPDX-License-Identifier: MIT
// Worker threads: one pool for the process, batches of jobs over a shared job counter.
#include "platform/workers/worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "gif/lzw_decoder.h"

namespace quillmere::platform {

struct ParallelJobs::Batch {
    Job Work;
    size_t JobCount = 0;
    std::atomic<size_t> NextJob{0};
    std::atomic<bool> Failed{false};
    std::mutex Lock;
    std::condition_variable Idle;
    bool Cancelled = false;  // under Lock
    size_t Running = 0;      // threads inside Run, under Lock

    // Takes jobs until none is left or the batch is cancelled. False when the thread could not
    // join because there was nothing left to do.
    bool Run() {
        {
            const std::lock_guard<std::mutex> hold(Lock);
            if (Cancelled || NextJob.load(std::memory_order_relaxed) >= JobCount) return false;
            ++Running;
        }
        for (;;) {
            {
                const std::lock_guard<std::mutex> hold(Lock);
                if (Cancelled) break;
            }
            const size_t job = NextJob.fetch_add(1, std::memory_order_relaxed);
            if (job >= JobCount) break;
            try {
                Work(job);
            } catch (...) {
                Failed = true;
            }
        }
        const std::lock_guard<std::mutex> hold(Lock);
        if (--Running == 0) Idle.notify_all();
        return true;
    }
};

namespace {

// Threads that wait for batches; each batch is offered to as many threads as it asked for. The
// pool is never shrunk, and its threads end with the process.
class WorkerPool {
public:
    static WorkerPool& Shared() {
        static WorkerPool pool;
        return pool;
    }

    ~WorkerPool() {
        {
            const std::lock_guard<std::mutex> hold(Lock_);
            Stopping_ = true;
        }
        Ready_.notify_all();
        for (std::thread& thread : Threads_) thread.join();
    }

    // Offers the batch to `threads` pool threads, starting threads while the pool has fewer. A
    // pool that cannot start a thread offers what it has; with none, the waiting thread alone
    // runs the batch.
    void Offer(const std::shared_ptr<ParallelJobs::Batch>& batch, size_t threads, ParallelJobs::Place place) {
        {
            const std::lock_guard<std::mutex> hold(Lock_);
            try {
                while (Threads_.size() < threads) Threads_.emplace_back([this] { Serve(); });
            } catch (...) {
                // Fewer threads than asked for: the batch still completes.
            }
            for (size_t k = 0; k < std::min(threads, Threads_.size()); ++k) {
                if (place == ParallelJobs::Place::AheadOfOthers) {
                    Offers_.push_front(batch);
                } else {
                    Offers_.push_back(batch);
                }
            }
        }
        // One thread is woken here, and it wakes the others while offers are left: waking every
        // thread at once costs the caller one wake-up per thread.
        Ready_.notify_one();
    }

private:
    WorkerPool() = default;

    void Serve() {
        std::unique_lock<std::mutex> hold(Lock_);
        for (;;) {
            Ready_.wait(hold, [this] { return Stopping_ || !Offers_.empty(); });
            if (Stopping_) return;
            const std::shared_ptr<ParallelJobs::Batch> batch = std::move(Offers_.front());
            Offers_.pop_front();
            const bool more = !Offers_.empty();
            hold.unlock();
            if (more) Ready_.notify_all();
            // What a thread keeps between decodes would stay held while it waits.
            if (batch->Run()) gif::ReleaseDecodeBuffer();
            hold.lock();
        }
    }

    std::mutex Lock_;
    std::condition_variable Ready_;
    std::deque<std::shared_ptr<ParallelJobs::Batch>> Offers_;
    std::vector<std::thread> Threads_;
    bool Stopping_ = false;
};

}  // namespace

int32_t MachineWorkerCount() {
    // Asked once: the system answers by reading a file. The cores the process may run on count,
    // not all the machine's: confined to two of them, it would start threads for every core.
    static const int32_t count = [] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
            return static_cast<int32_t>(CPU_COUNT(&allowed));
        }
        const unsigned cores = std::thread::hardware_concurrency();
        return cores == 0 ? 1 : static_cast<int32_t>(cores);
    }();
    return count;
}

size_t AskedWorkerCount(int32_t decodeWorkers) {
    return size_t(decodeWorkers > 0 ? decodeWorkers : MachineWorkerCount());
}

ParallelJobs::ParallelJobs(size_t workers, size_t jobCount, Job job, Place place)
    : Batch_(std::make_shared<Batch>()) {
    Batch_->Work = std::move(job);
    Batch_->JobCount = jobCount;
    // The thread that waits is the last of them.
    if (workers > 1 && jobCount > 0) WorkerPool::Shared().Offer(Batch_, workers - 1, place);
}

ParallelJobs::~ParallelJobs() {
    Cancel();
    Wait();
}

bool ParallelJobs::Wait() {
    Batch_->Run();
    std::unique_lock<std::mutex> hold(Batch_->Lock);
    Batch_->Idle.wait(hold, [this] { return Batch_->Running == 0; });
    return !Batch_->Failed && !Batch_->Cancelled;
}

void ParallelJobs::Cancel() {
    const std::lock_guard<std::mutex> hold(Batch_->Lock);
    Batch_->Cancelled = true;
}

}  // namespace quillmere::platform

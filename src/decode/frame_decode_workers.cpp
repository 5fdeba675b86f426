// Decoding threads over a shared job counter.
#include "decode/frame_decode_workers.h"

namespace quillmere::decode {

// Spreads numbered jobs over threads that each draw the next index from one shared counter, so no
// index is handed out twice. Wait joins the threads and reports whether all went well; destruction
// cancels first, then joins.
int32_t MachineWorkerCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int32_t>(cores);
}

FrameDecodeWorkers::FrameDecodeWorkers(size_t workers, size_t jobCount, Job decode)
    : Decode_(std::move(decode)), JobCount_(jobCount) {
    Threads_.reserve(workers);
    try {
        for (size_t w = 0; w < workers; ++w) Threads_.emplace_back([this, w] { Run(w); });
    } catch (...) {
        // The threads already started take every job; with none started, nothing runs.
        if (Threads_.empty()) Failed_ = true;
    }
}

FrameDecodeWorkers::~FrameDecodeWorkers() {
    // Joining must follow, because destroying a std::thread that is still joinable terminates the
    // process.
    Cancel();
    Wait();
}

void FrameDecodeWorkers::Run(size_t worker) {
    while (!Cancelled_.load(std::memory_order_relaxed)) {
        // With JobCount_ 3 the draws give 0, 1 and 2; a later draw gives 3 or more and ends its
        // thread.
        const size_t job = NextJob_.fetch_add(1, std::memory_order_relaxed);
        if (job >= JobCount_) return;
        try {
            Decode_(job, worker);
        } catch (...) {
            Failed_ = true;
        }
    }
}

bool FrameDecodeWorkers::Wait() {
    for (std::thread& thread : Threads_) {
        if (thread.joinable()) thread.join();
    }
    return !Failed_ && !Cancelled_;
}

void FrameDecodeWorkers::Cancel() { Cancelled_ = true; }

}  // namespace quillmere::decode

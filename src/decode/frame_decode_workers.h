// Threads of their own that decode frames while the host's thread goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "decode/frame_gif.h"
#include "gif/lzw_decoder.h"

namespace quillmere::decode {

// The number of decoding threads a load uses when the host sets none: one per core.
int32_t MachineWorkerCount();

// The threads a load asks for when the host has set decodeWorkers (0: none set).
size_t AskedWorkerCount(int32_t decodeWorkers);

// Fresh memory is faulted in a stretch of one huge page at a time, so that a writer that follows
// the faulting from the start waits on little of it. What the bytes hold stays.
constexpr size_t kFaultStretchBytes = size_t{2} << 20;
size_t FaultStretchCount(size_t bytes);
void FaultInStretch(std::span<uint8_t> bytes, size_t stretch);

// Faults the pages of bytes in on `workers` threads, a stretch a job, while the calling thread
// goes on; the work is waited for when the returned workers go. Nothing to wait for with fewer
// than two threads or a buffer below kFaultInParallelBytes, whose few huge pages the first
// writer faults in sooner than threads that must first wake up.
constexpr size_t kFaultInParallelBytes = size_t{32} << 20;
std::unique_ptr<class FrameDecodeWorkers> StartFaultingIn(std::span<uint8_t> bytes, size_t workers);

// Runs Decode(job) once for every job in [0, jobCount), jobs taken in ascending order, on
// `workers` threads: up to workers - 1 of a pool that the process keeps (started when first
// needed, so that a load pays no thread start), which begin at once, and the thread that calls
// Wait, which takes jobs too; until then it keeps a core for its own work. Each job must
// touch only memory that no other thread touches while the work runs, and must call nothing of
// the host. The owner calls Wait before it reads what the jobs wrote; destruction cancels and
// waits.
class FrameDecodeWorkers {
public:
    using Job = std::function<void(size_t job)>;
    FrameDecodeWorkers(size_t workers, size_t jobCount, Job decode);
    ~FrameDecodeWorkers();
    FrameDecodeWorkers(const FrameDecodeWorkers&) = delete;
    FrameDecodeWorkers& operator=(const FrameDecodeWorkers&) = delete;

    // Returns when every job has run (or, after Cancel, every job that had started). True when
    // each job ran to its end without throwing.
    bool Wait();
    // No job starts after this; running ones finish.
    void Cancel();

    struct Batch;

private:
    std::shared_ptr<Batch> Batch_;
};

// One load's frames 2..N on their way into the strip: what each job needs, prepared on the host's
// thread before the threads start and read-only for them, and the threads.
struct FrameDecodeWork {
    std::vector<FrameGifSource> Sources;          // frame k + 2
    std::vector<gif::IndexTarget> Targets;   // each frame's columns of the strip
    std::unique_ptr<FrameDecodeWorkers> Workers;  // last: stopped before the buffers go
};

}  // namespace quillmere::decode

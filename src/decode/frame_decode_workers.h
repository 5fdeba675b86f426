// Threads of their own that decode frames while the host's thread goes on.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "decode/frame_gif.h"
#include "platform/gif_image_decoder.h"

namespace quillmere::decode {

// The number of decoding threads a load uses when the host sets none: one per core.
int32_t MachineWorkerCount();

// Runs Decode(job, worker) once for every job in [0, jobCount) on `workers` threads started at
// construction, jobs taken in ascending order as threads come free. Each job must touch only
// memory that no other thread touches while the work runs, and must call nothing of the host.
// The owner calls Wait before it reads what the jobs wrote; destruction cancels and waits.
class FrameDecodeWorkers {
public:
    using Job = std::function<void(size_t job, size_t worker)>;
    FrameDecodeWorkers(size_t workers, size_t jobCount, Job decode);
    ~FrameDecodeWorkers();
    FrameDecodeWorkers(const FrameDecodeWorkers&) = delete;
    FrameDecodeWorkers& operator=(const FrameDecodeWorkers&) = delete;

    // Returns when every job has run (or, after Cancel, every job that had started). True when
    // each job ran to its end without throwing.
    bool Wait();
    // No job starts after this; running ones finish.
    void Cancel();

private:
    void Run(size_t worker);

    Job Decode_;
    size_t JobCount_;
    std::atomic<size_t> NextJob_{0};
    std::atomic<bool> Cancelled_{false};
    std::atomic<bool> Failed_{false};
    std::vector<std::thread> Threads_;
};

// One load's frames 2..N on their way into the strip: what each job needs, prepared on the host's
// thread before the threads start and read-only for them, and the threads.
struct FrameDecodeWork {
    std::vector<std::vector<uint8_t>> FrameGifs;  // one one-image GIF buffer per worker, its own
    std::vector<FrameGifSource> Sources;          // job k is frame k + 2
    std::vector<platform::IndexTarget> Targets;   // each frame's columns of the strip
    // Set by job k when its frame must be drawn on the host's thread instead (a picture whose
    // size is not the frame's, which Render scales).
    std::vector<uint8_t> OnHostThread;
    std::unique_ptr<FrameDecodeWorkers> Workers;  // last: stopped before the buffers go
};

}  // namespace quillmere::decode

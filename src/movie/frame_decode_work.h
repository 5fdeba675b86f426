// SPDX-License-Identifier: MIT
// What the decoding threads of one load need, prepared before they start.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "gif/lzw_decoder.h"
#include "movie/frame_gif.h"
#include "platform/gdi.h"
#include "platform/memory_ledger.h"
#include "platform/workers/worker_pool.h"

namespace quillmere::movie {

// One load's frames 2..N on their way into the strip: what each job needs, prepared on the host's
// thread before the threads start and read-only for them, and the threads.
struct FrameDecodeWork {
    std::vector<FrameGifSource> Sources;          // frame k + 2
    std::vector<gif::IndexTarget> Targets;   // each frame's columns of the strip
    // Each frame's band, cleared before its decode; none when the strip came zeroed.
    std::vector<gif::IndexTarget> Bands;
    gif::IndexTarget BandOf(size_t job) const { return Bands.empty() ? gif::IndexTarget{} : Bands[job]; }
    // The strip faulted in ahead of the jobs, when frame 1 did not wait for that.
    std::unique_ptr<platform::ParallelJobs> Faulting;
    std::unique_ptr<platform::ParallelJobs> Workers;  // last: stopped before the buffers go
};

// Frame 1 decoded on a pool thread while the walk goes on, into an 8-bit section of its own size
// (made on the host's thread), for the builder to show or put in the strip once the walk has
// sized it. What the thread reads and writes stays until it is stopped.
struct FirstFrameAhead {
    platform::HBITMAP Section;  // deleted with this unless the builder takes it
    uint8_t* Bits = nullptr;
    FrameImageData Image;
    std::optional<platform::MemoryLedger::Reservation> Held;  // the section, until the load counts it
    std::unique_ptr<platform::ParallelJobs> Decoding;

    FirstFrameAhead() = default;
    FirstFrameAhead(const FirstFrameAhead&) = delete;
    FirstFrameAhead& operator=(const FirstFrameAhead&) = delete;
    ~FirstFrameAhead() {
        Decoding.reset();
        if (Section) platform::DeleteObject(Section);
    }
};

}  // namespace quillmere::movie

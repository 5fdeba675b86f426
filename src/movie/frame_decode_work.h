// SPDX-License-Identifier: MIT
// What the decoding threads of one load need, prepared before they start.
#pragma once

#include <memory>
#include <vector>

#include "gif/lzw_decoder.h"
#include "movie/frame_gif.h"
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
    std::unique_ptr<platform::ParallelJobs> Workers;  // last: stopped before the buffers go
};

}  // namespace quillmere::movie

// SPDX-License-Identifier: MIT
// Copies the bytes a reader walks into their own buffer a stretch ahead of the reads, so that a
// large file is copied and walked in one trip through memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "platform/workers/memory_measures.h"
#include "platform/workers/page_fault_in.h"
#include "platform/workers/worker_pool.h"

namespace quillmere::platform {

// Files from this size up are copied on the pool's threads while the caller reads the source
// itself: below it, sizing the copy apart, reading the file a second time and waking the threads
// cost more than the overlap saves (animations of a few megabytes lost tenths of a millisecond).
constexpr size_t kCopyInBackgroundBytes = size_t{32} << 20;

// Makes target a copy of source, in order, as Through is called with growing counts; or, given
// at least two threads and a source of kCopyInBackgroundBytes or more, on the pool's threads from
// construction on, a stretch a thread, while the caller reads the source itself. A target that
// holds at least as many bytes already (a reload while the last file is still held) is
// overwritten in place; any other is emptied and given room for all of them, a buffer too small
// being given back first so that the old and the new one are never held together. The
// constructor throws std::bad_alloc when that room cannot be had.
class CopyAhead {
public:
    // A new buffer is faulted in ahead of the copy on up to workers threads.
    CopyAhead(std::vector<uint8_t>& target, std::span<const uint8_t> source, size_t workers = 1)
        : Target(target), Source(source), InPlace(target.size() >= source.size()) {
        const bool fresh = !InPlace && Target.capacity() < Source.size();
        if (InPlace) {
            Target.resize(Source.size());
        } else {
            if (fresh) {
                std::vector<uint8_t>().swap(Target);
                Target.reserve(Source.size());
                // The new room is not touched yet: the copy then faults in 2 MiB at a time, and
                // the threads fault it in ahead of the copy.
                AdviseHugePages(Target.data(), Target.capacity());
            }
            Target.clear();
        }
        // Offered before the faulting, so that a thread takes it first.
        if (workers >= 2 && Source.size() >= kCopyInBackgroundBytes && gMemoryMeasures.ParallelCopy) {
            Background = std::make_unique<ParallelJobs>(
                2, 1, [this, workers](size_t) { StartStretches(workers); });
        }
        if (fresh) Faulting = StartFaultingIn({Target.data(), Target.capacity()}, workers);
    }
    ~CopyAhead() { Finish(); }
    CopyAhead(const CopyAhead&) = delete;
    CopyAhead& operator=(const CopyAhead&) = delete;

    // Whether the copy runs on the pool's threads: then the target is not to be touched, nor
    // Through called, before Finish.
    bool InBackground() const { return Background != nullptr; }

    size_t Copied() const { return Done; }
    std::span<const uint8_t> Bytes() const { return Source; }

    // Copies the bytes before index count (at most the source's size) that are not copied yet.
    void Through(size_t count) {
        count = std::min(count, Source.size());
        if (count <= Done) return;
        if (InPlace) {
            std::memcpy(Target.data() + Done, Source.data() + Done, count - Done);
        } else {
            Target.insert(Target.end(), Source.begin() + static_cast<ptrdiff_t>(Done),
                          Source.begin() + static_cast<ptrdiff_t>(count));
        }
        Done = count;
    }

    // Waits for a copy on the pool's threads to end, taking on what no thread has taken yet.
    void Finish() {
        if (!Background || Done == Source.size()) return;
        const bool sized = Background->Wait();
        if (!sized || !Stretches || !Stretches->Wait()) {
            // A thread that failed leaves the copy to this one.
            Target.assign(Source.begin(), Source.end());
        }
        Done = Source.size();
    }

private:
    std::vector<uint8_t>& Target;
    std::span<const uint8_t> Source;
    bool InPlace;
    size_t Done = 0;
    std::unique_ptr<ParallelJobs> Faulting;
    std::unique_ptr<ParallelJobs> Background;
    std::unique_ptr<ParallelJobs> Stretches;

    // On a pool thread: gives the target its size, then copies a stretch a job on workers
    // threads. The size comes first so that the stretches are written inside the vector; the
    // bytes it writes to are the ones the faulting has just brought in.
    void StartStretches(size_t workers) {
        Target.resize(Source.size());
        Stretches =
            std::make_unique<ParallelJobs>(workers, FaultStretchCount(Source.size()), [this](size_t k) {
                const size_t first = k * kFaultStretchBytes;
                std::memcpy(Target.data() + first, Source.data() + first,
                            std::min(kFaultStretchBytes, Source.size() - first));
            });
    }
};

}  // namespace quillmere::platform

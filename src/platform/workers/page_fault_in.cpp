// SPDX-License-Identifier: MIT
// Huge-page advice and faulting-in for the aligned interior of a buffer, alone or a stretch a job.
#include "platform/workers/page_fault_in.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "platform/workers/memory_measures.h"

namespace quillmere::platform {

// Both kernel calls work on whole pages, so each range is first narrowed to the aligned pages
// inside it, and madvise's result is ignored because the memory is usable either way.
// StartFaultingIn splits a buffer into stretches, and each job passes its own through
// FaultInStretch to FaultIn.
void AdviseHugePages(void* data, size_t bytes) {
    constexpr uintptr_t kHugePageBytes = uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<uintptr_t>(data);
    if (!gMemoryMeasures.HugePages || bytes < kHugePageBytes || begin > UINTPTR_MAX - bytes) return;
    // The start rounds up and the end down, so neighbouring memory is left out: 3 MiB from address
    // 1 MiB gives 2 to 4 MiB, one huge page.
    const uintptr_t first = (begin + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const uintptr_t last = (begin + bytes) & ~(kHugePageBytes - 1);
    if (first >= last) return;
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void FaultIn(std::span<uint8_t> bytes) {
#if defined(MADV_POPULATE_WRITE)
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(bytes.data());
    const uintptr_t first = (begin + page - 1) & ~(page - 1);
    const uintptr_t last = (begin + bytes.size()) & ~(page - 1);
    if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)bytes;
#endif
}

// Rounds up: 5 MiB makes three stretches, the last of 1 MiB.
size_t FaultStretchCount(size_t bytes) { return (bytes + kFaultStretchBytes - 1) / kFaultStretchBytes; }

void FaultInStretch(std::span<uint8_t> bytes, size_t stretch) {
    const size_t first = stretch * kFaultStretchBytes;
    // stretch must be below FaultStretchCount, or the subtraction wraps.
    FaultIn(bytes.subspan(first, std::min(kFaultStretchBytes, bytes.size() - first)));
}

std::unique_ptr<ParallelJobs> StartFaultingIn(std::span<uint8_t> bytes, size_t workers) {
    if (!gMemoryMeasures.ParallelFaultIn || workers < 2 || bytes.size() < kFaultInParallelBytes) {
        return nullptr;
    }
    // The job copies the span, not the memory, so the buffer must outlive the returned jobs.
    return std::make_unique<ParallelJobs>(workers, FaultStretchCount(bytes.size()),
                                          [bytes](size_t job) { FaultInStretch(bytes, job); });
}

}  // namespace quillmere::platform

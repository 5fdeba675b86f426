// SPDX-License-Identifier: MIT
// Fresh memory made ready ahead of its first writes: huge pages asked of the kernel, so that first
// touching a large buffer costs one fault per 2 MiB instead of one per 4 KiB, and the pages
// faulted in ahead of the writer, on the pool's threads for a large buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/workers/worker_pool.h"

namespace quillmere::platform {

// Advice only, for memory not touched yet: the whole 2 MiB pages inside [data, data + bytes)
// get huge pages where the system offers them; nothing changes where it does not.
void AdviseHugePages(void* data, size_t bytes);

// Faults the whole pages inside bytes in, as writing them would, in one call into the kernel
// instead of one fault per page; what they hold stays. Nothing happens where the system cannot.
void FaultIn(std::span<uint8_t> bytes);

// Fresh memory is faulted in a stretch of one huge page at a time, so that a writer that follows
// the faulting from the start waits on little of it. What the bytes hold stays.
constexpr size_t kFaultStretchBytes = size_t{2} << 20;
size_t FaultStretchCount(size_t bytes);
void FaultInStretch(std::span<uint8_t> bytes, size_t stretch);

// Faults the pages of bytes in on `workers` threads, a stretch a job, while the calling thread
// goes on; the work is waited for when the returned jobs go. Nothing to wait for with fewer
// than two threads or a buffer below kFaultInParallelBytes, whose few huge pages the first
// writer faults in sooner than threads that must first wake up.
constexpr size_t kFaultInParallelBytes = size_t{32} << 20;
std::unique_ptr<ParallelJobs> StartFaultingIn(std::span<uint8_t> bytes, size_t workers);

}  // namespace quillmere::platform

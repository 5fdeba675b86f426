// SPDX-License-Identifier: MIT
// Switches for the benchmark that weighs each of the load's memory measures against its absence.
// Nothing else changes them: every one is on.
#pragma once

#include <atomic>

namespace quillmere::platform {

struct MemoryMeasures {
    std::atomic<bool> ParallelCopy{true};     // a large byte array copied on the pool's threads
    std::atomic<bool> HugePages{true};        // huge-page advice for fresh large buffers
    std::atomic<bool> ParallelFaultIn{true};  // fresh memory faulted in on the pool's threads
};
inline MemoryMeasures gMemoryMeasures;

}  // namespace quillmere::platform

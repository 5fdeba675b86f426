// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes through the control's whole road: load, paint, step every frame, play;
// and checks that the heap never holds much more than the load accounted for.
#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "control/ucAniGIF.h"
#include "host/headless/headless_host.h"

namespace {

namespace headless = quillmere::host::headless;

// Every input is loaded, however large it claims to be: a small budget makes the control refuse
// what would hold more, so the large-image paths run too while each input stays cheap.
constexpr uint64_t kFuzzMemoryBudget = uint64_t{4} << 20;
constexpr int32_t kPaintedSteps = 3;
// What a load may hold beyond what it accounted for: a tenth more, plus the control itself, its
// paints and the container's small allocations.
constexpr int64_t kUnaccountedBytes = 256 << 10;

// The heap's live bytes and their peak, kept by the sanitizer's allocation hooks; decoding
// threads allocate too, hence the atomics.
std::atomic<int64_t> LiveBytes{0};
std::atomic<int64_t> PeakBytes{0};

void OnAllocate(const volatile void*, size_t size) {
    const int64_t live = LiveBytes.fetch_add(int64_t(size), std::memory_order_relaxed) + int64_t(size);
    int64_t peak = PeakBytes.load(std::memory_order_relaxed);
    while (live > peak && !PeakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

void OnFree(const volatile void* pointer) {
    LiveBytes.fetch_sub(int64_t(__sanitizer_get_allocated_size(pointer)), std::memory_order_relaxed);
}

// One loop and one container serve every input, as one form serves many loads.
headless::VirtualClockLoop& Loop() {
    static headless::VirtualClockLoop loop;
    return loop;
}

headless::HeadlessContainer& Container() {
    static headless::HeadlessContainer container(Loop(), 160, 120);
    return container;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (__sanitizer_install_malloc_and_free_hooks(OnAllocate, OnFree) == 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);

    headless::HeadlessContainer& container = Container();
    const int64_t before = LiveBytes.load();
    PeakBytes.store(before);
    container.SetUserMode(true);
    auto& gif = container.Place<quillmere::ucAniGIF>(8, 8, 96, 96);
    headless::HeadlessSite& site = container.SiteOf(gif);
    gif.SetDelayAnimation(0);
    gif.SetMemoryBudget(kFuzzMemoryBudget);
    uint64_t accounted = 0;
    if (gif.LoadAnimatedGIF_Array(bytes)) {
        accounted = gif.MemoryAccounted();
        if (accounted > kFuzzMemoryBudget) std::abort();
        site.PaintNow();
        // Every step composes its frame; a paint then only draws the canvas, which costs the
        // same for every frame, so a few paints cover it.
        const int32_t frames = gif.FrameCount();
        for (int32_t i = 0; i < frames; ++i) {
            gif.SetAction(3);
            if (i < kPaintedSteps || i == frames - 1) site.PaintNow();
        }
        gif.SetAction(1);
        Loop().Advance(120);
    }
    container.Remove(gif);
    // The loop logs every timer armed, for tests to read; over a fuzzer's many loads the log
    // would grow without end, and its growth land in some load's peak.
    Loop().ClearArmLog();
    // A refused load may have held up to the budget before it was refused.
    const uint64_t allowed = accounted != 0 ? accounted : kFuzzMemoryBudget;
    if (PeakBytes.load() - before > int64_t(allowed + allowed / 10) + kUnaccountedBytes) std::abort();
    return 0;
}

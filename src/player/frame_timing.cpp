// SPDX-License-Identifier: MIT
#include "player/frame_timing.h"

#include <algorithm>

namespace quillmere::player {
namespace {

// Browsers play the shortest delays, which many files carry by mistake, at this.
constexpr int kBrowserShortestMs = 10;
constexpr int kBrowserShortDelayMs = 100;

}  // namespace

// A fixed delay bypasses both policies, and the floor counts only outside Browser: a raw 20 ms
// with a floor of 50 gives 50 under Control but 20 under Browser.
int PlayedDelayMs(int rawMs, TimingPolicy policy, int delayFloorMs, int fixedMs) {
    if (fixedMs > 0) return fixedMs;
    if (policy == TimingPolicy::Browser) return rawMs <= kBrowserShortestMs ? kBrowserShortDelayMs : rawMs;
    return std::max(rawMs, delayFloorMs);
}

int AtSpeed(int delayMs, int speedPercent) {
    // The product is taken in 64 bits so that a long delay cannot overflow; 50 ms at 300 percent
    // gives 5000 / 300 = 16.
    const long long scaled = static_cast<long long>(delayMs) * 100 / std::max(speedPercent, 1);
    return static_cast<int>(std::clamp<long long>(scaled, 1, 1'000'000'000));
}

int PassesToPlay(TimingPolicy policy, bool hasLoopBlock, int fileLoops, int passesOverride) {
    if (passesOverride >= 0) return passesOverride;
    if (policy == TimingPolicy::Control) return fileLoops;
    if (!hasLoopBlock) return 1;
    // A count of 3 gives 4 passes.
    return fileLoops == 0 ? 0 : fileLoops + 1;
}

}  // namespace quillmere::player

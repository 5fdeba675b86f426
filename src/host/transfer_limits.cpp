// SPDX-License-Identifier: MIT
// The download limits every host applies on its own clock.
#include "host/transfer_limits.h"

#include <algorithm>
#include <limits>

namespace quillmere::host {
namespace {

// The first elapsed time at which the average since the start is below the minimum rate.
int64_t TooSlowFromMs(const TransferLimits& limits, const TransferClock& clock) {
    if (limits.MinBytesPerSecond <= 0) return std::numeric_limits<int64_t>::max();
    // received * 1000 / t < rate  <=>  t > received * 1000 / rate
    const int64_t received = std::max<int64_t>(clock.BytesReceived, 0);
    const int64_t cap = std::numeric_limits<int64_t>::max() / 1000;
    const int64_t fastEnoughUntil = received >= cap ? std::numeric_limits<int64_t>::max() - 1
                                                    : received * 1000 / limits.MinBytesPerSecond;
    return std::max(limits.RateGraceMs, fastEnoughUntil + 1);
}

}  // namespace

RemoteFailure BrokenLimit(const TransferLimits& limits, const TransferClock& clock) {
    if (clock.ElapsedMs >= limits.DeadlineMs) return RemoteFailure::PastDeadline;
    if (clock.ElapsedMs - clock.LastDataMs >= limits.StallMs) return RemoteFailure::Stalled;
    if (clock.ElapsedMs >= TooSlowFromMs(limits, clock)) return RemoteFailure::TooSlow;
    return RemoteFailure::None;
}

int64_t NextLimitMs(const TransferLimits& limits, const TransferClock& clock) {
    const int64_t next =
        std::min({limits.DeadlineMs, clock.LastDataMs + limits.StallMs, TooSlowFromMs(limits, clock)});
    return std::max(next, clock.ElapsedMs + 1);
}

}  // namespace quillmere::host

// SPDX-License-Identifier: MIT
// How long a download may take, the same in every host: a stall limit, a deadline for the whole
// transfer and a minimum average rate once a grace period has passed.
#pragma once

#include <cstdint>

#include "host/remote_failure.h"

namespace quillmere::host {

struct TransferLimits {
    int64_t StallMs = 30'000;          // nothing arrives for this long: Stalled
    int64_t DeadlineMs = 120'000;      // the transfer is not over by then: PastDeadline
    int64_t RateGraceMs = 10'000;      // the rate is judged only from then on
    int64_t MinBytesPerSecond = 1024;  // average since the start below it: TooSlow
};

// Where a transfer stands, in milliseconds since it started.
struct TransferClock {
    int64_t ElapsedMs = 0;
    int64_t BytesReceived = 0;
    int64_t LastDataMs = 0;  // when bytes last arrived (the start before any did)
};

// The limit the transfer breaks at this point, or RemoteFailure::None. The deadline wins over
// the others, a stall over a slow rate.
RemoteFailure BrokenLimit(const TransferLimits& limits, const TransferClock& clock);

// The elapsed time at which a limit is next broken if no more bytes arrive (after ElapsedMs).
int64_t NextLimitMs(const TransferLimits& limits, const TransferClock& clock);

}  // namespace quillmere::host

// SPDX-License-Identifier: MIT
// Phrases for the reasons a remote load fails.
#include "host/remote_failure.h"

namespace quillmere::host {

// Maps each failure reason to a fixed phrase; the views point at string literals, so they stay
// valid for the whole run.
std::string_view to_string(RemoteFailure failure) {
    switch (failure) {
        case RemoteFailure::None: return "none";
        case RemoteFailure::CannotStart: return "the download could not start";
        case RemoteFailure::TransferFailed: return "the download failed";
        case RemoteFailure::Stalled: return "nothing arrived within the stall limit";
        case RemoteFailure::PastDeadline: return "not finished within the deadline";
        case RemoteFailure::TooSlow: return "slower than the minimum rate";
        case RemoteFailure::OutOfMemory: return "out of memory";
        case RemoteFailure::OverMemoryBudget: return "over the memory budget";
        case RemoteFailure::TooShort: return "too short for a GIF";
        case RemoteFailure::NoGifSignature: return "no GIF signature";
    }
    // Reached only by a value outside the enumerators. With no default case above, compilers can
    // warn when a new reason has no phrase.
    return "unknown";
}

}  // namespace quillmere::host

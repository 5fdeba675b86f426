// SPDX-License-Identifier: MIT
// Why a remote load failed: the host's reasons for a download that ended badly and the control's
// for a download it refused.
#pragma once

#include <string_view>

namespace quillmere::host {

enum class RemoteFailure {
    None,              // no remote load has failed since the last one started
    CannotStart,       // the host could not start the download
    TransferFailed,    // no connection, an error status, a missing file
    Stalled,           // nothing arrived within the stall limit
    PastDeadline,      // the whole transfer took longer than its deadline
    TooSlow,           // the average rate fell below the minimum after the grace period
    OutOfMemory,       // an allocation failed while the bytes were gathered or handed over
    OverMemoryBudget,  // the bytes so far, or the length announced, exceed the memory budget
    TooShort,          // too few bytes for a header and one block
    NoGifSignature,    // the bytes do not start with a GIF header
};

// A short phrase for messages, e.g. "over the memory budget".
std::string_view to_string(RemoteFailure failure);

}  // namespace quillmere::host

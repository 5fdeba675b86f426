// SPDX-License-Identifier: MIT
// The control's own settings and state beside its movie: the properties of placement and
// background, playback, the display scale and the timer.
#pragma once

#include <cstdint>

#include "control/memory_budget.h"
#include "control/playback_codes.h"
#include "host/remote_failure.h"
#include "host/values.h"
#include "platform/timer.h"

namespace quillmere {

using host::Bool16;

class TimerCallbackEntry;

// Every field of an instance that the movie does not hold, in declaration order.
struct ControlRecord {
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
    host::OleColor SolidBkgColor{0};
    Bool16 SolidBkgColorUsed = host::kFalse16;
    control::Playback Playback = control::Playback::Stopped;  // what Action reads back
    int32_t Stretch = 0;          // 0..4
    int32_t DelayAnimation = 0;   // 0..3
    // The mirror style the frames take (bits 0-1), now or at the next load. The movie tells
    // whether frame 1 has it ahead of the others.
    int32_t Mirrored = 0;

    float ScaleFactorX = 0;
    float ScaleFactorY = 0;

    platform::HWND TimerWindow;
    platform::TIMERPROC TimerProc = nullptr;   // the bound callback entry while animating

    // Not persisted: the host sets the budget and the thread count.
    uint64_t MemoryBudget = control::kDefaultMemoryBudgetBytes;
    host::RemoteFailure RemoteOutcome = host::RemoteFailure::None;  // of the last remote load
    int32_t DecodeWorkers = 0;  // 0 one per core, else 1..
};

}  // namespace quillmere

// The per-instance timer entry point: a callable object bound to one control and retargeted
// between its two timer procedures at a stable address.
#pragma once

#include <cstdint>

#include "platform/timer.h"

namespace quillmere {

class ucAniGIF;

// Owned by its control (ucAniGIF::CallbackEntry) from the first timer start after a reset until
// the next reset; the owner is borrowed, and outlives the entry.
class TimerCallbackEntry final : public platform::TimerCallback {
public:
    explicit TimerCallbackEntry(ucAniGIF& owner) : Owner(owner) {}

    // Forwards the four timer arguments to the bound target and returns its result.
    uint32_t operator()(platform::HWND window, uint32_t message, uintptr_t id, uint32_t time) override;

    ucAniGIF& Owner;
    int32_t CallbackNumber = 0;  // 1 OnAnimationTimer, 2 OnDeferredBuildTimer
};

}  // namespace quillmere

// SPDX-License-Identifier: MIT
// The per-instance timer: its id, and its entry point, a callable object bound to one control
// and retargeted between its two timer procedures at a stable address.
#pragma once

#include <cstdint>
#include <memory>

#include "host/host_services.h"
#include "platform/timer.h"

namespace quillmere {

class ucAniGIF;

// A control's timer is told apart from the others on its container by the instance's address.
inline uintptr_t TimerIdOf(const ucAniGIF* control) { return reinterpret_cast<uintptr_t>(control); }

// Owned by its control (ucAniGIF::CallbackEntry) from the first timer start after a reset until
// the next reset; the owner is borrowed, and outlives the entry.
class TimerCallbackEntry final : public platform::TimerCallback {
public:
    explicit TimerCallbackEntry(ucAniGIF& owner) : Owner(owner) {}

    // Forwards the four timer arguments to the bound target and returns its result.
    uint32_t operator()(platform::HWND window, uint32_t message, uintptr_t id, uint32_t time) override;

    ucAniGIF& Owner;
    int32_t CallbackNumber = 0;  // the timer mode: 1 OnAnimationTimer, 2 OnDeferredBuildTimer
};

// Binds entry (made for owner on first use) to callback 1 or 2 and returns it as the platform's
// callback; null after reporting through host's message box when nThunkNo is not 0 or the
// callback number or argument count names no target, and null without a report when the entry
// cannot be allocated. Rebinding keeps the entry's address.
platform::TIMERPROC BindCallbackEntry(std::unique_ptr<TimerCallbackEntry>& entry, ucAniGIF& owner,
                                      host::HostServices& host, int32_t CallbackNumber,
                                      int32_t ArgumentCount, int32_t nThunkNo);

}  // namespace quillmere

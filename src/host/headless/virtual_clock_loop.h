// SPDX-License-Identifier: MIT
// A message loop on a virtual clock: windows, periodic timers and idle work, for hosts without
// a screen.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "host/timer_loop.h"
#include "platform/timer.h"

namespace quillmere::host::headless {

// Timers on a virtual clock. Advance(ms) moves time forward and fires every timer that falls due,
// in due-time order (ties in arming order), with the clock set to each due time as it fires. A
// timer is periodic, like a window timer: it fires every interval until it is killed. Callbacks
// may arm or kill any timer, their own included; a timer killed before its turn does not fire.
// After each delivery, and at the end of Advance, the idle work runs: that is where hosts paint.
// The loop must outlive the windows and containers made on it.
class VirtualClockLoop : public TimerLoop {
public:
    VirtualClockLoop() = default;

    // Also refused while RefuseNextArms lasts. The interval asked for is what IntervalOf and
    // ArmLog report.
    bool ArmTimer(platform::HWND window, uintptr_t id, uint32_t intervalMs,
                  platform::TIMERPROC proc) override;

    uint64_t NowMs() const override { return NowMs_; }
    void Advance(uint64_t ms);
    // Moves the clock to the earliest due timer and fires it (and any others due then);
    // false when no timer is armed.
    bool AdvanceToNextTimer();

    struct ArmRecord {
        uint64_t AtMs = 0;
        platform::HWND Window;
        uintptr_t Id = 0;
        uint32_t IntervalMs = 0;
    };
    // Every accepted arm, in order.
    const std::vector<ArmRecord>& ArmLog() const { return ArmLog_; }
    void ClearArmLog() { ArmLog_.clear(); }

    // Makes the next n arms fail (for testing refused timers).
    void RefuseNextArms(int n) { RefuseArms_ = n; }

    // Idle work: handlers (one per container) run in the order added, then the hook.
    using IdleHandlerId = uint64_t;
    IdleHandlerId AddIdleHandler(std::function<void()> handler);
    void RemoveIdleHandler(IdleHandlerId id);
    void SetIdleHook(std::function<void()> hook) { IdleHook_ = std::move(hook); }

private:
    struct IdleHandler {
        IdleHandlerId Id = 0;
        std::function<void()> Run;
    };
    std::vector<ArmRecord> ArmLog_;
    std::vector<IdleHandler> IdleHandlers_;  // in id order: appended, never reordered
    std::function<void()> IdleHook_;
    uint64_t NowMs_ = 0;
    IdleHandlerId NextIdleHandler_ = 1;
    int RefuseArms_ = 0;

    // A nested Advance from inside a callback may have moved the clock past this due time.
    void ReachDueTime(uint64_t dueMs) override { NowMs_ = std::max(NowMs_, dueMs); }
    // Runs the idle work; false when the loop was destroyed meanwhile.
    bool RunIdle();
};

}  // namespace quillmere::host::headless

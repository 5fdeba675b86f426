// SPDX-License-Identifier: MIT
// The windows of one message loop and their timers, kept in the order a window system fires them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/timer.h"

namespace quillmere::host {

// What every host backend's loop shares: it owns the windows it made (handles unique in the
// process, registered for SetTimer/KillTimer), keeps periodic timers by (window, id) and fires
// them one at a time in due-time order, ties in arming order. Arming an identity again replaces
// the timer (new interval, new due time, new place in line); a timer killed before its turn does
// not fire; callbacks may arm, kill or destroy anything, this loop included. A backend supplies
// the clock and decides when to deliver (FireEarliestDue).
class TimerLoop : public platform::MessageLoop {
public:
    TimerLoop() = default;
    // Unregisters every window still owned, so no timer can route to a destroyed loop.
    ~TimerLoop() override;
    TimerLoop(const TimerLoop&) = delete;
    TimerLoop& operator=(const TimerLoop&) = delete;

    platform::HWND CreateWindow();
    // Drops the window's timers; harmless for a window this loop does not own.
    void DestroyWindow(platform::HWND window);
    bool OwnsWindow(platform::HWND window) const;

    // Refused (false) for a window of another loop or a null proc. Interval 0 fires after 1 ms.
    bool ArmTimer(platform::HWND window, uintptr_t id, uint32_t intervalMs,
                  platform::TIMERPROC proc) override;
    bool DisarmTimer(platform::HWND window, uintptr_t id) override;

    // Milliseconds on the loop's clock.
    virtual uint64_t NowMs() const = 0;

    size_t ArmedTimerCount() const { return Timers_.size(); }
    bool IsArmed(platform::HWND window, uintptr_t id) const;
    std::optional<uint32_t> IntervalOf(platform::HWND window, uintptr_t id) const;
    // Due time of the earliest timer; nullopt when none is armed.
    std::optional<uint64_t> EarliestDueMs() const;
    // True while a timer callback runs (nested deliveries included).
    bool Dispatching() const { return DispatchDepth_ > 0; }

protected:
    enum class Delivery { NoneDue, Delivered, LoopDestroyed };
    // Fires the earliest timer due at or before limitMs, after ReachDueTime, and schedules its
    // next period from NowMs(). LoopDestroyed: the callback destroyed this loop, so the caller
    // must return without touching any member.
    Delivery FireEarliestDue(uint64_t limitMs);
    // Called just before a timer due at dueMs fires (a virtual clock moves to it).
    virtual void ReachDueTime(uint64_t dueMs) { (void)dueMs; }
    // Called whenever the earliest due time may have changed.
    virtual void TimersChanged() {}
    // A flag that turns false when the loop is destroyed; hold a copy across callbacks.
    std::shared_ptr<bool> AliveFlag() const { return Alive_; }

private:
    struct Timer {
        platform::HWND Window;
        uintptr_t Id = 0;
        uint32_t IntervalMs = 0;
        uint64_t DueMs = 0;
        uint64_t Sequence = 0;  // arming order, the tie-break between equal due times
        platform::TIMERPROC Proc = nullptr;
    };
    std::vector<Timer> Timers_;
    std::vector<platform::HWND> Windows_;
    uint64_t NextSequence_ = 0;
    int DispatchDepth_ = 0;
    std::shared_ptr<bool> Alive_ = std::make_shared<bool>(true);

    Timer* Find(platform::HWND window, uintptr_t id);
    const Timer* Find(platform::HWND window, uintptr_t id) const;
    Timer* EarliestDue(uint64_t limitMs);
};

}  // namespace quillmere::host

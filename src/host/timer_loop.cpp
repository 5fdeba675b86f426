// SPDX-License-Identifier: MIT
// Window ownership and the ordered timer table shared by every host backend's message loop.
#include "host/timer_loop.h"

#include <algorithm>

namespace quillmere::host {
namespace {

// Interval 0 counts as 1 ms, so a rescheduled timer always lands after the current time. The
// 64-bit result keeps the sum with NowMs() from wrapping at 32 bits.
uint64_t EffectiveIntervalMs(uint32_t intervalMs) { return std::max<uint64_t>(intervalMs, 1); }

}  // namespace

TimerLoop::~TimerLoop() {
    *Alive_ = false;
    for (platform::HWND window : Windows_) platform::UnregisterWindow(window);
}

platform::HWND TimerLoop::CreateWindow() {
    const platform::HWND window = platform::CreateTimerWindow(*this);
    Windows_.push_back(window);
    return window;
}

// A window of another loop returns early, before its registration is touched. Timers go with the
// window, since ArmTimer only accepts owned windows.
void TimerLoop::DestroyWindow(platform::HWND window) {
    const auto it = std::find(Windows_.begin(), Windows_.end(), window);
    if (it == Windows_.end()) return;
    Windows_.erase(it);
    platform::UnregisterWindow(window);
    std::erase_if(Timers_, [&](const Timer& t) { return t.Window == window; });
    TimersChanged();
}

bool TimerLoop::OwnsWindow(platform::HWND window) const {
    return std::find(Windows_.begin(), Windows_.end(), window) != Windows_.end();
}

TimerLoop::Timer* TimerLoop::Find(platform::HWND window, uintptr_t id) {
    const auto it = std::find_if(Timers_.begin(), Timers_.end(),
                                 [&](const Timer& t) { return t.Window == window && t.Id == id; });
    return it == Timers_.end() ? nullptr : &*it;
}

const TimerLoop::Timer* TimerLoop::Find(platform::HWND window, uintptr_t id) const {
    return const_cast<TimerLoop*>(this)->Find(window, id);
}

bool TimerLoop::ArmTimer(platform::HWND window, uintptr_t id, uint32_t intervalMs,
                         platform::TIMERPROC proc) {
    if (!proc || !OwnsWindow(window)) return false;
    Timer* timer = Find(window, id);
    if (!timer) {
        Timers_.push_back(Timer{window, id});
        // Taken after the push, which may reallocate the table and invalidate earlier Timer
        // pointers.
        timer = &Timers_.back();
    }
    // The interval is kept as given, so IntervalOf reports 0 for a timer armed with 0.
    timer->IntervalMs = intervalMs;
    timer->DueMs = NowMs() + EffectiveIntervalMs(intervalMs);
    // Re-arming also takes a new number: if A and B are both due at 150 with sequences 0 and 1,
    // re-arming A for 150 gives it 2 and B fires first.
    timer->Sequence = NextSequence_++;
    timer->Proc = proc;
    TimersChanged();
    return true;
}

bool TimerLoop::DisarmTimer(platform::HWND window, uintptr_t id) {
    const auto it = std::find_if(Timers_.begin(), Timers_.end(),
                                 [&](const Timer& t) { return t.Window == window && t.Id == id; });
    if (it == Timers_.end()) return false;
    Timers_.erase(it);
    TimersChanged();
    return true;
}

bool TimerLoop::IsArmed(platform::HWND window, uintptr_t id) const {
    return Find(window, id) != nullptr;
}

std::optional<uint32_t> TimerLoop::IntervalOf(platform::HWND window, uintptr_t id) const {
    const Timer* timer = Find(window, id);
    if (!timer) return std::nullopt;
    return timer->IntervalMs;
}

TimerLoop::Timer* TimerLoop::EarliestDue(uint64_t limitMs) {
    Timer* earliest = nullptr;
    for (Timer& t : Timers_) {
        if (t.DueMs > limitMs) continue;
        if (!earliest || t.DueMs < earliest->DueMs ||
            (t.DueMs == earliest->DueMs && t.Sequence < earliest->Sequence)) {
            earliest = &t;
        }
    }
    return earliest;
}

std::optional<uint64_t> TimerLoop::EarliestDueMs() const {
    // The largest limit rules out no timer, so this gives the earliest of all, due or not.
    const Timer* earliest = const_cast<TimerLoop*>(this)->EarliestDue(UINT64_MAX);
    if (!earliest) return std::nullopt;
    return earliest->DueMs;
}

TimerLoop::Delivery TimerLoop::FireEarliestDue(uint64_t limitMs) {
    Timer* timer = EarliestDue(limitMs);
    if (!timer) return Delivery::NoneDue;
    // This copy keeps the flag readable after the callback has destroyed the loop.
    const std::shared_ptr<bool> alive = Alive_;
    // The timer pointer is used again below, so an override must not arm or disarm timers.
    ReachDueTime(timer->DueMs);
    const Timer fired = *timer;
    // Rescheduled before the callback, so a kill or re-arm made there stands. Counting from now
    // drops missed periods: a 50 ms timer due at 100 but fired at 130 is next due at 180.
    timer->DueMs = NowMs() + EffectiveIntervalMs(timer->IntervalMs);
    TimersChanged();
    // The callback may arm, kill or destroy anything, this loop included, so nothing of the
    // timer table is held across it.
    ++DispatchDepth_;
    (*fired.Proc)(fired.Window, platform::WM_TIMER, fired.Id, static_cast<uint32_t>(NowMs()));
    // Must come before any member access, DispatchDepth_ included.
    if (!*alive) return Delivery::LoopDestroyed;
    --DispatchDepth_;
    return Delivery::Delivered;
}

}  // namespace quillmere::host

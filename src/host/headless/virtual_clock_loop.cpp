// SPDX-License-Identifier: MIT
// The virtual-clock message loop: advances its clock, delivers due timers and runs idle work.
#include "host/headless/virtual_clock_loop.h"

#include <algorithm>
#include <limits>

namespace quillmere::host::headless {

bool VirtualClockLoop::ArmTimer(platform::HWND window, uintptr_t id, uint32_t intervalMs,
                                platform::TIMERPROC proc) {
    if (!proc || !OwnsWindow(window)) return false;
    if (RefuseArms_ > 0) {
        --RefuseArms_;
        return false;
    }
    if (!TimerLoop::ArmTimer(window, id, intervalMs, proc)) return false;
    ArmLog_.push_back(ArmRecord{NowMs_, window, id, intervalMs});
    return true;
}

void VirtualClockLoop::Advance(uint64_t ms) {
    const uint64_t limitMs =
        ms > std::numeric_limits<uint64_t>::max() - NowMs_ ? std::numeric_limits<uint64_t>::max()
                                                           : NowMs_ + ms;
    for (;;) {
        const Delivery delivery = FireEarliestDue(limitMs);
        if (delivery == Delivery::LoopDestroyed) return;
        if (delivery == Delivery::NoneDue) break;
        if (!RunIdle()) return;
    }
    NowMs_ = std::max(NowMs_, limitMs);
    RunIdle();
}

bool VirtualClockLoop::AdvanceToNextTimer() {
    const std::optional<uint64_t> dueMs = EarliestDueMs();
    if (!dueMs) return false;
    Advance(*dueMs > NowMs_ ? *dueMs - NowMs_ : 0);
    return true;
}

VirtualClockLoop::IdleHandlerId VirtualClockLoop::AddIdleHandler(std::function<void()> handler) {
    const IdleHandlerId id = NextIdleHandler_++;
    IdleHandlers_.push_back(IdleHandler{id, std::move(handler)});
    return id;
}

void VirtualClockLoop::RemoveIdleHandler(IdleHandlerId id) {
    std::erase_if(IdleHandlers_, [&](const IdleHandler& h) { return h.Id == id; });
}

bool VirtualClockLoop::RunIdle() {
    const std::shared_ptr<bool> alive = AliveFlag();
    // Handlers may add or remove handlers (a container made or destroyed while painting). The
    // list stays in id order, so walking it by id runs, without a copy of the list on every
    // tick, each handler that was there at the start and still is at its turn. Each runs from a
    // copy, since it may remove itself.
    const IdleHandlerId endId = NextIdleHandler_;
    IdleHandlerId lastRunId = 0;
    for (;;) {
        const auto it = std::find_if(IdleHandlers_.begin(), IdleHandlers_.end(),
                                     [&](const IdleHandler& h) { return h.Id > lastRunId; });
        if (it == IdleHandlers_.end() || it->Id >= endId) break;
        lastRunId = it->Id;
        const std::function<void()> run = it->Run;
        run();
        if (!*alive) return false;
    }
    if (IdleHook_) {
        const std::function<void()> hook = IdleHook_;
        hook();
        if (!*alive) return false;
    }
    return true;
}

}  // namespace quillmere::host::headless

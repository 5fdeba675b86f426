// The virtual-clock message loop: owns windows, keeps periodic timers and delivers them in order.
#include "host/headless/virtual_clock_loop.h"

#include <algorithm>
#include <limits>

namespace quillmere::host::headless {
namespace {

// Shared by every loop, so that the process-wide window registry never sees one handle twice.
uintptr_t NextWindowValue() {
    static uintptr_t next = 0x1000;
    return next++;
}

uint64_t EffectiveIntervalMs(uint32_t intervalMs) { return std::max<uint64_t>(intervalMs, 1); }

}  // namespace

VirtualClockLoop::VirtualClockLoop() = default;

VirtualClockLoop::~VirtualClockLoop() {
    *Alive_ = false;
    for (platform::HWND window : Windows_) platform::UnregisterWindow(window);
}

platform::HWND VirtualClockLoop::CreateWindow() {
    platform::HWND window;
    window.Value = NextWindowValue();
    Windows_.push_back(window);
    platform::RegisterWindow(window, this);
    return window;
}

void VirtualClockLoop::DestroyWindow(platform::HWND window) {
    const auto it = std::find(Windows_.begin(), Windows_.end(), window);
    if (it == Windows_.end()) return;
    Windows_.erase(it);
    platform::UnregisterWindow(window);
    std::erase_if(Timers_, [&](const Timer& t) { return t.Window == window; });
}

VirtualClockLoop::Timer* VirtualClockLoop::Find(platform::HWND window, uintptr_t id) {
    const auto it = std::find_if(Timers_.begin(), Timers_.end(),
                                 [&](const Timer& t) { return t.Window == window && t.Id == id; });
    return it == Timers_.end() ? nullptr : &*it;
}

const VirtualClockLoop::Timer* VirtualClockLoop::Find(platform::HWND window, uintptr_t id) const {
    return const_cast<VirtualClockLoop*>(this)->Find(window, id);
}

bool VirtualClockLoop::ArmTimer(platform::HWND window, uintptr_t id, uint32_t intervalMs,
                                platform::TIMERPROC proc) {
    if (!proc || std::find(Windows_.begin(), Windows_.end(), window) == Windows_.end()) return false;
    if (RefuseArms_ > 0) {
        --RefuseArms_;
        return false;
    }
    Timer* timer = Find(window, id);
    if (!timer) {
        Timers_.push_back(Timer{window, id});
        timer = &Timers_.back();
    }
    // Arming again replaces the timer: a new interval, a new due time and a new place in line.
    timer->IntervalMs = intervalMs;
    timer->DueMs = NowMs_ + EffectiveIntervalMs(intervalMs);
    timer->Sequence = NextSequence_++;
    timer->Proc = proc;
    ArmLog_.push_back(ArmRecord{NowMs_, window, id, intervalMs});
    return true;
}

bool VirtualClockLoop::DisarmTimer(platform::HWND window, uintptr_t id) {
    const auto it = std::find_if(Timers_.begin(), Timers_.end(),
                                 [&](const Timer& t) { return t.Window == window && t.Id == id; });
    if (it == Timers_.end()) return false;
    Timers_.erase(it);
    return true;
}

bool VirtualClockLoop::IsArmed(platform::HWND window, uintptr_t id) const {
    return Find(window, id) != nullptr;
}

std::optional<uint32_t> VirtualClockLoop::IntervalOf(platform::HWND window, uintptr_t id) const {
    const Timer* timer = Find(window, id);
    if (!timer) return std::nullopt;
    return timer->IntervalMs;
}

VirtualClockLoop::Timer* VirtualClockLoop::EarliestDue(uint64_t limitMs) {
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

void VirtualClockLoop::Advance(uint64_t ms) {
    const std::shared_ptr<bool> alive = Alive_;
    const uint64_t limitMs =
        ms > std::numeric_limits<uint64_t>::max() - NowMs_ ? std::numeric_limits<uint64_t>::max()
                                                           : NowMs_ + ms;
    while (Timer* timer = EarliestDue(limitMs)) {
        // A nested Advance from inside a callback may have moved the clock past this due time.
        NowMs_ = std::max(NowMs_, timer->DueMs);
        const Timer fired = *timer;
        timer->DueMs = NowMs_ + EffectiveIntervalMs(timer->IntervalMs);
        // The callback may arm, kill or destroy anything, this loop included, so nothing of the
        // timer table is held across it.
        ++DispatchDepth_;
        (*fired.Proc)(fired.Window, platform::WM_TIMER, fired.Id, static_cast<uint32_t>(NowMs_));
        if (!*alive) return;
        --DispatchDepth_;
        if (!RunIdle()) return;
    }
    NowMs_ = std::max(NowMs_, limitMs);
    RunIdle();
}

bool VirtualClockLoop::AdvanceToNextTimer() {
    const Timer* next = EarliestDue(std::numeric_limits<uint64_t>::max());
    if (!next) return false;
    Advance(next->DueMs > NowMs_ ? next->DueMs - NowMs_ : 0);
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
    const std::shared_ptr<bool> alive = Alive_;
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

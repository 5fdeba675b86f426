// SPDX-License-Identifier: MIT
// Delivers due window timers from one precise Qt timer armed for the earliest of them.
#include "host/qt/qt_timer_loop.h"

#include <algorithm>
#include <climits>

namespace quillmere::host::qt {
namespace {

// A site still in use (a modal dialog of its control is open) is looked at again this often.
constexpr int kRetrySweepMs = 20;

}  // namespace

QtTimerLoop::QtTimerLoop() {
    Clock_.start();
    Wake_.setSingleShot(true);
    Wake_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&Wake_, &QTimer::timeout, [this] { DeliverDue(); });
    Sweeper_.setSingleShot(true);
    Sweeper_.setInterval(0);
    QObject::connect(&Sweeper_, &QTimer::timeout, [this] { SweepKept(); });
}

QtTimerLoop::~QtTimerLoop() {
    Wake_.stop();
    Sweeper_.stop();
    Kept_.Clear();
}

void QtTimerLoop::TimersChanged() {
    const std::optional<uint64_t> dueMs = EarliestDueMs();
    if (!dueMs) {
        Wake_.stop();
        return;
    }
    const uint64_t nowMs = NowMs();
    const uint64_t waitMs = *dueMs > nowMs ? *dueMs - nowMs : 0;
    Wake_.start(static_cast<int>(std::min<uint64_t>(waitMs, INT_MAX)));
}

void QtTimerLoop::DeliverDue() {
    // Only what is due at the start of this delivery: a short timer re-armed by a slow callback
    // waits for the next turn of the event loop instead of starving it.
    const uint64_t limitMs = NowMs();
    for (;;) {
        const Delivery delivery = FireEarliestDue(limitMs);
        if (delivery == Delivery::LoopDestroyed) return;
        if (delivery == Delivery::NoneDue) break;
    }
    SweepKept();
    TimersChanged();
}

void QtTimerLoop::KeepUntilFree(std::unique_ptr<ControlSite> site) {
    Kept_.Keep(std::move(site));
    Sweeper_.start();
}

void QtTimerLoop::KeepUntilFree(RemovedSites sites) {
    Kept_.Adopt(std::move(sites));
    Sweeper_.start();
}

void QtTimerLoop::SweepKept() {
    Kept_.Sweep(Dispatching());
    if (!Kept_.Empty()) Sweeper_.start(kRetrySweepMs);
}

}  // namespace quillmere::host::qt

// SPDX-License-Identifier: MIT
// Window timers on the Qt event loop, with the ordering of every host backend's loop.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <memory>

#include "host/control_site.h"
#include "host/removed_sites.h"
#include "host/timer_loop.h"

namespace quillmere::host::qt {

// One Qt timer, single-shot and precise, is kept armed for the earliest due window timer; when it
// fires, every window timer due by then fires in due order, ties in arming order. Callbacks come
// only from the Qt event loop (a modal dialog's nested loop included), never from SetTimer or
// KillTimer. Make it after the QApplication and destroy it before; it must outlive the
// containers made on it.
class QtTimerLoop final : public TimerLoop {
public:
    QtTimerLoop();
    ~QtTimerLoop() override;

    uint64_t NowMs() const override { return static_cast<uint64_t>(Clock_.elapsed()); }

    // Keeps a site whose container is gone while a call into its control is still on the stack,
    // and destroys it once it is free (after the current delivery, or from the event loop).
    void KeepUntilFree(std::unique_ptr<ControlSite> site);
    void KeepUntilFree(RemovedSites sites);

private:
    void TimersChanged() override;
    void DeliverDue();
    void SweepKept();

    QElapsedTimer Clock_;
    QTimer Wake_;
    QTimer Sweeper_;
    RemovedSites Kept_;
};

}  // namespace quillmere::host::qt

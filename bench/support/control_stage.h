// SPDX-License-Identifier: MIT
// A control placed alone in a headless container of its size, as the benchmarks load and paint it.
#pragma once

#include <cstdint>

#include "control/ucAniGIF.h"
#include "host/headless/headless_host.h"

namespace quillmere::bench {

struct ControlStage {
    host::headless::VirtualClockLoop Loop;
    host::headless::HeadlessContainer Container;
    ucAniGIF& Control;
    host::headless::HeadlessSite& Site;
    ControlStage(int32_t widthPx, int32_t heightPx)
        : Container(Loop, widthPx, heightPx),
          Control(Container.Place<ucAniGIF>(0, 0, widthPx, heightPx)),
          Site(Container.SiteOf(Control)) {}
    // Drops the host's records so that they never grow during a measurement.
    void ForgetRecords() {
        Loop.ClearArmLog();
        Site.Events.clear();
    }
};

}  // namespace quillmere::bench

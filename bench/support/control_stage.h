// SPDX-License-Identifier: MIT
// A control placed alone in a headless container of its size, as the benchmarks load and paint it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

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

// What a user pays for a load: a fresh control over fresh bytes. Frees the last stage and its
// bytes before making the next, so that neither is reused; the caller keeps this out of the time.
template <class Stage, class File>
void StageFresh(std::optional<Stage>& stage, std::vector<uint8_t>& bytes, const File& file,
                int32_t delayAnimation) {
    stage.reset();
    bytes = std::vector<uint8_t>();
    bytes = file.Gif;
    stage.emplace(file);
    stage->Control.SetDelayAnimation(delayAnimation);
}

}  // namespace quillmere::bench

// SPDX-License-Identifier: MIT
// A control placed in a headless container, and small GIF fixtures for the control's tests.
#pragma once

#include <cstdint>
#include <vector>

#include "control/ucAniGIF.h"
#include "host/headless/headless_host.h"
#include "support/gif_builder.h"

namespace quillmere::testing {

struct ControlHarness {
    // With saved settings, the control reads them when placed, as one created from a saved form.
    explicit ControlHarness(bool runMode = true, host::ContainerUnit unit = host::ContainerUnit::Pixels,
                            int32_t widthPx = 100, int32_t heightPx = 100,
                            host::PropertyBag* savedSettings = nullptr)
        : Container(Loop, 400, 300, unit),
          Gif(PlaceControl(Container, runMode, widthPx, heightPx, savedSettings)),
          Site(Container.SiteOf(Gif)) {}

    // Forgets the traffic recorded so far.
    void ClearRecords() {
        Site.PropertyChanges.clear();
        Site.Events.clear();
        Site.RefreshRequests = 0;
    }

    host::headless::VirtualClockLoop Loop;
    host::headless::HeadlessContainer Container;
    ucAniGIF& Gif;
    host::headless::HeadlessSite& Site;

private:
    static ucAniGIF& PlaceControl(host::headless::HeadlessContainer& container, bool runMode,
                                  int32_t widthPx, int32_t heightPx, host::PropertyBag* savedSettings) {
        container.SetUserMode(runMode);
        return container.Place<ucAniGIF>(10, 10, widthPx, heightPx, savedSettings);
    }
};

// widthPx x heightPx frames of solid colour index 1 (0 where transparent is asked for), each
// with its own graphic control: delay 10 cs, the given disposal.
inline std::vector<uint8_t> SolidFramesGif(uint16_t widthPx, uint16_t heightPx, int frames,
                                           uint8_t disposal = 1, bool transparent = false) {
    GifBuilder b(widthPx, heightPx);
    b.GlobalTable({0x000000, 0xFF0000, 0x00FF00, 0x0000FF});
    for (int i = 0; i < frames; ++i) {
        GraphicControl gce{disposal, 10, std::nullopt};
        if (transparent) gce.TransparentIndex = 0;
        b.Control(gce).Image({0, 0, widthPx, heightPx,
                              std::vector<uint8_t>(size_t(widthPx) * heightPx, uint8_t(1 + i % 3))});
    }
    return b.Trailer().Bytes();
}

}  // namespace quillmere::testing

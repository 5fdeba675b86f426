// SPDX-License-Identifier: MIT
// What one paint of a small control costs as the logical screen behind it grows: a 160x120
// control stretching screens from 320x240 up to 16384x16384, in direct mode (one frame) and in
// canvas mode (a second, small frame). Each peer loads a fresh control before its paints.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "control/ucAniGIF.h"
#include "host/headless/headless_host.h"
#include "support/gif_builder.h"
#include "support/long_run_image.h"
#include "support/rotated_rounds.h"

namespace {

using quillmere::ucAniGIF;
using quillmere::host::headless::HeadlessContainer;
using quillmere::host::headless::HeadlessSite;
using quillmere::host::headless::VirtualClockLoop;
using quillmere::testing::AppendLongRunImage;
using quillmere::testing::GifBuilder;

constexpr int32_t kControlWidthPx = 160;
constexpr int32_t kControlHeightPx = 120;
constexpr int32_t kStretchFill = 2;
constexpr int32_t kActionStep = 3;

struct Screen {
    std::string Name;  // "WxH"
    uint16_t WidthPx;
    uint16_t HeightPx;
    bool Canvas;  // a second, small transparent frame puts the control in canvas mode
};

const std::vector<Screen>& Screens() {
    static const std::vector<Screen> screens = {
        {"320x240", 320, 240, false},
        {"2048x1536", 2048, 1536, false},
        {"16384x16384", 16384, 16384, false},
        {"320x240", 320, 240, true},
        {"4096x4096", 4096, 4096, true},
    };
    return screens;
}
// A frame covering the screen whose one colour index is the transparent one's neighbour, so a
// paint runs both passes of a transparent copy; in canvas mode a 16x16 frame follows.
std::vector<uint8_t> ScreenGif(const Screen& screen) {
    GifBuilder b(screen.WidthPx, screen.HeightPx);
    b.GlobalTable({0xFF00FF, 0x3070B0, 0xD09030, 0x000000});
    b.Control({1, 10, uint8_t{0}});
    AppendLongRunImage(b, 0, 0, screen.WidthPx, screen.HeightPx);
    if (screen.Canvas) {
        b.Control({1, 10, uint8_t{0}});
        AppendLongRunImage(b, 8, 8, 16, 16);
    }
    return b.Trailer().Bytes();
}

struct Stage {
    VirtualClockLoop Loop;
    HeadlessContainer Container{Loop, kControlWidthPx, kControlHeightPx};
    ucAniGIF& Control{Container.Place<ucAniGIF>(0, 0, kControlWidthPx, kControlHeightPx)};
    HeadlessSite& Site{Container.SiteOf(Control)};
};

// Loads the screen into a fresh control (not timed), shows its last frame and times paints.
void PaintSmallControl(benchmark::State& state, const Screen* screen) {
    const std::vector<uint8_t> bytes = ScreenGif(*screen);
    Stage stage;
    stage.Control.SetMemoryBudget(uint64_t{1} << 30);
    stage.Control.SetStretch(kStretchFill);
    stage.Control.SetDelayAnimation(0);
    if (!stage.Control.LoadAnimatedGIF_Array(bytes)) {
        state.SkipWithError("the control did not load the screen");
        return;
    }
    if (screen->Canvas) stage.Control.SetAction(kActionStep);
    if (bool(stage.Control.Movie().CanvasBitmap()) != screen->Canvas) {
        state.SkipWithError("the control is not in the expected mode");
        return;
    }
    for (auto _ : state) {
        stage.Site.PaintNow();
        benchmark::ClobberMemory();
    }
}

void RegisterAll(quillmere::bench::RotatedRounds& rounds) {
    quillmere::bench::RoundOptions options;
    options.Unit = benchmark::kMicrosecond;
    for (const bool canvas : {false, true}) {
        const std::string group = canvas ? "canvas" : "direct";
        std::vector<quillmere::bench::Peer> peers;
        for (const Screen& screen : Screens()) {
            if (screen.Canvas != canvas) continue;
            peers.push_back({screen.Name, [&screen](benchmark::State& state) {
                                 PaintSmallControl(state, &screen);
                             }});
        }
        rounds.AddGroup(group, peers, options);
        for (const quillmere::bench::Peer& peer : peers) {
            rounds.AddTime(group + " " + peer.Name + ": one paint (us)", group, peer.Name);
            if (peer.Name != peers.front().Name) {
                rounds.AddRatio(group + " " + peer.Name + " / " + peers.front().Name, group,
                                peer.Name, peers.front().Name);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    quillmere::bench::RotatedRounds rounds;
    RegisterAll(rounds);
    rounds.RunAndReport();
    benchmark::Shutdown();
    return 0;
}

// SPDX-License-Identifier: MIT
// Recolouring an animation: SetPalette of the 256-colour global table and the paint after it,
// beside what a player without separate colour tables pays, which is decoding every frame again.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "control/ucAniGIF.h"
#include "host/headless/headless_host.h"
#include "control/palette_transforms.h"
#include "gif/entry_transforms.h"
#include "support/animation_maker.h"
#include "support/giflib_composite.h"
#include "support/rotated_rounds.h"

namespace {

using namespace quillmere;
using host::headless::HeadlessContainer;
using host::headless::HeadlessSite;
using host::headless::VirtualClockLoop;

// 480 x 270, 60 frames on one 256-colour global table, canvas mode (transparency, disposals
// 1, 2 and 3).
const std::vector<uint8_t>& SpriteGif() {
    static const std::vector<uint8_t> gif = bench::EncodeGif(bench::SpriteAnimation());
    return gif;
}

// The control loaded with the sprites, standing on frame 2 (stepped to, so nothing ticks), and
// two palettes to alternate between: the file's and its inversion, so every call changes colours.
struct Recolouring {
    VirtualClockLoop Loop;
    HeadlessContainer Container{Loop, 480, 270};
    ucAniGIF& Control = Container.Place<ucAniGIF>(0, 0, 480, 270);
    HeadlessSite& Site = Container.SiteOf(Control);
    host::Int32Array Palettes[2];
    bool Ready = false;

    Recolouring() {
        Control.SetDelayAnimation(0);
        Control.LoadAnimatedGIF_Array(SpriteGif());
        Control.SetAction(3);
        Ready = Control.CurrentFrame() == 2 && Control.Movie().CanvasBitmap() &&
                Control.GetPalette(0, Palettes[0]) && Palettes[0].Count() == 256;
        Palettes[1] = Palettes[0];
        for (int32_t& entry : Palettes[1].Elements()) entry = gif::InvertedEntry(entry);
        Site.PaintNow();
    }
    bool SetNextPalette(uint64_t call) { return bool(Control.SetPalette(0, Palettes[(call + 1) % 2])); }
};

// SetPalette with the other palette each time, and with paint the host's paint after it.
void TimeSetPalette(benchmark::State& state, bool paint) {
    Recolouring r;
    if (!r.Ready) state.SkipWithError("the sprites did not load as expected");
    uint64_t calls = 0;
    bool written = true;
    for (auto _ : state) {
        written = r.SetNextPalette(calls++) && written;
        if (paint) r.Site.PaintNow();
        benchmark::ClobberMemory();
    }
    if (!written) state.SkipWithError("SetPalette refused the table");
}
void SetPaletteAndPaint(benchmark::State& state) { TimeSetPalette(state, true); }
void SetPaletteAlone(benchmark::State& state) { TimeSetPalette(state, false); }

// An ordinary repaint of the same frame, colours unchanged: what every expose costs anyway.
void PaintAlone(benchmark::State& state) {
    Recolouring r;
    if (!r.Ready) state.SkipWithError("the sprites did not load as expected");
    for (auto _ : state) {
        r.Site.PaintNow();
        benchmark::ClobberMemory();
    }
}

// Every frame decoded again and composited to RGBA with the new colours.
void RedecodeGiflib(benchmark::State& state) {
    for (auto _ : state) {
        if (bench::GiflibLoadAndComposite(SpriteGif()) != 60) state.SkipWithError("giflib failed");
    }
}

// The control itself made to decode every frame again: the file loaded once more.
void RedecodeByReload(benchmark::State& state) {
    Recolouring r;
    bool loaded = true;
    for (auto _ : state) {
        loaded = bool(r.Control.LoadAnimatedGIF_Array(SpriteGif())) && loaded;
        r.Site.PaintNow();
    }
    if (!loaded) state.SkipWithError("the control did not load the file");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("Recolour: the 256-colour global table of a 480x270 animation of 60 frames.\n");
    bench::RotatedRounds rounds;
    const std::string group = "Recolour/480x270x60";
    rounds.AddGroup(group,
                    {{"setpalette+paint", SetPaletteAndPaint},
                     {"setpalette", SetPaletteAlone},
                     {"paint", PaintAlone},
                     {"giflib re-decode", RedecodeGiflib},
                     {"control reload+paint", RedecodeByReload}},
                    bench::RoundOptions{5, 0, benchmark::kMicrosecond});
    rounds.AddTime("recolour: SetPalette + next paint, us", group, "setpalette+paint");
    rounds.AddRatio("recolour: giflib re-decode of every frame / (SetPalette + next paint)", group,
                    "giflib re-decode", "setpalette+paint", bench::Goal{1000, true});
    rounds.AddRatio("recolour: control reload + paint / (SetPalette + next paint)", group,
                    "control reload+paint", "setpalette+paint");
    rounds.AddRatio("recolour: giflib re-decode of every frame / SetPalette alone", group,
                    "giflib re-decode", "setpalette", bench::Goal{1000, true});
    rounds.AddRatio("recolour: (SetPalette + next paint) / an ordinary repaint", group,
                    "setpalette+paint", "paint");
    rounds.RunAndReport();
    benchmark::Shutdown();
    return 0;
}

// SPDX-License-Identifier: MIT
// The frame on show as a picture: reading AnimatedGIF on a 1920x1080 frame, beside the LZW
// encoder alone on the same indices, with the bytes each gives.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "control/ucAniGIF.h"
#include "gif/lzw_encoder.h"
#include "host/headless/headless_host.h"
#include "platform/picture.h"
#include "support/animation_maker.h"
#include "support/noise_image.h"
#include "support/rotated_rounds.h"

namespace {

using namespace quillmere;

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

// The noisy frame of the encoder benchmark.
const bench::NoiseImage& Frame() {
    static const bench::NoiseImage image = bench::MakeNoiseImage(kWidth, kHeight, 20240101);
    return image;
}

// A one-frame GIF of that image, as a control loads it.
const std::vector<uint8_t>& FrameGif() {
    static const std::vector<uint8_t> gif = [] {
        const bench::NoiseImage& image = Frame();
        bench::MadeAnimation animation{kWidth, kHeight,
                                       std::vector<uint32_t>(image.Palette.begin(), image.Palette.end()),
                                       0, {}};
        animation.Frames.push_back(bench::MadeFrame{0, 0, kWidth, kHeight, 1, 4, {}, image.Indices});
        return bench::EncodeGif(animation);
    }();
    return gif;
}

void ExportAnimatedGif(benchmark::State& state) {
    host::headless::VirtualClockLoop loop;
    host::headless::HeadlessContainer container(loop, kWidth, kHeight);
    ucAniGIF& control = container.Place<ucAniGIF>(0, 0, kWidth, kHeight);
    if (!control.LoadAnimatedGIF_Array(FrameGif())) state.SkipWithError("the control did not load the frame");
    size_t bytes = 0;
    for (auto _ : state) {
        const PictureRef picture = control.AnimatedGIF();
        if (!picture) state.SkipWithError("no picture");
        bytes = picture ? picture->Bytes().size() : 0;
        benchmark::DoNotOptimize(picture.get());
    }
    state.counters["bytes"] = double(bytes);
}

// The image data alone, into a fresh buffer as each export starts one.
void EncoderAlone(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> output;
        bytes = gif::EncodeImageData(Frame().Indices, output, 0);
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["bytes"] = double(bytes);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RotatedRounds rounds;
    const std::string group = "Export/1920x1080";
    rounds.AddGroup(group, {{"AnimatedGIF", ExportAnimatedGif}, {"encoder alone", EncoderAlone}},
                    bench::RoundOptions{5, 0, benchmark::kMillisecond});
    rounds.AddTime("export 1920x1080: AnimatedGIF, ms", group, "AnimatedGIF");
    rounds.AddTime("export 1920x1080: encoder alone, ms", group, "encoder alone");
    rounds.AddRatio("export 1920x1080: AnimatedGIF / encoder alone", group, "AnimatedGIF", "encoder alone");
    rounds.AddCounter("export 1920x1080: GIF file bytes", group, "AnimatedGIF", "bytes");
    rounds.AddCounter("export 1920x1080: encoder's image data bytes", group, "encoder alone", "bytes");
    rounds.RunAndReport();
    benchmark::Shutdown();
    return 0;
}

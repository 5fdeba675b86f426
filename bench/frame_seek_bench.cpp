// SPDX-License-Identifier: MIT
// quillmere-render --frame N without its PNG: the tool's load, then the exact seek to the last
// frame of the 1920x1080x100 file with its paint and capture, beside the load alone and beside
// one step of play (a seek to the next frame with its paint and capture), so that what the
// frame adds to the load reads in steps: at most two compositions.
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "cli/gif_load.h"
#include "host/headless/loaded_animation.h"
#include "support/animation_maker.h"
#include "support/rotated_rounds.h"

namespace {

namespace bench = quillmere::bench;
using quillmere::host::headless::CapturedFrame;
using quillmere::host::headless::RecordOutcome;
using quillmere::host::headless::RenderSettings;

const std::vector<uint8_t>& FullHd() {
    static const std::vector<uint8_t> gif = bench::EncodeGif(bench::FullHdAnimation());
    return gif;
}

// The renderer's sink, less the file it writes.
bool Keep(const CapturedFrame& frame) {
    benchmark::DoNotOptimize(frame.Rgb.data());
    return true;
}

void Show(benchmark::State& state, quillmere::tools::GifLoad& load, int32_t frame) {
    const std::vector<int32_t> frames = {frame};
    if (load.Animation().RecordFrames(frames, Keep) != RecordOutcome::Recorded) state.SkipWithError("not shown");
}

void LoadAlone(benchmark::State& state) {
    for (auto _ : state) {
        quillmere::tools::GifLoad load(FullHd(), RenderSettings{});
        if (!load.Loaded()) state.SkipWithError("not loaded");
        benchmark::DoNotOptimize(&load);
    }
}

void LoadAndLastFrame(benchmark::State& state) {
    for (auto _ : state) {
        quillmere::tools::GifLoad load(FullHd(), RenderSettings{});
        if (!load.Loaded()) state.SkipWithError("not loaded");
        Show(state, load, 100);
    }
}

// Frame 99 on show first (untimed); then the step to frame 100.
void OneStep(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<quillmere::tools::GifLoad> load;
        load.emplace(FullHd(), RenderSettings{});
        if (!load->Loaded()) state.SkipWithError("not loaded");
        load->Animation().Gif().SeekTo(99);
        state.ResumeTiming();
        Show(state, *load, 100);
        state.PauseTiming();
        load.reset();
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RotatedRounds rounds;
    const std::string group = "Frame100/1920x1080x100";
    rounds.AddGroup(group, {{"load", LoadAlone}, {"load + frame 100", LoadAndLastFrame}, {"one step", OneStep}},
                    bench::RoundOptions{5, 3, benchmark::kMillisecond});
    rounds.AddTime("render --frame 100 1920x1080x100 (no PNG): load + frame 100, ms", group, "load + frame 100");
    rounds.AddTime("render --frame 100 1920x1080x100: load alone, ms", group, "load");
    rounds.AddTime("render --frame 100 1920x1080x100: one step of play (seek 99 -> 100, paint, capture), ms", group,
                   "one step");
    rounds.AddRatio("render --frame 100: (load + frame 100 - load) / one step", group, "load + frame 100", "one step",
                    bench::Goal{2.0, false}, "load");
    rounds.RunAndReport();
    benchmark::Shutdown();
    return 0;
}

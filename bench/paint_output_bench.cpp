// What one paint of a small control costs as the logical screen behind it grows: a 160x120
// control stretching screens from 320x240 up to 16384x16384. Peers are the same paint from the
// smallest screen; rounds rotate the order of the peers, and each round loads fresh controls.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "control/ucAniGIF.h"
#include "host/headless/headless_host.h"
#include "support/gif_builder.h"
#include "support/long_run_image.h"

namespace {

using quillmere::ucAniGIF;
using quillmere::host::headless::HeadlessContainer;
using quillmere::host::headless::HeadlessSite;
using quillmere::host::headless::VirtualClockLoop;
using quillmere::testing::AppendLongRunImage;
using quillmere::testing::GifBuilder;

constexpr int32_t kControlWidthPx = 160;
constexpr int32_t kControlHeightPx = 120;
constexpr int kRounds = 5;
constexpr int32_t kStretchFill = 2;
constexpr int32_t kActionStep = 3;

struct Screen {
    std::string Name;  // "direct/WxH" or "canvas/WxH"
    uint16_t WidthPx;
    uint16_t HeightPx;
    bool Canvas;  // a second, small transparent frame puts the control in canvas mode
};

const std::vector<Screen>& Screens() {
    static const std::vector<Screen> screens = {
        {"direct/320x240", 320, 240, false},
        {"direct/2048x1536", 2048, 1536, false},
        {"direct/16384x16384", 16384, 16384, false},
        {"canvas/320x240", 320, 240, true},
        {"canvas/4096x4096", 4096, 4096, true},
    };
    return screens;
}
// The peer each screen's ratio is taken against.
std::string BaselineOf(const Screen& screen) {
    return screen.Canvas ? "canvas/320x240" : "direct/320x240";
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
    if (bool(stage.Control.Record().CanvasBitmap) != screen->Canvas) {
        state.SkipWithError("the control is not in the expected mode");
        return;
    }
    for (auto _ : state) {
        stage.Site.PaintNow();
        benchmark::ClobberMemory();
    }
}

// Keeps every round's time per paint and prints each screen's time and its ratio to its peer,
// median [min-max] over the rounds.
class RoundsReporter : public benchmark::ConsoleReporter {
public:
    RoundsReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
            // "PaintOutput/<screen>/round:<r>"
            const std::string& name = run.run_name.function_name;
            const size_t cut = name.rfind("/round:");
            const std::string screen = name.substr(std::string("PaintOutput/").size(),
                                                   cut - std::string("PaintOutput/").size());
            const int round = std::stoi(name.substr(cut + 7));
            Seconds_[screen][round] = run.real_accumulated_time / double(run.iterations);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nOne paint of a %dx%d control, median [min-max] over %d rounds\n",
                    kControlWidthPx, kControlHeightPx, kRounds);
        for (const Screen& screen : Screens()) {
            const auto& times = Seconds_[screen.Name];
            const auto& base = Seconds_[BaselineOf(screen)];
            std::vector<double> micros, ratios;
            for (const auto& [round, seconds] : times) {
                micros.push_back(seconds * 1e6);
                if (base.count(round)) ratios.push_back(seconds / base.at(round));
            }
            if (micros.empty()) continue;
            const auto [m, lo, hi] = Summary(micros);
            const auto [rm, rlo, rhi] = Summary(ratios);
            std::printf("  %-20s %10.1f us [%.1f-%.1f]   / %-15s %6.2f [%.2f-%.2f]\n",
                        screen.Name.c_str(), m, lo, hi, BaselineOf(screen).c_str(), rm, rlo, rhi);
        }
    }

private:
    struct Figures {
        double Median, Min, Max;
    };
    static Figures Summary(std::vector<double> values) {
        if (values.empty()) return {0, 0, 0};
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
        return {median, values.front(), values.back()};
    }
    std::map<std::string, std::map<int, double>> Seconds_;
};

void RegisterAll() {
    const std::vector<Screen>& screens = Screens();
    for (int round = 0; round < kRounds; ++round) {
        for (size_t k = 0; k < screens.size(); ++k) {
            const Screen& screen = screens[(k + size_t(round)) % screens.size()];
            const std::string name = "PaintOutput/" + screen.Name + "/round:" + std::to_string(round);
            benchmark::RegisterBenchmark(name.c_str(), PaintSmallControl, &screen)
                ->Unit(benchmark::kMicrosecond)
                ->MinTime(0.2);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterAll();
    RoundsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

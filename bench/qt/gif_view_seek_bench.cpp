// SPDX-License-Identifier: MIT
// Seeking a 1920x1080 animation of 100 frames to random frames, forward and backward: the GIF
// widget's exact seek against a movie in Qt, which can only read on from frame 0, each with the
// frame on show as an image at the end; beside one step to the next frame (one composition).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QMovie>

#include <chrono>
#include <cstdio>
#include <random>

#include "support/animation_maker.h"
#include "support/rotated_rounds.h"
#include "widgets/gif_view.h"

namespace quillmere::bench {
namespace {

const QByteArray& FullHdGif() {
    static const QByteArray gif = [] {
        const std::vector<uint8_t> bytes = EncodeGif(FullHdAnimation());
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }();
    return gif;
}

// The same targets for every peer: frames 0..99 in a fixed random order.
int Target(int64_t iteration) {
    static const std::vector<int> targets = [] {
        std::vector<int> t(100);
        for (int i = 0; i < 100; ++i) t[size_t(i)] = i;
        std::shuffle(t.begin(), t.end(), std::mt19937(7));
        return t;
    }();
    return targets[size_t(iteration % 100)];
}

template <class Work>
void Timed(benchmark::State& state, Work&& work) {
    int64_t i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work(i++);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void ViewSeek(benchmark::State& state) {
    GifView view;
    view.setData(FullHdGif());
    view.currentImage();
    Timed(state, [&](int64_t i) {
        view.jumpToFrame(Target(i));
        benchmark::DoNotOptimize(view.currentImage().constBits());
    });
}

void ViewStep(benchmark::State& state) {
    GifView view;
    view.setData(FullHdGif());
    view.currentImage();
    Timed(state, [&](int64_t) {
        view.jumpToNextFrame();
        benchmark::DoNotOptimize(view.currentImage().constBits());
    });
}

// Qt's GIF reader cannot jump: its movie seeks forward by reading on, and backward not at all
// (jumpToFrame fails), so a viewer reads again from frame 0 up to the frame.
void MovieSeek(benchmark::State& state) {
    QBuffer buffer;
    buffer.setData(FullHdGif());
    QMovie movie;
    Timed(state, [&](int64_t i) {
        const int target = Target(i);
        if (target < movie.currentFrameNumber() || movie.currentFrameNumber() < 0) {
            buffer.close();
            movie.setDevice(&buffer);
            if (!movie.jumpToFrame(0)) return state.SkipWithError("the movie reads no frame");
        }
        while (movie.currentFrameNumber() < target) {
            const int before = movie.currentFrameNumber();
            if (!movie.jumpToNextFrame() || movie.currentFrameNumber() != before + 1) {
                return state.SkipWithError("the movie did not read on");
            }
        }
        benchmark::DoNotOptimize(movie.currentImage().constBits());
    });
}

}  // namespace
}  // namespace quillmere::bench

int main(int argc, char** argv) {
    using namespace quillmere::bench;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("1920x1080x100 noisy opaque frames, %.1f MiB\n", double(FullHdGif().size()) / (1 << 20));
    RotatedRounds rounds;
    const std::string group = "Seek/1920x1080x100";
    rounds.AddGroup(group, {{"GifView.jumpToFrame", ViewSeek}, {"GifView.jumpToNextFrame", ViewStep}, {"QMovie.jumpToFrame", MovieSeek}},
                    RoundOptions{5, 20, benchmark::kMillisecond, true});
    rounds.AddTime("GifView seek to a random frame", group, "GifView.jumpToFrame");
    rounds.AddTime("GifView step to the next frame", group, "GifView.jumpToNextFrame");
    rounds.AddTime("QMovie seek to a random frame", group, "QMovie.jumpToFrame");
    rounds.AddRatio("GifView seek / one step (goal: at most 2 compositions)", group, "GifView.jumpToFrame",
                    "GifView.jumpToNextFrame", {2});
    rounds.AddRatio("GifView seek / QMovie seek", group, "GifView.jumpToFrame", "QMovie.jumpToFrame");
    rounds.RunAndReport();
    benchmark::Shutdown();
    return 0;
}

// SPDX-License-Identifier: MIT
// Playing a 480x270 animation of 60 frames on screen: the GIF widget against a movie in a label,
// Qt's own way, on the same file. Figures: the process's CPU time per second of play (the
// movie caching nothing, as it does by default), and the heap held after one whole pass with
// the movie caching every frame. Under Xvfb when DISPLAY is set, else offscreen.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QLabel>
#include <QMovie>
#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>

#include "support/animation_maker.h"
#include "support/rotated_rounds.h"
#include "widgets/gif_view.h"

namespace quillmere::bench {
namespace {

constexpr int kPlayMs = 2000;

const QByteArray& SpriteGif() {
    static const QByteArray gif = [] {
        const std::vector<uint8_t> bytes = EncodeGif(SpriteAnimation());
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }();
    return gif;
}

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double HeapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

// A shown widget playing the animation, and how many frames it has shown.
struct Player {
    std::unique_ptr<QWidget> Widget;
    std::function<int()> FramesShown;
};

Player OurView() {
    auto view = std::make_unique<GifView>();
    // The browser timing plays the file's 40 ms delays as the movie does.
    view->setTimingPolicy(TimingPolicy::Browser);
    view->setFitMode(FitMode::None);
    view->setData(SpriteGif());
    view->resize(480, 270);
    auto frames = std::make_shared<int>(0);
    QObject::connect(view.get(), &GifView::frameChanged, [frames] { ++*frames; });
    view->show();
    view->start();
    return {std::move(view), [frames] { return *frames; }};
}

Player QtMovie(QMovie::CacheMode cache) {
    auto label = std::make_unique<QLabel>();
    auto* buffer = new QBuffer(label.get());
    buffer->setData(SpriteGif());
    auto* movie = new QMovie(buffer, "gif", label.get());
    movie->setCacheMode(cache);
    label->setMovie(movie);
    label->resize(480, 270);
    auto frames = std::make_shared<int>(0);
    QObject::connect(movie, &QMovie::frameChanged, [frames] { ++*frames; });
    label->show();
    movie->start();
    return {std::move(label), [frames] { return *frames; }};
}

void CpuPerSecond(benchmark::State& state, const std::function<Player()>& make) {
    for (auto _ : state) {
        Player player = make();
        if (!QTest::qWaitForWindowExposed(player.Widget.get())) state.SkipWithError("the window was never exposed");
        const double start = ProcessCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(kPlayMs);
        const double cpu = ProcessCpuSeconds() - start;
        const double seconds = double(wall.elapsed()) / 1000;
        state.SetIterationTime(cpu / seconds);  // CPU seconds per second of play
        state.counters["frames_per_s"] = double(player.FramesShown()) / seconds;
    }
}

void HeapHeld(benchmark::State& state, const std::function<Player()>& make) {
    for (auto _ : state) {
        const double before = HeapBytes();
        Player player = make();
        // One whole pass, so that a cache holds every frame.
        while (player.FramesShown() < 60) QTest::qWait(20);
        state.SetIterationTime(1);
        state.counters["heap_MiB"] = (HeapBytes() - before) / double(1 << 20);
    }
}

}  // namespace
}  // namespace quillmere::bench

int main(int argc, char** argv) {
    using namespace quillmere::bench;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("480x270x60 sprite animation, %lld bytes, on the %s platform\n", static_cast<long long>(SpriteGif().size()),
                qPrintable(QGuiApplication::platformName()));
    RotatedRounds rounds;
    const RoundOptions once{5, 1, benchmark::kMillisecond, true};
    rounds.AddGroup("Play/480x270x60",
                    {{"GifView", [](benchmark::State& s) { CpuPerSecond(s, OurView); }},
                     {"QMovie+QLabel", [](benchmark::State& s) { CpuPerSecond(s, [] { return QtMovie(QMovie::CacheNone); }); }}},
                    once);
    rounds.AddGroup("Held/480x270x60",
                    {{"GifView", [](benchmark::State& s) { HeapHeld(s, OurView); }},
                     {"QMovie+QLabel(CacheAll)", [](benchmark::State& s) { HeapHeld(s, [] { return QtMovie(QMovie::CacheAll); }); }}},
                    once);
    rounds.AddTime("GifView CPU ms per s of play", "Play/480x270x60", "GifView");
    rounds.AddTime("QMovie+QLabel CPU ms per s of play", "Play/480x270x60", "QMovie+QLabel");
    rounds.AddRatio("GifView / QMovie+QLabel CPU per s of play", "Play/480x270x60", "GifView", "QMovie+QLabel", {0.5});
    rounds.AddCounter("GifView frames per s", "Play/480x270x60", "GifView", "frames_per_s");
    rounds.AddCounter("QMovie+QLabel frames per s", "Play/480x270x60", "QMovie+QLabel", "frames_per_s");
    rounds.AddCounter("GifView heap held, MiB", "Held/480x270x60", "GifView", "heap_MiB");
    rounds.AddCounter("QMovie+QLabel(CacheAll) heap held, MiB", "Held/480x270x60", "QMovie+QLabel(CacheAll)", "heap_MiB");
    rounds.RunAndReport();
    benchmark::Shutdown();
    return 0;
}

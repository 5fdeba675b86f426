// SPDX-License-Identifier: MIT
// The image-format plugin beside Qt's own GIF reader, both through a movie (QMovie): a jump
// backward on the 1920x1080x100 file (Qt's reader cannot seek, so it replays from frame 0), and
// a movie with a label playing the 480x270x60 and 1920x1080x100 files: CPU time per second of
// play, and the heap the movie holds after a pass (Qt's reader caching every frame, as
// QMovie::CacheAll does, and caching none).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMovie>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/animation_maker.h"
#include "support/rotated_rounds.h"

namespace {

namespace bench = quillmere::bench;

constexpr int kPlayMs = 2000;

const QByteArray& Gif(bool fullHd) {
    static const auto make = [](const bench::MadeAnimation& animation) {
        const std::vector<uint8_t> bytes = bench::EncodeGif(animation);
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    };
    static const QByteArray sprites = make(bench::SpriteAnimation());
    static const QByteArray fullHdFile = make(bench::FullHdAnimation());
    return fullHd ? fullHdFile : sprites;
}

// A movie over the file's bytes, read by the given format.
struct MovieOver {
    MovieOver(const QByteArray& gif, const char* format, QMovie::CacheMode cache = QMovie::CacheNone)
        : Bytes(gif), Buffer(&Bytes), Movie(&Buffer, format) {
        Movie.setCacheMode(cache);
    }
    QByteArray Bytes;
    QBuffer Buffer;
    QMovie Movie;
};

// Steps a movie forward to frame (Qt's reader can only read on).
void StepTo(benchmark::State& state, QMovie& movie, int frame) {
    while (movie.currentFrameNumber() < frame) {
        if (!movie.jumpToNextFrame()) {
            state.SkipWithError("the movie did not step");
            return;
        }
    }
}

void JumpTo(benchmark::State& state, QMovie& movie, int frame) {
    if (!movie.jumpToFrame(frame)) state.SkipWithError("the movie did not jump");
}

// A movie over the 1920x1080x100 file read by format and brought to its starting frame by start
// (untimed); then the timed move, and the movie's end untimed.
template <class Start, class Move>
void TimeMove(benchmark::State& state, const char* format, Start start, Move move) {
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<MovieOver> m;
        m.emplace(Gif(true), format);
        start(m->Movie);
        state.ResumeTiming();
        move(m->Movie);
        benchmark::DoNotOptimize(m->Movie.currentImage().constBits());
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
}

void PluginJumpBack(benchmark::State& state) {
    TimeMove(state, "quillmere", [&](QMovie& movie) { JumpTo(state, movie, 99); },
             [&](QMovie& movie) { JumpTo(state, movie, 50); });
}

void PluginOneStep(benchmark::State& state) {
    TimeMove(state, "quillmere", [&](QMovie& movie) { JumpTo(state, movie, 50); },
             [&](QMovie& movie) {
                 if (!movie.jumpToNextFrame()) state.SkipWithError("the movie did not step");
             });
}

// Qt's reader: back to frame 0 (the movie opens the file again), then read on to frame 50.
void QtReplay(benchmark::State& state) {
    TimeMove(state, "gif", [&](QMovie& movie) { StepTo(state, movie, 99); },
             [&](QMovie& movie) {
                 JumpTo(state, movie, 0);
                 StepTo(state, movie, 50);
             });
}

double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double HeapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

// Plays the movie in a label for kPlayMs; then the CPU per second of play, the frames shown, and
// the heap held beyond what was held before the movie was made.
void Play(benchmark::State& state, bool fullHd, const char* format, QMovie::CacheMode cache) {
    double cpuPerSecond = 0, heldMiB = 0, frames = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const double heapBefore = HeapBytes();
        auto m = std::make_unique<MovieOver>(Gif(fullHd), format, cache);
        QLabel label;
        label.setMovie(&m->Movie);
        label.show();
        int shown = 0;
        QObject::connect(&m->Movie, &QMovie::frameChanged, [&](int) { ++shown; });
        const double cpuBefore = CpuMs();
        QElapsedTimer clock;
        clock.start();
        m->Movie.start();
        QEventLoop loop;
        QTimer::singleShot(kPlayMs, &loop, &QEventLoop::quit);
        loop.exec();
        cpuPerSecond = (CpuMs() - cpuBefore) / (double(clock.elapsed()) / 1000.0);
        heldMiB = (HeapBytes() - heapBefore) / double(1 << 20);
        frames = shown;
        m->Movie.stop();
    }
    state.counters["cpu_ms_per_s"] = cpuPerSecond;
    state.counters["held_mib"] = heldMiB;
    state.counters["frames"] = frames;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QM_PLUGIN_DIR);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RotatedRounds rounds;

    const std::string back = "JumpBack/1920x1080x100";
    rounds.AddGroup(back, {{"plugin 99 -> 50", PluginJumpBack}, {"plugin one step", PluginOneStep},
                           {"Qt replay 99 -> 50", QtReplay}},
                    bench::RoundOptions{5, 3, benchmark::kMillisecond});
    rounds.AddTime("jumpToFrame 99 -> 50, 1920x1080x100: plugin, ms", back, "plugin 99 -> 50");
    rounds.AddTime("one step 50 -> 51, 1920x1080x100: plugin, ms", back, "plugin one step");
    rounds.AddTime("jumpToFrame 99 -> 50, 1920x1080x100: Qt's reader (frame 0, then 50 steps), ms", back,
                   "Qt replay 99 -> 50");
    rounds.AddRatio("jump back / one step, plugin", back, "plugin 99 -> 50", "plugin one step", bench::Goal{2.0, false});
    rounds.AddRatio("jump back: Qt's reader / plugin", back, "Qt replay 99 -> 50", "plugin 99 -> 50");

    for (const bool fullHd : {false, true}) {
        const std::string group = std::string("Play/") + (fullHd ? "1920x1080x100" : "480x270x60");
        rounds.AddGroup(group,
                        {{"plugin", [fullHd](benchmark::State& s) { Play(s, fullHd, "quillmere", QMovie::CacheNone); }},
                         {"Qt cache all", [fullHd](benchmark::State& s) { Play(s, fullHd, "gif", QMovie::CacheAll); }},
                         {"Qt cache none", [fullHd](benchmark::State& s) { Play(s, fullHd, "gif", QMovie::CacheNone); }}},
                        bench::RoundOptions{5, 1, benchmark::kMillisecond});
        for (const char* peer : {"plugin", "Qt cache all", "Qt cache none"}) {
            rounds.AddCounter(group + ": CPU ms per s of play, " + peer, group, peer, "cpu_ms_per_s");
            rounds.AddCounter(group + ": heap held after 2 s, MiB, " + peer, group, peer, "held_mib");
            rounds.AddCounter(group + ": frames shown in 2 s, " + peer, group, peer, "frames");
        }
    }
    rounds.RunAndReport();
    benchmark::Shutdown();
    return 0;
}

// SPDX-License-Identifier: MIT
// The load's memory measures, each weighed against its absence: the copy of a large byte array on
// the pool's threads, huge pages for fresh large buffers, and fresh memory faulted in on the
// pool's threads. Load, first frame and paint of every GIF of the corpus (totals) and of the
// 1920x1080x100 file; each group has two peers, the load with every measure and the load without
// the one it weighs, so that they take turns closely.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "control/ucAniGIF.h"
#include "platform/workers/memory_measures.h"
#include "support/animation_maker.h"
#include "support/control_stage.h"
#include "support/corpus_files.h"
#include "support/rotated_rounds.h"

namespace {

using quillmere::ucAniGIF;
using quillmere::bench::Corpus;
using quillmere::bench::Peer;
using quillmere::bench::RotatedRounds;
using quillmere::bench::RoundOptions;
using quillmere::platform::gMemoryMeasures;

using BenchFile = quillmere::bench::NamedGif;

const std::vector<BenchFile>& FullHd() {
    static const std::vector<BenchFile> files = [] {
        const quillmere::bench::MadeAnimation animation = quillmere::bench::FullHdAnimation();
        return std::vector<BenchFile>{
            {"1920x1080x100", animation.WidthPx, animation.HeightPx, quillmere::bench::EncodeGif(animation)}};
    }();
    return files;
}

size_t TotalBytes(const std::vector<BenchFile>& files) {
    size_t total = 0;
    for (const BenchFile& file : files) total += file.Gif.size();
    return total;
}

// ---- Which measures run ----------------------------------------------------------------------

enum class Without { Nothing, ParallelCopy, HugePages, ParallelFaultIn };

void Switch(Without off) {
    gMemoryMeasures.ParallelCopy = off != Without::ParallelCopy;
    gMemoryMeasures.HugePages = off != Without::HugePages;
    gMemoryMeasures.ParallelFaultIn = off != Without::ParallelFaultIn;
}

// ---- The control in a headless container -----------------------------------------------------

struct Stage : quillmere::bench::ControlStage {
    explicit Stage(const BenchFile& file) : ControlStage(file.WidthPx, file.HeightPx) {}
};

// Each file in turn on a control placed just before and with bytes copied into fresh memory
// just before (neither timed), as a user's first load meets them; the iteration's time is the
// total of measure over the files.
template <class Measure>
void TimeEachFile(benchmark::State& state, const std::vector<BenchFile>& files, int32_t delayAnimation,
                  Measure measure) {
    if (files.empty()) {
        state.SkipWithError("no files (is the corpus beside the repository?)");
        return;
    }
    std::optional<Stage> stage;
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        for (const BenchFile& file : files) {
            state.PauseTiming();
            quillmere::bench::StageFresh(stage, bytes, file, delayAnimation);
            state.ResumeTiming();
            measure(state, *stage, bytes);
        }
    }
}

void Load(benchmark::State& state, const std::vector<BenchFile>& files) {
    TimeEachFile(state, files, 0, [](benchmark::State&, Stage& stage, const std::vector<uint8_t>& bytes) {
        stage.Control.LoadAnimatedGIF_Array(bytes);
    });
}

// DelayAnimation 1: the load builds frame 1 and leaves the rest to the deferred tick; then the
// host paints it.
void FirstFrame(benchmark::State& state, const std::vector<BenchFile>& files) {
    TimeEachFile(state, files, 1, [](benchmark::State&, Stage& stage, const std::vector<uint8_t>& bytes) {
        stage.Control.LoadAnimatedGIF_Array(bytes);
        stage.Site.PaintNow();
    });
}

// After an untimed load: one paint, then the first ticks of playback, each with the host's
// repaint of the new frame.
void Paint(benchmark::State& state, const std::vector<BenchFile>& files, int ticks) {
    TimeEachFile(state, files, 0,
                 [ticks](benchmark::State& timing, Stage& stage, const std::vector<uint8_t>& bytes) {
                     timing.PauseTiming();
                     stage.Control.LoadAnimatedGIF_Array(bytes);
                     timing.ResumeTiming();
                     stage.Site.PaintNow();
                     for (int k = 0; k < ticks && stage.Loop.AdvanceToNextTimer(); ++k) {
                     }
                 });
}

// ---- The comparisons ---------------------------------------------------------------------------

struct Measure {
    const char* Name;
    Without Off;
};
constexpr Measure kMeasures[] = {
    {"parallel-copy", Without::ParallelCopy},
    {"huge-pages", Without::HugePages},
    {"parallel-fault-in", Without::ParallelFaultIn},
};

// Group figure/files/measure: peer "with" runs every measure, "without" all but that one.
template <class Run>
void AddWeighed(RotatedRounds& rounds, const std::string& figure, Run run, RoundOptions options) {
    for (const Measure& measure : kMeasures) {
        const std::string group = figure + "/" + measure.Name;
        const auto peer = [run](const char* name, Without off) {
            return Peer{name, [run, off](benchmark::State& state) {
                            Switch(off);
                            run(state);
                            Switch(Without::Nothing);
                        }};
        };
        rounds.AddGroup(group, {peer("with", Without::Nothing), peer("without", measure.Off)}, options);
        rounds.AddTime(group + ": with", group, "with");
        rounds.AddRatio(group + ": without / with", group, "without", "with");
    }
}

void RegisterAll(RotatedRounds& rounds) {
    const auto ms = benchmark::kMillisecond;
    const auto& corpus = Corpus();
    const auto& fullHd = FullHd();
    const std::string inCorpus = "/corpus (" + std::to_string(corpus.size()) + " files)";
    AddWeighed(
        rounds, "Load" + inCorpus, [&](benchmark::State& s) { Load(s, corpus); }, RoundOptions{7, 2, ms});
    AddWeighed(
        rounds, "FirstFrame" + inCorpus, [&](benchmark::State& s) { FirstFrame(s, corpus); },
        RoundOptions{7, 2, ms});
    AddWeighed(
        rounds, "Paint+4ticks" + inCorpus, [&](benchmark::State& s) { Paint(s, corpus, 4); },
        RoundOptions{7, 2, ms});
    // One iteration a round and many rounds: the threads of these loads meet whatever else the
    // machine runs, and close turns let both peers meet the same.
    AddWeighed(
        rounds, "Load/1920x1080x100", [&](benchmark::State& s) { Load(s, fullHd); }, RoundOptions{31, 1, ms});
    AddWeighed(
        rounds, "FirstFrame/1920x1080x100", [&](benchmark::State& s) { FirstFrame(s, fullHd); },
        RoundOptions{31, 2, ms});
    AddWeighed(
        rounds, "Paint+20ticks/1920x1080x100", [&](benchmark::State& s) { Paint(s, fullHd, 20); },
        RoundOptions{31, 1, ms});
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // One untimed load of every file first, so that no peer of the first round pays for the
    // pool's threads starting or the files' first reading.
    for (const auto* files : {&Corpus(), &FullHd()}) {
        for (const BenchFile& file : *files) {
            Stage stage(file);
            stage.Control.LoadAnimatedGIF_Array(file.Gif);
        }
    }
    std::printf("%zu corpus files, %.1f MiB in all; the 1920x1080x100 file is %.1f MiB.\n", Corpus().size(),
                double(TotalBytes(Corpus())) / (1 << 20), double(TotalBytes(FullHd())) / (1 << 20));
    RotatedRounds rounds;
    RegisterAll(rounds);
    rounds.RunAndReport();
    benchmark::Shutdown();
    return 0;
}

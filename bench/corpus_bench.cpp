// SPDX-License-Identifier: MIT
// The whole load of every GIF of ../shared/corpus, one file at a time, side by side with giflib
// (DGifSlurp and every frame composited) and stb_image (every frame composited): totals over the
// files the peers read alike, and the files where the control falls furthest behind giflib.
// Each of the control's loads starts from a fresh control and fresh bytes (neither timed).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>


#include "platform/workers/worker_pool.h"
#include "support/control_stage.h"
#include "support/corpus_files.h"
#include "support/giflib_composite.h"
#include "support/rotated_rounds.h"
#include "support/stb_image_gif.h"

namespace {

using quillmere::bench::ControlStage;
using quillmere::bench::Corpus;
using quillmere::bench::NamedGif;
using quillmere::bench::Peer;
using quillmere::bench::RotatedRounds;
using quillmere::bench::RoundOptions;
using Clock = std::chrono::steady_clock;

// ---- The three loads; each returns the frames it read, 0 for a refusal ------------------------

int StbLoad(const std::vector<uint8_t>& bytes) {
    int* delays = nullptr;
    int width = 0, height = 0, frames = 0, components = 0;
    // The last argument asks for four components, so each frame comes back as RGBA whatever the
    // file holds.
    stbi_uc* pixels = stbi_load_gif_from_memory(bytes.data(), int(bytes.size()), &delays, &width, &height,
                                                &frames, &components, 4);
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
    // The delay table is a second allocation, apart from the pixels, and has to be released on its
    // own; it starts as null for loads that never fill it.
    STBI_FREE(delays);
    return pixels ? frames : 0;
}

// What one file costs a peer: the time of its load alone, and the frames it read.
struct Timed {
    double Seconds = 0;
    int Frames = 0;
};

// Times one load by the control. The stage and the copy of the bytes are made before the first
// clock reading, so their cost stays out of the figure.
Timed TimeControl(const NamedGif& file) {
    std::optional<ControlStage> stage;
    stage.emplace(file.WidthPx, file.HeightPx);
    stage->Control.SetDelayAnimation(0);
    const std::vector<uint8_t> bytes = file.Gif;
    const auto start = Clock::now();
    stage->Control.LoadAnimatedGIF_Array(bytes);
    // The clock is read before the frame count is taken and before the stage goes out of scope, so
    // neither the query nor the teardown is timed.
    const std::chrono::duration<double> spent = Clock::now() - start;
    return {spent.count(), stage->Control.Movie().FrameTotal()};
}

// The whole call is timed, with whatever it allocates and frees on the way, and it reads the
// corpus bytes in place.
Timed TimeGiflib(const NamedGif& file) {
    const auto start = Clock::now();
    const int frames = quillmere::bench::GiflibLoadAndComposite(file.Gif);
    const std::chrono::duration<double> spent = Clock::now() - start;
    return {spent.count(), frames};
}

// StbLoad releases its pixels and delays before it returns, so both frees count in this time.
Timed TimeStb(const NamedGif& file) {
    const auto start = Clock::now();
    const int frames = StbLoad(file.Gif);
    const std::chrono::duration<double> spent = Clock::now() - start;
    return {spent.count(), frames};
}

// These values index kPeerNames, kTimers, FilePlan::Frames and gPerFile, so a new peer goes before
// kPeerCount and needs an entry in both tables at the same position.
enum PeerId { kControl, kGiflib, kStb, kPeerCount };
constexpr const char* kPeerNames[kPeerCount] = {"quillmere-threads:default", "giflib+compositing", "stb_image"};
constexpr Timed (*kTimers[kPeerCount])(const NamedGif&) = {TimeControl, TimeGiflib, TimeStb};

// ---- What the untimed first pass learns --------------------------------------------------------

struct FilePlan {
    // Indexed by PeerId; 0 means that the peer refused the file.
    int Frames[kPeerCount] = {};
    int Repeats = 1;  // loads of the file a round, the same for every peer; the round takes their median
};

// Entry k belongs to Corpus()[k]. PlanFiles fills the list once, and both the rounds and the
// figures index it without a check.
std::vector<FilePlan>& Plans() {
    static std::vector<FilePlan> plans;
    return plans;
}

// Every peer reads every file once (which also starts the pool's threads and brings the files into
// memory), so that the repeats give each file about half a millisecond a round.
void PlanFiles() {
    constexpr double kRoundSecondsPerFile = 0.5e-3;
    for (const NamedGif& file : Corpus()) {
        FilePlan plan;
        double slowest = 0;
        for (int peer = 0; peer < kPeerCount; ++peer) {
            const Timed first = kTimers[peer](file);
            plan.Frames[peer] = first.Frames;
            // The slowest peer sets the repeats, so the quicker ones spend less than the planned
            // time on the file.
            slowest = std::max(slowest, first.Seconds);
        }
        // The quotient is cut to a whole number and then held between 3 and 25. A slowest load of
        // 40 us gives 12.5, so 12 repeats; 2 ms gives 0, raised to 3; 5 us gives 100, lowered to
        // 25. The floor of 1e-9 keeps a zero time from dividing and the quotient within an int.
        plan.Repeats = std::clamp(int(kRoundSecondsPerFile / std::max(slowest, 1e-9)), 3, 25);
        Plans().push_back(plan);
    }
}

// True when each listed peer read at least one frame and as many as the control, which therefore
// read some too. With frame counts 5, 5 and 4 in PeerId order, a list of giflib alone passes and a
// list of giflib and stb_image fails.
bool ReadAlike(const FilePlan& plan, std::initializer_list<PeerId> peers) {
    for (const PeerId peer : peers) {
        if (plan.Frames[peer] == 0 || plan.Frames[peer] != plan.Frames[kControl]) return false;
    }
    return true;
}

// ---- The rounds --------------------------------------------------------------------------------

// Seconds of each file's load (the median of its repeats), by peer, then round in the order run.
std::vector<std::vector<double>> gPerFile[kPeerCount];

// Each iteration adds one row to gPerFile[peer], and that row is what the figures call a round.
// The time reported is the sum of the files' medians, handed over through SetIterationTime, so it
// counts only where the benchmark runs on manual time.
void LoadEveryFile(benchmark::State& state, PeerId peer) {
    for (auto _ : state) {
        std::vector<double> perFile;
        double total = 0;
        for (size_t k = 0; k < Corpus().size(); ++k) {
            std::vector<double> repeats;
            for (int r = 0; r < Plans()[k].Repeats; ++r) repeats.push_back(kTimers[peer](Corpus()[k]).Seconds);
            // Only the middle element needs its sorted place, so a full sort is spared. With an
            // even count this is the upper of the two middle values: 1, 2, 3, 9 gives 3, where
            // SpreadOf would give 2.5.
            std::nth_element(repeats.begin(), repeats.begin() + ptrdiff_t(repeats.size() / 2), repeats.end());
            perFile.push_back(repeats[repeats.size() / 2]);
            total += perFile.back();
        }
        gPerFile[peer].push_back(std::move(perFile));
        state.SetIterationTime(total);
    }
}

// ---- The figures -------------------------------------------------------------------------------

struct Spread {
    double Median = 0, Min = 0, Max = 0;
};

// Takes a copy because it sorts. An even count averages the two middle values, so 4, 1, 3, 2 gives
// a median of 2.5 with 1 and 4 as the ends; an empty list gives zeros.
Spread SpreadOf(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return {n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2, values.front(), values.back()};
}

// The scale turns seconds into the unit shown: 1e3 for ms, 1e6 for us, 1 for a ratio. A median of
// 0.0123 s between 0.012 and 0.0135 prints as "12.300 [12.000-13.500] ms".
std::string Shown(const Spread& s, double scale, const char* unit) {
    char text[96];
    std::snprintf(text, sizeof text, "%.3f [%.3f-%.3f]%s", s.Median * scale, s.Min * scale, s.Max * scale, unit);
    return text;
}

// The smallest row count among the peers, so that an index below it is valid in every peer's rows;
// 0 as soon as one peer recorded nothing.
size_t Rounds() {
    size_t rounds = gPerFile[0].size();
    for (const auto& peer : gPerFile) rounds = std::min(rounds, peer.size());
    return rounds;
}

// Per round: the total of a peer's seconds over the files chosen.
std::vector<double> Totals(PeerId peer, const std::vector<size_t>& files) {
    std::vector<double> totals;
    for (size_t round = 0; round < Rounds(); ++round) {
        double total = 0;
        for (const size_t k : files) total += gPerFile[peer][round][k];
        totals.push_back(total);
    }
    return totals;
}

// Divides round by round, so a slow spell that hits both peers in one round largely cancels out.
// The median of these ratios is not the ratio of the medians: 2, 6, 3 over 1, 2, 3 gives 2, 3, 1
// with median 2, while the medians give 3 / 2. The second list must be at least as long as the
// first.
std::vector<double> RatiosOf(const std::vector<double>& top, const std::vector<double>& bottom) {
    std::vector<double> ratios;
    for (size_t k = 0; k < top.size(); ++k) ratios.push_back(top[k] / bottom[k]);
    return ratios;
}

void PrintFigures() {
    // Without a round from every peer there is nothing to compare.
    if (Rounds() == 0) return;
    const std::string threads = "default threads (one per core, fewer for a small file; at most " +
                                std::to_string(quillmere::platform::MachineWorkerCount()) + ")";
    // Indices into Corpus(), which also index Plans() and each row of gPerFile. Every file in
    // withBoth is in withGiflib too.
    std::vector<size_t> withGiflib, withBoth;
    for (size_t k = 0; k < Corpus().size(); ++k) {
        if (ReadAlike(Plans()[k], {kGiflib})) withGiflib.push_back(k);
        if (ReadAlike(Plans()[k], {kGiflib, kStb})) withBoth.push_back(k);
    }
    std::printf("\nCorpus loads, %zu rounds, quillmere at %s; every figure median [min-max] over the rounds, "
                "ratios within one round\n", Rounds(), threads.c_str());

    const auto totalsLine = [](const char* what, const std::vector<size_t>& files, PeerId peer) {
        std::printf("  %-58s %s\n", what, Shown(SpreadOf(Totals(peer, files)), 1e3, " ms").c_str());
    };
    std::printf(" %zu files that quillmere and giflib read with the same frame count:\n", withGiflib.size());
    totalsLine("quillmere total", withGiflib, kControl);
    totalsLine("giflib+compositing total", withGiflib, kGiflib);
    std::printf("  %-58s %s\n", "quillmere / giflib",
                Shown(SpreadOf(RatiosOf(Totals(kControl, withGiflib), Totals(kGiflib, withGiflib))), 1, "x").c_str());

    std::printf(" %zu files that all three read with the same frame count:\n", withBoth.size());
    totalsLine("quillmere total", withBoth, kControl);
    totalsLine("giflib+compositing total", withBoth, kGiflib);
    totalsLine("stb_image total", withBoth, kStb);
    const std::vector<double> ours = Totals(kControl, withBoth);
    const std::vector<double> giflib = Totals(kGiflib, withBoth);
    const std::vector<double> stb = Totals(kStb, withBoth);
    std::vector<double> fastest;
    // The faster peer is picked afresh in each round and by its total, not file by file: totals of
    // 10 and 12 give 10, and 11 and 9 in the next round give 9.
    for (size_t round = 0; round < ours.size(); ++round) fastest.push_back(std::min(giflib[round], stb[round]));
    // The goal is judged on the median of the per-round ratios, and exactly 0.8 still meets it.
    std::printf("  %-58s %s  goal <= 0.8 %s\n", "quillmere / the faster peer's total",
                Shown(SpreadOf(RatiosOf(ours, fastest)), 1, "x").c_str(),
                SpreadOf(RatiosOf(ours, fastest)).Median <= 0.8 ? "met" : "NOT MET");
    std::printf("  %-58s %s\n", "quillmere / giflib", Shown(SpreadOf(RatiosOf(ours, giflib)), 1, "x").c_str());
    std::printf("  %-58s %s\n", "quillmere / stb_image", Shown(SpreadOf(RatiosOf(ours, stb)), 1, "x").c_str());

    struct FileRatio {
        size_t File;
        // Ratio is the spread of the per-round ratios, so its median need not equal Ours.Median /
        // Giflib.Median.
        Spread Ratio, Ours, Giflib;
    };
    std::vector<FileRatio> ratios;
    for (const size_t k : withGiflib) {
        std::vector<double> perRound, oursTimes, giflibTimes;
        for (size_t round = 0; round < Rounds(); ++round) {
            oursTimes.push_back(gPerFile[kControl][round][k]);
            giflibTimes.push_back(gPerFile[kGiflib][round][k]);
            perRound.push_back(oursTimes.back() / giflibTimes.back());
        }
        ratios.push_back({k, SpreadOf(perRound), SpreadOf(oursTimes), SpreadOf(giflibTimes)});
    }
    // Largest ratio first, because the list printed below takes its files from the front.
    std::sort(ratios.begin(), ratios.end(),
              [](const FileRatio& a, const FileRatio& b) { return a.Ratio.Median > b.Ratio.Median; });
    const size_t overTwice = size_t(std::count_if(ratios.begin(), ratios.end(),
                                                  [](const FileRatio& r) { return r.Ratio.Median > 2.0; }));
    std::printf(" files more than 2x slower than giflib: %zu  goal 0 %s\n", overTwice, overTwice == 0 ? "met" : "NOT MET");
    std::printf(" the ten files slowest beside giflib (quillmere / giflib; each load in us):\n");
    // With fewer than ten files in the list, all of them are shown.
    for (size_t n = 0; n < std::min<size_t>(10, ratios.size()); ++n) {
        const FileRatio& r = ratios[n];
        const NamedGif& file = Corpus()[r.File];
        std::printf("  %-52s %7zu B %4d fr  %s  quillmere %s  giflib %s\n", file.Name.c_str(), file.Gif.size(),
                    Plans()[r.File].Frames[kControl], Shown(r.Ratio, 1, "x").c_str(), Shown(r.Ours, 1e6, "").c_str(),
                    Shown(r.Giflib, 1e6, "").c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (Corpus().empty()) {
        std::printf("no corpus at %s\n", QM_CORPUS_DIR);
        return 1;
    }
    // Has to come before the rounds, since LoadEveryFile reads each file's repeats from Plans().
    PlanFiles();
    RotatedRounds rounds;
    std::vector<Peer> peers;
    for (int peer = 0; peer < kPeerCount; ++peer) {
        // The peer number is captured by value, so each closure keeps its own after the loop
        // variable has moved on.
        peers.push_back(Peer{kPeerNames[peer], [peer](benchmark::State& state) { LoadEveryFile(state, PeerId(peer)); }});
    }
    rounds.AddGroup("Load/corpus (" + std::to_string(Corpus().size()) + " files, each its median load)", peers,
                    RoundOptions{7, 1, benchmark::kMillisecond, true});
    rounds.RunAndReport();
    // Reads the rows that the rounds left in gPerFile, so it can only follow them.
    PrintFigures();
    benchmark::Shutdown();
    return 0;
}

// SPDX-License-Identifier: MIT
// The parser's walk over a whole file (frame table, colour tables, loop count, without decoding
// any pixels), over bytes already stored and over bytes it copies into a buffer as it walks,
// beside a plain copy of the file. Peers take turns within every round.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "movie/gif_parser.h"
#include "support/animation_maker.h"
#include "support/rotated_rounds.h"

namespace {

namespace bench = quillmere::bench;
namespace movie = quillmere::movie;

// A control's default memory budget, far above the files' needs.
constexpr uint64_t kBudget = uint64_t{512} << 20;

struct ParseFile {
    std::string Name;
    std::vector<uint8_t> Gif;
};

const std::vector<ParseFile>& Files() {
    static const std::vector<ParseFile> files = {
        {"480x270", bench::EncodeGif(bench::SpriteAnimation())},
        {"1920x1080", bench::EncodeGif(bench::FullHdAnimation())},
    };
    return files;
}

// One walk over the buffer lent to it (its pages already touched, so the walk is timed, not the
// first touch of fresh memory).
template <class Walk>
void TimeWalks(benchmark::State& state, std::vector<uint8_t>& buffer, size_t fileBytes, Walk walk) {
    int32_t frames = 0;
    for (auto _ : state) {
        frames = walk(buffer).Outcome.FrameCount;
        benchmark::ClobberMemory();
    }
    state.counters["Frames"] = frames;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileBytes));
}

void WalkStored(benchmark::State& state, const ParseFile& file) {
    std::vector<uint8_t> buffer = file.Gif;
    TimeWalks(state, buffer, file.Gif.size(), [](std::vector<uint8_t>& bytes) { return movie::ParseGif(bytes, kBudget); });
}

void WalkArriving(benchmark::State& state, const ParseFile& file) {
    std::vector<uint8_t> buffer(file.Gif.size(), 0);
    TimeWalks(state, buffer, file.Gif.size(),
              [&](std::vector<uint8_t>& bytes) { return movie::ParseGif(file.Gif, bytes, kBudget, 0); });
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RotatedRounds rounds;
    for (const ParseFile& file : Files()) {
        const ParseFile* f = &file;
        const std::string group = "Parse/" + file.Name;
        rounds.AddGroup(group,
                        {bench::Peer{"quillmere-walk-stored", [f](benchmark::State& s) { WalkStored(s, *f); }},
                         bench::Peer{"quillmere-walk-arriving", [f](benchmark::State& s) { WalkArriving(s, *f); }},
                         bench::Peer{"memcpy-file",
                                     [f](benchmark::State& s) { bench::MemcpyBaseline(s, f->Gif.size()); }}},
                        bench::RoundOptions{5, 0, benchmark::kMicrosecond});
        rounds.AddTime("parse " + file.Name + ": walk over stored bytes", group, "quillmere-walk-stored");
        rounds.AddTime("parse " + file.Name + ": walk over arriving bytes, copying them", group,
                       "quillmere-walk-arriving");
        rounds.AddRatio("parse " + file.Name + ": walk over arriving bytes / memcpy of the file", group,
                        "quillmere-walk-arriving", "memcpy-file");
        rounds.AddRatio("parse " + file.Name + ": walk over stored bytes / memcpy of the file", group,
                        "quillmere-walk-stored", "memcpy-file");
    }
    rounds.RunAndReport();
    benchmark::Shutdown();
    return 0;
}

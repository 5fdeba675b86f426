// SPDX-License-Identifier: MIT
// Exact seek: after a jump to any frame, forward, backward or in any order, the canvas and mask
// hold exactly what playing from frame 1 up to that frame leaves in them; the passes still to
// play are untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "movie/movie.h"
#include "movie/scanline_bytes.h"
#include "support/control_stage.h"
#include "support/corpus_files.h"

namespace quillmere::movie {
namespace {

using testing::FixtureGif;
using testing::FrameSpec;
using testing::Gce;
using testing::Pixels;

// Checks random access against sequential playback. One movie is loaded and advanced frame by
// frame, with a byte snapshot of canvas and mask taken at each frame; a second movie then jumps
// about with SeekTo, and its snapshot after each jump must equal the one played to. The comparison
// runs over small built GIFs, each made round one pattern of disposal, transparency or colour
// tables, and then over the corpus. A separate test covers targets out of range, the area reported
// as changed, the pass count and a movie built only as far as its first frame.
constexpr uint64_t kBudget = uint64_t{256} << 20;

// The canvas's pixels and the mask's bits of the logical screen, row by row (the bits beyond
// the screen's width left out); empty without a canvas.
std::vector<uint8_t> CanvasAndMask(Movie& movie) {
    // Comes before the first look at CanvasBits(), so the snapshot shows the canvas after the
    // catch-up and not before it.
    movie.CatchUpCanvas();
    std::vector<uint8_t> state;
    if (!movie.CanvasBits()) return state;
    const int32_t w = movie.ScreenWidth(), h = movie.ScreenHeight();
    // Rows are found by their stride but only w * 3 bytes of each are kept, 9 for a screen 3
    // pixels wide. Comparing padding bytes could report a difference that no pixel shows.
    const size_t canvasStride = size_t(*ScanlineBytes(24, w));
    const size_t maskStride = size_t(*ScanlineBytes(1, w));
    for (int32_t row = 0; row < h; ++row) {
        const uint8_t* pixels = movie.CanvasBits() + size_t(row) * canvasStride;
        state.insert(state.end(), pixels, pixels + size_t(w) * 3);
        // Without a mask the row adds no mask bytes, so having one or not is itself compared: a
        // 4x2 screen gives 32 bytes with a mask and 24 without.
        if (!movie.MaskBits()) continue;
        const uint8_t* bits = movie.MaskBits() + size_t(row) * maskStride;
        // The leftmost pixel is the top bit of its byte: x = 9 reads byte 1 shifted right by 7 - 1
        // = 6. Each bit becomes a byte of its own, which leaves the unused low bits of the last
        // byte out.
        for (int32_t x = 0; x < w; ++x) state.push_back(uint8_t((bits[x / 8] >> (7 - x % 8)) & 1));
    }
    return state;
}

// What playing from frame 1 leaves on the canvas at each frame, frame k at index k - 1.
std::vector<std::vector<uint8_t>> PlayedStates(std::span<const uint8_t> gif) {
    Movie played;
    std::vector<std::vector<uint8_t>> states;
    // A failed load gives an empty result. The caller indexes the result by frame - 1, but only
    // after its own load of the same bytes under the same budget has succeeded.
    if (played.Load(gif, kBudget) != LoadResult::Loaded) return states;
    for (int32_t frame = 1; frame <= played.FrameTotal(); ++frame) {
        // A loaded movie already stands on frame 1, so the first state is taken before any Advance
        // and frame k after k - 1 of them. Playback therefore never wraps round here.
        if (frame > 1) played.Advance();
        states.push_back(CanvasAndMask(played));
    }
    return states;
}

// Seeks one movie through the orders below and names the first frame whose canvas differs.
std::string FirstMismatch(std::span<const uint8_t> gif) {
    const std::vector<std::vector<uint8_t>> played = PlayedStates(gif);
    Movie movie;
    if (movie.Load(gif, kBudget) != LoadResult::Loaded) return "not loaded";
    const int32_t total = movie.FrameTotal();
    std::vector<int32_t> forward(static_cast<size_t>(total));
    std::iota(forward.begin(), forward.end(), 1);
    std::vector<int32_t> backward(forward.rbegin(), forward.rend());
    std::vector<int32_t> shuffled = forward;
    // Seeding with the frame count repeats the same order on every run with one standard library,
    // so a mismatch can be reproduced. Another library may shuffle differently from the same seed.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(uint32_t(total)));
    // Each order starts from the canvas the previous one left, and jumps twice to the same frame.
    const std::pair<const char*, std::vector<int32_t>> orders[] = {
        {"backward", backward}, {"forward", forward}, {"random", shuffled}, {"twice", {total, total, 1, 1}}};
    const int64_t loopsRemaining = movie.LoopsRemaining();
    for (const auto& [name, order] : orders) {
        for (const int32_t frame : order) {
            const FrameStep step = movie.SeekTo(frame);
            // The frame number is checked apart from the pixels: two frames can look alike, and a
            // seek that stayed where it was would then pass.
            if (movie.CurrentFrame() != frame) return std::string(name) + ": not on frame " + std::to_string(frame);
            if (CanvasAndMask(movie) != played[size_t(frame - 1)]) {
                return std::string(name) + ": frame " + std::to_string(frame) + " after " +
                       std::to_string(step.ShownFrame);
            }
        }
    }
    // The "twice" order jumps from the last frame to frame 1, the move on which playback counts
    // off a pass, so a seek that counted passes would show up here.
    if (movie.LoopsRemaining() != loopsRemaining) return "the passes still to play changed";
    return "";
}

TEST(Seek, EveryFrameInAnyOrderIsWhatPlayingToItShows) {
    struct Case {
        const char* Name;
        uint16_t WidthPx, HeightPx;
        std::vector<FrameSpec> Frames;
    };
    // Each frame is left, top, width, height, its colour indices as digits, then disposal and
    // transparent index. In the first case frame 4 overwrites the 1 at (0, 0) with a 4, so a jump
    // back to frame 3 has to bring that 1 back.
    const Case cases[] = {
        {"disposal 1 accumulates", 4, 2,
         {{0, 0, 2, 2, Pixels({"11", "11"}), Gce(1)},
          {2, 0, 2, 2, Pixels({"22", "22"}), Gce(1)},
          {1, 1, 2, 1, Pixels({"33"}), Gce(1)},
          {0, 0, 1, 1, Pixels({"4"}), Gce(1)}}},
        {"a frame over the screen cleared by its disposal starts the canvas anew", 4, 2,
         {{0, 0, 2, 2, Pixels({"11", "11"}), Gce(1)},
          {0, 0, 4, 2, Pixels({"2727", "7272"}), Gce(2, 7)},
          {2, 0, 2, 2, Pixels({"33", "33"}), Gce(1)},
          {0, 1, 2, 1, Pixels({"45"}), Gce(1)},
          {0, 0, 4, 2, Pixels({"6666", "6666"}), Gce(2)},
          {1, 0, 1, 1, Pixels({"1"}), Gce(1)}}},
        {"runs of disposal 3 leave the canvas as they found it", 4, 2,
         {{0, 0, 4, 2, Pixels({"1212", "2121"}), Gce(3, 2)},
          {1, 0, 2, 2, Pixels({"33", "33"}), Gce(3)},
          {0, 1, 4, 1, Pixels({"4444"}), Gce(3, 4)},
          {2, 0, 2, 2, Pixels({"55", "65"}), Gce(1, 6)},
          {0, 0, 1, 2, Pixels({"7", "7"}), Gce(3)},
          {3, 1, 1, 1, Pixels({"1"}), Gce(3)}}},
        {"frames that make the image alone, among transparent ones", 4, 2,
         {{0, 0, 2, 2, Pixels({"11", "11"}), Gce(1, 1)},
          {0, 0, 4, 2, Pixels({"2222", "2222"}), Gce(1)},
          {1, 0, 2, 1, Pixels({"30"}), Gce(1, 0)},
          {0, 0, 4, 2, Pixels({"4545", "5454"}), Gce(0)},
          {2, 1, 2, 1, Pixels({"66"}), Gce(2)},
          {0, 0, 3, 2, Pixels({"777", "777"}), Gce(1)}}},
        {"frames without a graphic control and with local tables", 3, 3,
         {{0, 0, 3, 3, Pixels({"123", "231", "312"}), std::nullopt},
          {1, 1, 2, 2, Pixels({"01", "10"}), Gce(2, 0), {0x112233, 0x445566}},
          {0, 0, 3, 3, Pixels({"000", "010", "000"}), Gce(2, 0)},
          {0, 2, 3, 1, Pixels({"444"}), std::nullopt}}},
        {"pixels and a transparent index beyond their table", 3, 1,
         {{0, 0, 3, 1, Pixels({"567"}), Gce(1)},
          {0, 0, 3, 1, Pixels({"013"}), Gce(1), {0x112233, 0x445566}},
          {1, 0, 2, 1, Pixels({"31"}), Gce(1, 3), {0x778899, 0xAABBCC}},
          {0, 0, 1, 1, Pixels({"2"}), Gce(1, 3)}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FirstMismatch(FixtureGif(c.WidthPx, c.HeightPx, c.Frames)), "") << c.Name;
    }
}

TEST(Seek, StaysWithinTheFramesBuiltAndLeavesThePassesAlone) {
    const std::vector<uint8_t> gif = FixtureGif(
        2, 1, {{0, 0, 2, 1, Pixels({"12"}), Gce(1)}, {0, 0, 1, 1, Pixels({"3"}), Gce(1)}});
    Movie movie;
    ASSERT_EQ(movie.Load(gif, kBudget), LoadResult::Loaded);
    movie.SetLoops(2);
    // Starts the count of passes still to play from the new total, the 2 that the checks below
    // expect.
    movie.RestartLoops();
    // Frames run from 1 to 2 here, so these lie below, further below and just past the range. Such
    // a seek leaves the frame on show and reports an empty change.
    for (const int32_t outside : {0, -1, 3}) {
        const FrameStep step = movie.SeekTo(outside);
        EXPECT_EQ(movie.CurrentFrame(), 1) << outside;
        EXPECT_TRUE(step.Changed.Empty()) << outside;
    }
    FrameStep step = movie.SeekTo(2);
    EXPECT_EQ(step.ShownFrame, 1);
    EXPECT_FALSE(step.LoopsEnded);
    // Frame 2 draws a single pixel, yet the whole 2x1 screen is expected as the changed area.
    EXPECT_EQ(step.Changed, (ScreenRect{0, 0, 2, 1}));
    EXPECT_TRUE(movie.SeekTo(2).Changed.Empty()) << "the frame on show again changes nothing";
    EXPECT_EQ(movie.LoopsRemaining(), 2);
    // Playing on from a seek goes on from the frame sought.
    movie.Advance();
    // Advancing from frame 2 of 2 wraps to frame 1 and uses up one of the two passes.
    EXPECT_EQ(movie.CurrentFrame(), 1);
    EXPECT_EQ(movie.LoopsRemaining(), 1);

    // Between the builder's passes only frame 1 is in the strip.
    Movie deferred;
    // These calls take the load one stage at a time and stop after the first frame. The file has
    // two frames, but only the built one can be sought, so SeekTo(2) must leave frame 1 on show.
    ASSERT_NE(deferred.Parse(kBudget, 1, gif), 0);
    deferred.FinishFileCopy();
    ASSERT_TRUE(deferred.BuildFirstFrame(true));
    ASSERT_EQ(deferred.Phase(), LoadPhase::FirstFrameBuilt);
    deferred.SeekTo(2);
    EXPECT_EQ(deferred.CurrentFrame(), 1);
}

TEST(Seek, EveryCorpusFileInAnyOrderIsWhatPlayingToItShows) {
    const auto& files = testing::CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << testing::CorpusDir();
    int32_t compared = 0;
    for (const testing::CorpusFile& file : files) {
        Movie probe;
        // A file that does not load has nothing to compare, and one with a single frame has
        // nowhere to jump to.
        if (probe.Load(file.Bytes, kBudget) != LoadResult::Loaded || probe.FrameTotal() < 2) continue;
        EXPECT_EQ(FirstMismatch(file.Bytes), "") << file.Name;
        ++compared;
    }
    // Without this, a corpus in which nearly every file was skipped would pass with hardly
    // anything compared; at least 21 files must get through.
    EXPECT_GT(compared, 20);
}

}  // namespace
}  // namespace quillmere::movie

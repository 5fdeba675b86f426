// SPDX-License-Identifier: MIT
// The movie alone, with no host, no site and no form: a load, playback with its timing and passes,
// a step forward, a recolouring and an export, each read back from what the movie returns and
// draws.
#include "movie/movie.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi_test_surfaces.h"
#include "support/gif_builder.h"
#include "support/giflib_oracle.h"

namespace quillmere::movie {
namespace {

using testing::GifBuilder;

constexpr uint64_t kBudget = uint64_t{64} << 20;
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// A 2x2 red screen, then a green pixel at (1, 1), then a blue one at (0, 0), played once.
std::vector<uint8_t> ThreeFrames() {
    return GifBuilder(2, 2)
        .GlobalTable({kRed, kGreen, kBlue, kWhite})
        .Loop(1)
        .Control({1, 10, std::nullopt})
        .Image({0, 0, 2, 2, {0, 0, 0, 0}})
        .Control({1, 20, std::nullopt})
        .Image({1, 1, 1, 1, {1}})
        .Control({1, 0, std::nullopt})
        .Image({0, 0, 1, 1, {2}})
        .Trailer()
        .Bytes();
}

// What the movie shows: the canvas drawn onto a 2x2 32-bit surface, row by row.
std::vector<uint32_t> Shown(Movie& movie) {
    platform::testing::Dib target(32, 2, 2);
    movie.DrawCanvas(target.Dc, false, {0, 0, 2, 2});
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 2; ++x) pixels.push_back(target.Get(x, y) & 0xFFFFFF);
    }
    return pixels;
}

TEST(Movie, LoadsPlaysStepsRecoloursAndExportsWithoutAHost) {
    Movie movie;
    movie.SetMinFrameDelay(50);
    ASSERT_EQ(movie.Load(ThreeFrames(), kBudget), LoadResult::Loaded);
    EXPECT_EQ(movie.Phase(), LoadPhase::AllBuilt);
    EXPECT_EQ(movie.FrameTotal(), 3);
    EXPECT_EQ(movie.CurrentFrame(), 1);
    EXPECT_EQ(movie.Loops(), 1);
    EXPECT_TRUE(movie.GifBytes().empty()) << "the file goes once every frame is built";

    // Timing: each frame's own delay, no less than the floor; a fixed delay wins over both.
    EXPECT_EQ(movie.DisplayTimeMs(1), 100u);
    EXPECT_EQ(movie.DisplayTimeMs(2), 200u);
    EXPECT_EQ(movie.DisplayTimeMs(3), 50u);
    movie.SetSteppedDelay(30);
    EXPECT_EQ(movie.DisplayTimeMs(1), 30u);
    movie.SetSteppedDelay(0);

    // Playback: one pass, then the loops end as frame 1 comes round again.
    FrameStep step = movie.Advance();
    EXPECT_EQ(step.ShownFrame, 1);
    EXPECT_FALSE(step.LoopsEnded);
    EXPECT_EQ(movie.CurrentFrame(), 2);
    step = movie.Advance();
    EXPECT_EQ(movie.CurrentFrame(), 3);
    EXPECT_EQ(Shown(movie), (std::vector<uint32_t>{kBlue, kRed, kRed, kGreen}));
    step = movie.Advance();
    EXPECT_EQ(step.ShownFrame, 3);
    EXPECT_TRUE(step.LoopsEnded);
    EXPECT_EQ(movie.CurrentFrame(), 1);
    EXPECT_EQ(movie.LoopsRemaining(), 0);

    // Recolouring: the global table's colours reach every frame drawn after it.
    const std::vector<int32_t> swapped = {int32_t(kWhite), int32_t(kBlue), int32_t(kGreen), int32_t(kRed)};
    ASSERT_TRUE(movie.WritePalette(0, swapped));
    EXPECT_EQ(movie.ReadPalette(0)[0], kWhite);
    movie.Rewind();
    EXPECT_EQ(movie.LoopsRemaining(), 1);
    movie.Step();
    EXPECT_EQ(movie.CurrentFrame(), 2);
    EXPECT_EQ(Shown(movie), (std::vector<uint32_t>{kWhite, kWhite, kWhite, kBlue}));

    // Export: the frame on show at its own size, in its current colours.
    const std::unique_ptr<platform::Picture> picture = movie.FrameToPicture(movie.CurrentFrame());
    ASSERT_NE(picture, nullptr);
    const auto decoded = testing::DecodeWithGiflib(picture->Bytes());
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->size(), 1u);
    EXPECT_EQ(decoded->front().Width, 1);
    EXPECT_EQ(decoded->front().Indices, (std::vector<uint8_t>{1}));
    const std::span<const uint8_t> bytes = picture->Bytes();
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 13, bytes.begin() + 19)),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF})) << "white, then blue";
}

TEST(Movie, ARefusedFileLeavesItEmpty) {
    Movie movie;
    ASSERT_EQ(movie.Load(ThreeFrames(), kBudget), LoadResult::Loaded);
    const std::vector<uint8_t> notAGif = {'G', 'I', 'F', '8', '7', 'b', 0, 0};
    EXPECT_EQ(movie.Load(notAGif, kBudget), LoadResult::NoGifSignature);
    EXPECT_EQ(movie.Phase(), LoadPhase::Empty);
    EXPECT_EQ(movie.CurrentFrame(), 0);
    EXPECT_EQ(movie.ScreenWidth(), 0);
    EXPECT_FALSE(movie.FramesBitmap());
    EXPECT_EQ(movie.Load({}, kBudget), LoadResult::NoBytes);
    EXPECT_EQ(movie.Load(ThreeFrames(), 64), LoadResult::OverMemoryBudget);
}

}  // namespace
}  // namespace quillmere::movie

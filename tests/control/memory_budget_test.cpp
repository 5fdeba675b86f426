// SPDX-License-Identifier: MIT
// The memory budget of a control: a load adds up what it will hold before it allocates, refuses
// a file over the budget like any failed load, and names why a load failed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/control_harness.h"
#include "platform/gdi.h"
#include "support/long_run_image.h"

namespace quillmere::testing {
namespace {

using movie::LoadResult;

uint64_t SurfaceBytes(platform::HDC dc, platform::HBITMAP bitmap) {
    if (!bitmap) return 0;
    platform::BITMAPINFO info;
    platform::GetDIBits(dc, bitmap, 0, 0, nullptr, &info, platform::DIB_RGB_COLORS);
    return info.bmiHeader.biSizeImage;
}

// The strip's pixels, every frame's columns.
std::vector<uint8_t> StripBytes(const movie::Movie& r) {
    const uint64_t bytes = SurfaceBytes(r.FramesDC(), r.FramesBitmap());
    return std::vector<uint8_t>(r.FramesBits(), r.FramesBits() + bytes);
}

// Canvas mode with a mask and a disposal-3 frame: every kind of surface and save area.
std::vector<uint8_t> CanvasGif() {
    GifBuilder b(64, 48);
    b.GlobalTable({0x000000, 0xFF0000, 0x00FF00});
    b.Control({0, 10, uint8_t{0}}).Image({0, 0, 64, 48, std::vector<uint8_t>(64 * 48, 1)});
    b.Control({3, 10, uint8_t{0}}).Image({8, 8, 40, 30, std::vector<uint8_t>(40 * 30, 2)});
    b.Control({1, 10, std::nullopt}).Image({4, 4, 20, 20, std::vector<uint8_t>(20 * 20, 1)});
    return b.Trailer().Bytes();
}

TEST(MemoryBudget, AFileOverTheBudgetIsRefusedAndLeavesTheControlEmpty) {
    ControlHarness h;
    ucAniGIF& gif = h.Gif;
    // What the load itself needs; decoding threads only use room the budget has to spare.
    gif.SetDecodeWorkers(1);
    EXPECT_EQ(gif.MemoryBudget(), control::kDefaultMemoryBudgetBytes);
    const std::vector<uint8_t> bytes = CanvasGif();
    ASSERT_TRUE(gif.LoadAnimatedGIF_Array(bytes));
    EXPECT_EQ(gif.LastLoadResult(), LoadResult::Loaded);
    const uint64_t accounted = gif.MemoryAccounted();
    const movie::Movie& r = gif.Movie();
    ASSERT_TRUE(r.CanvasBitmap() && r.MaskBitmap());
    const uint64_t surfaces = SurfaceBytes(r.FramesDC(), r.FramesBitmap()) +
                              SurfaceBytes(r.CanvasDC(), r.CanvasBitmap()) +
                              SurfaceBytes(r.CanvasDC(), r.MaskBitmap());
    EXPECT_GE(accounted, surfaces + bytes.size() + 40 * 30 * 3) << "surfaces, file and save area";

    // The budget is inclusive: exactly what the load needs is enough, a byte less is not.
    gif.SetMemoryBudget(accounted);
    ASSERT_TRUE(gif.LoadAnimatedGIF_Array(bytes));
    EXPECT_EQ(gif.MemoryAccounted(), accounted);
    gif.SetMemoryBudget(accounted - 1);
    EXPECT_FALSE(gif.LoadAnimatedGIF_Array(bytes));
    EXPECT_EQ(gif.LastLoadResult(), LoadResult::OverMemoryBudget);
    EXPECT_EQ(gif.CurrentFrame(), 0);
    EXPECT_EQ(gif.FrameCount(), 0);
    EXPECT_EQ(gif.MemoryAccounted(), 0u);
    EXPECT_TRUE(r.GifBytes().empty());
    EXPECT_TRUE(r.Frames().empty());
    EXPECT_FALSE(r.FramesDC() || r.FramesBitmap() || r.CanvasDC() || r.CanvasBitmap() || r.MaskBitmap());
}

TEST(MemoryBudget, AFullHdAnimationOfAHundredFramesLoadsUnderTheDefault) {
    GifBuilder b(1920, 1080);
    b.GlobalTable({0x000000, 0xFFFFFF});
    for (int i = 0; i < 100; ++i) {
        b.Control({1, 4, std::nullopt});
        AppendLongRunImage(b, 0, 0, 1920, 1080);
    }
    const std::vector<uint8_t> bytes = b.Trailer().Bytes();

    ControlHarness h;  // the default deferred build decodes frame 1 only
    h.Gif.SetDecodeWorkers(1);  // no threads, which could have frame 2 built already
    ASSERT_TRUE(h.Gif.LoadAnimatedGIF_Array(bytes));
    EXPECT_EQ(h.Gif.FrameCount(), 100);
    // Frame 1 decoded whole: its first and last pixels hold the run's index.
    const movie::Movie& r = h.Gif.Movie();
    const size_t stride = size_t(1920) * 100;
    EXPECT_EQ(r.FramesBits()[size_t(1079) * stride], 1) << "top-left";
    EXPECT_EQ(r.FramesBits()[1919], 1) << "bottom-right";
    EXPECT_EQ(r.FramesBits()[1920], 0) << "frame 2 is not built yet";
    const uint64_t strip = uint64_t{1920} * 100 * 1080;
    EXPECT_GE(h.Gif.MemoryAccounted(), strip);
    EXPECT_LE(h.Gif.MemoryAccounted(), 210 * control::kMebibyte);

    h.Gif.SetMemoryBudget(150 * control::kMebibyte);
    EXPECT_FALSE(h.Gif.LoadAnimatedGIF_Array(bytes));
    EXPECT_EQ(h.Gif.LastLoadResult(), LoadResult::OverMemoryBudget);
}

// Each decoding thread beside the host's holds a decoding buffer of its own, counted in the
// budget; a budget without room for them leaves the decode to the host's thread, and the load
// stands.
TEST(MemoryBudget, DecodingThreadsUseOnlyTheRoomTheBudgetSpares) {
    const std::vector<uint8_t> bytes = CanvasGif();
    ControlHarness h;
    h.Gif.SetDelayAnimation(0);
    h.Gif.SetDecodeWorkers(1);
    ASSERT_TRUE(h.Gif.LoadAnimatedGIF_Array(bytes));
    const uint64_t serial = h.Gif.MemoryAccounted();
    const std::vector<uint8_t> serialStrip = StripBytes(h.Gif.Movie());

    h.Gif.SetDecodeWorkers(2);
    ASSERT_TRUE(h.Gif.LoadAnimatedGIF_Array(bytes));
    EXPECT_GT(h.Gif.MemoryAccounted(), serial) << "two threads add their buffers";
    EXPECT_EQ(StripBytes(h.Gif.Movie()), serialStrip);

    h.Gif.SetMemoryBudget(serial);
    ASSERT_TRUE(h.Gif.LoadAnimatedGIF_Array(bytes));
    EXPECT_EQ(h.Gif.MemoryAccounted(), serial) << "no room: the host's thread decodes";
    EXPECT_EQ(StripBytes(h.Gif.Movie()), serialStrip);
}

TEST(MemoryBudget, TheParserStopsAtTablesOverTheBudget) {
    // Each local table costs a full 257-entry table in memory however few colours it has.
    GifBuilder b(4, 4);
    for (int i = 0; i < 64; ++i) b.Image({0, 0, 4, 4, std::vector<uint8_t>(16, 1), {0x000000, 0xFFFFFF}});
    const std::vector<uint8_t> bytes = b.Trailer().Bytes();
    ControlHarness h;
    h.Gif.SetMemoryBudget(32 * 1024);
    EXPECT_FALSE(h.Gif.LoadAnimatedGIF_Array(bytes));
    EXPECT_EQ(h.Gif.LastLoadResult(), LoadResult::OverMemoryBudget);
    EXPECT_TRUE(h.Gif.Movie().Frames().empty());

    // What is not a GIF is named so whatever the budget.
    h.Gif.SetMemoryBudget(0);
    const std::vector<uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(h.Gif.LoadAnimatedGIF_Array(png));
    EXPECT_EQ(h.Gif.LastLoadResult(), LoadResult::NoGifSignature);
}

// Every load also counts in a ledger shared with other controls: a load that fits its own
// budget but not what the ledger has left fails like one over the budget, and what a load took is
// given back when the control is reset by the next load or destroyed.
TEST(MemoryBudget, LoadsOverWhatTheSharedLedgerHasLeftAreRefusedAndTheRestStand) {
    const std::vector<uint8_t> bytes = CanvasGif();
    ControlHarness h;
    h.Gif.SetDecodeWorkers(1);
    ASSERT_TRUE(h.Gif.LoadAnimatedGIF_Array(bytes));
    const uint64_t one = h.Gif.MemoryAccounted();
    EXPECT_EQ(h.Gif.SharedMemoryLedger(), platform::ProcessMemoryLedger()) << "the default ledger";

    const auto ledger = std::make_shared<platform::MemoryLedger>(2 * one);
    ControlHarness others[3];
    for (ControlHarness& other : others) {
        other.Gif.SetDecodeWorkers(1);
        other.Gif.SetSharedMemoryLedger(ledger);
    }
    ASSERT_TRUE(others[0].Gif.LoadAnimatedGIF_Array(bytes));
    ASSERT_TRUE(others[1].Gif.LoadAnimatedGIF_Array(bytes));
    EXPECT_EQ(ledger->Held(), 2 * one);
    EXPECT_FALSE(others[2].Gif.LoadAnimatedGIF_Array(bytes));
    EXPECT_EQ(others[2].Gif.LastLoadResult(), LoadResult::OverSharedMemoryBudget);
    EXPECT_EQ(movie::to_string(others[2].Gif.LastLoadResult()), "over the shared memory budget");
    EXPECT_EQ(others[2].Gif.FrameCount(), 0);
    EXPECT_EQ(others[2].Gif.MemoryAccounted(), 0u);
    EXPECT_FALSE(others[2].Gif.Movie().FramesBitmap());
    EXPECT_EQ(ledger->Held(), 2 * one) << "the refused load holds nothing";
    EXPECT_EQ(others[0].Gif.FrameCount(), 3) << "the loads before it stand";

    // A failed load resets the control first and gives its share back; so does its destruction.
    EXPECT_FALSE(others[0].Gif.LoadAnimatedGIF_Array(std::vector<uint8_t>{'x'}));
    EXPECT_EQ(ledger->Held(), one);
    ASSERT_TRUE(others[2].Gif.LoadAnimatedGIF_Array(bytes));
    {
        ControlHarness transient;
        transient.Gif.SetSharedMemoryLedger(ledger);
        EXPECT_FALSE(transient.Gif.LoadAnimatedGIF_Array(bytes));
        others[1].Gif.LoadAnimatedGIF_Array({});
        transient.Gif.SetDecodeWorkers(1);
        ASSERT_TRUE(transient.Gif.LoadAnimatedGIF_Array(bytes));
    }
    EXPECT_EQ(ledger->Held(), one);
}

// The threads of a load take only room that both the control's budget and the ledger have.
TEST(MemoryBudget, DecodingThreadsUseOnlyTheRoomTheSharedLedgerSpares) {
    const std::vector<uint8_t> bytes = CanvasGif();
    ControlHarness h;
    h.Gif.SetDelayAnimation(0);
    h.Gif.SetDecodeWorkers(1);
    ASSERT_TRUE(h.Gif.LoadAnimatedGIF_Array(bytes));
    const uint64_t serial = h.Gif.MemoryAccounted();
    h.Gif.SetDecodeWorkers(2);
    h.Gif.SetSharedMemoryLedger(std::make_shared<platform::MemoryLedger>(serial));
    ASSERT_TRUE(h.Gif.LoadAnimatedGIF_Array(bytes));
    EXPECT_EQ(h.Gif.MemoryAccounted(), serial) << "no room: the host's thread decodes";
}

TEST(LoadResult, NamesWhyALoadEndedAsItDid) {
    GifBuilder headerOnly(4, 4);
    headerOnly.GlobalTable({0x000000, 0xFFFFFF});
    GifBuilder noTable(4, 4);
    noTable.Image({0, 0, 4, 4, std::vector<uint8_t>(16, 1)});
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        LoadResult expected;
    } cases[] = {
        {"no bytes", {}, LoadResult::NoBytes},
        {"not a GIF", {'G', 'I', 'F', '8', '8', 'a', 0, 0, 0, 0, 0, 0, 0}, LoadResult::NoGifSignature},
        {"cut before the first image", headerOnly.Bytes(), LoadResult::NoImage},
        {"no colour table", noTable.Trailer().Bytes(), LoadResult::ImageWithoutColorTable},
        {"loads", SolidFramesGif(4, 4, 2), LoadResult::Loaded},
    };
    ControlHarness h;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h.Gif.LoadAnimatedGIF_Array(c.bytes);
        EXPECT_EQ(h.Gif.LastLoadResult(), c.expected);
    }
    h.Gif.SetMemoryBudget(1024);
    h.Gif.LoadAnimatedGIF_Array(SolidFramesGif(64, 64, 2));
    EXPECT_EQ(movie::to_string(h.Gif.LastLoadResult()), "over the memory budget");
}

}  // namespace
}  // namespace quillmere::testing

// SPDX-License-Identifier: MIT
// The frame on show as a picture: the exact bytes of the one-image GIF, the frame's own rows and
// columns of the strip, its current colours and mirroring, and what an export leaves alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/control_harness.h"
#include "platform/picture.h"
#include "support/giflib_oracle.h"

namespace quillmere::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Both bounds are zero-based and inclusive, so Slice(gif, 0, 12) gives 13 bytes. A last that is
// one below first gives an empty vector. Nothing checks the bounds, so last must lie inside bytes.
Bytes Slice(std::span<const uint8_t> bytes, size_t first, size_t last) {
    return {bytes.begin() + static_cast<ptrdiff_t>(first), bytes.begin() + static_cast<ptrdiff_t>(last + 1)};
}

// A control showing frame 1 of gif, stopped, so that tests step through the frames themselves.
struct Exporter : ControlHarness {
    // The delay is set before the load, so the load already runs under it. A delay of 0 ends in
    // SetAction(0), which holds the control on frame 1; another delay leaves it running, as the
    // deferred decode test needs.
    explicit Exporter(const Bytes& gif, int32_t delayAnimation = 0) {
        Gif.SetDelayAnimation(delayAnimation);
        // The result is kept, not asserted: gtest's ASSERT macros return from the function and
        // cannot be used in a constructor.
        loaded = bool(Gif.LoadAnimatedGIF_Array(gif));
        if (delayAnimation == 0) Gif.SetAction(0);
    }
    // The exported GIF of the frame on show; empty when there is no picture.
    Bytes Export() const {
        const PictureRef picture = Gif.AnimatedGIF();
        if (!picture) return {};
        return {picture->Bytes().begin(), picture->Bytes().end()};
    }
    bool loaded = false;
};

// A 1x1 frame of index 0 on a 4-colour global table.
Bytes OnePixelGif(std::optional<uint8_t> transparentIndex) {
    return GifBuilder(1, 1)
        .GlobalTable({0x102030, 0x405060, 0x708090, 0xA0B0C0})
        .Control({1, 10, transparentIndex})
        .Image({0, 0, 1, 1, {0}})
        .Trailer()
        .Bytes();
}

TEST(FrameExport, NothingLoadedGivesNoPicture) {
    ControlHarness control;
    EXPECT_EQ(control.Gif.AnimatedGIF(), nullptr);
}

TEST(FrameExport, OnePixelFrameIsWrittenByteForByte) {
    // The size 1x1 is stored low byte first. Flags 0x87 say that a global table is present, and
    // the size field 7 means 2^(7+1) = 256 entries, however few the source had.
    const Bytes head = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x87, 0, 0};
    const Bytes colors = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0};
    // Ten descriptor bytes, minimum code size 8, one sub-block of four bytes, terminator and
    // trailer. The sub-block packs three 9-bit codes from the low bit up: clear (256), index 0 and
    // end (257) give 0x04040100, stored as 00 01 04 04.
    const Bytes image = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0x08, 0x04, 0x00, 0x01, 0x04, 0x04, 0x00, 0x3B};
    struct Case {
        std::string name;
        std::optional<uint8_t> transparentIndex;
        Bytes control;
    };
    // 799 is 13 header bytes + 768 table bytes + 18 image bytes; the control block adds 8. Its
    // flags hold the transparency bit alone and its delay is 0, so the source's disposal 1 and
    // delay 10 do not travel along. Index 5 lies outside the source's four colours and is written
    // all the same.
    const Case cases[] = {
        {"no transparency: 799 bytes", std::nullopt, {}},
        {"transparent index 5: 807 bytes", 5, {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x05, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exporter exporter(OnePixelGif(c.transparentIndex));
        ASSERT_TRUE(exporter.loaded);
        const Bytes gif = exporter.Export();
        // Fatal, because the fixed offsets below need this size to stay in range.
        ASSERT_EQ(gif.size(), 799 + c.control.size());
        EXPECT_EQ(Slice(gif, 0, 12), head);
        EXPECT_EQ(Slice(gif, 13, 24), colors);
        // Entries 4 to 255 take 252 * 3 = 756 bytes, from 13 + 4 * 3 = 25 to 780.
        EXPECT_EQ(Slice(gif, 25, 780), Bytes(756, 0)) << "the rest of the 256 entries is black";
        // Without a control block this asks for bytes 781 to 780, which is the empty slice.
        EXPECT_EQ(Slice(gif, 781, 780 + c.control.size()), c.control);
        EXPECT_EQ(Slice(gif, 781 + c.control.size(), gif.size() - 1), image);
    }
}

// Frames of different sizes side by side in the strip: a frame exports its own top-left pixel
// first, its own rows and columns only, at its own size; transparency and table travel along.
TEST(FrameExport, EachFrameExportsItsOwnPixelsAndColours) {
    const RgbTable global = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    const RgbTable local = {0x111111, 0x222222, 0x333333, 0x444444};
    struct FrameCase {
        GifImage image;
        std::optional<uint8_t> transparentIndex;
    };
    // Frames 2 and 3 are smaller than frame 1 and sit away from the origin, so an export that took
    // the screen's size, the frame's offset or a neighbour's pixels would not match.
    const std::vector<FrameCase> frames = {
        {{0, 0, 4, 3, Pixels({"1230", "2301", "3012"})}, std::nullopt},
        {{1, 1, 3, 1, Pixels({"321"}), local}, 2},
        {{2, 0, 2, 2, Pixels({"13", "31"})}, 1},
    };
    GifBuilder builder(4, 3);
    builder.GlobalTable(global);
    for (const FrameCase& f : frames) builder.Control({1, 10, f.transparentIndex}).Image(f.image);
    Exporter exporter(builder.Trailer().Bytes());
    ASSERT_TRUE(exporter.loaded);

    for (size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k + 1));
        const GifImage& want = frames[k].image;
        // Frames count from 1 and k from 0. Fatal, as the rest of the round compares with
        // frames[k].
        ASSERT_EQ(exporter.Gif.CurrentFrame(), int32_t(k + 1));
        const Bytes gif = exporter.Export();
        const auto decoded = DecodeWithGiflib(gif);
        ASSERT_TRUE(decoded.has_value());
        ASSERT_EQ(decoded->size(), 1u);
        const OracleImage& image = decoded->front();
        // The source offsets (1, 1) and (2, 0) are dropped, since the exported screen is only as
        // large as the frame.
        EXPECT_EQ(image.Left, 0);
        EXPECT_EQ(image.Top, 0);
        EXPECT_EQ(image.Width, want.Width);
        EXPECT_EQ(image.Height, want.Height);
        EXPECT_EQ(PictureRows(image.Indices, image.Width, image.Height),
                  PictureRows(want.Indices, want.Width, want.Height));
        EXPECT_EQ(image.TransparentIndex, frames[k].transparentIndex ? int32_t(*frames[k].transparentIndex) : -1);
        EXPECT_EQ(Slice(gif, 6, 9), (Bytes{uint8_t(want.Width), 0, uint8_t(want.Height), 0}));
        const RgbTable& table = want.LocalTable.empty() ? global : local;
        for (size_t i = 0; i < table.size(); ++i) {
            // Entry i starts at byte 13 + 3 * i, red first; entry 2 takes bytes 19 to 21. The
            // local table of frame 2 is expected at the same place, so it is exported as the
            // global one.
            EXPECT_EQ(Slice(gif, 13 + 3 * i, 15 + 3 * i),
                      (Bytes{uint8_t(table[i] >> 16), uint8_t(table[i] >> 8), uint8_t(table[i])}));
        }
        const auto picture = platform::PictureFromBytes(gif, int32_t(gif.size()));
        ASSERT_NE(picture, nullptr) << "our picture loader takes the export";
        EXPECT_EQ(picture->WidthPx(), want.Width);
        EXPECT_EQ(picture->HeightPx(), want.Height);
        // Action 3 moves one frame on; the CurrentFrame check at the top of the next round relies
        // on it.
        exporter.Gif.SetAction(3);
    }
}

TEST(FrameExport, WritesTheCurrentColoursAndMirroring) {
    const Bytes source = GifBuilder(3, 2)
                             .GlobalTable({0x000000, 0xFF0000, 0x00FF00, 0x0000FF})
                             .Image({0, 0, 3, 2, Pixels({"123", "000"})})
                             .Trailer()
                             .Bytes();
    Exporter exporter(source);
    ASSERT_TRUE(exporter.loaded);
    // The tables must be cached before SetPalette changes them, so that RestoreColorTables has the
    // original colours to bring back.
    ASSERT_TRUE(exporter.Gif.CacheColorTables());
    host::Int32Array entries = host::Int32Array::FromValues(std::vector<int32_t>{0x0A0B0C, 0x0D0E0F, 0, 0});
    ASSERT_TRUE(exporter.Gif.SetPalette(0, entries));
    EXPECT_EQ(Slice(exporter.Export(), 13, 18), (Bytes{0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}));
    Bool16 release = host::kTrue16;
    ASSERT_TRUE(exporter.Gif.RestoreColorTables(release));
    EXPECT_EQ(Slice(exporter.Export(), 13, 18), (Bytes{0, 0, 0, 0xFF, 0, 0}));

    struct Case {
        int32_t mirrored;
        std::vector<std::string> rows;
    };
    // 1 reverses the columns, 2 the rows and 3 both. Each value replaces the one before it: after
    // 1, the value 2 gives 123 in its original order again.
    for (const Case& c : {Case{1, {"321", "000"}}, Case{2, {"000", "123"}}, Case{3, {"000", "321"}}}) {
        SCOPED_TRACE("Mirrored " + std::to_string(c.mirrored));
        exporter.Gif.SetMirrored(c.mirrored);
        const auto decoded = DecodeWithGiflib(exporter.Export());
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(PictureRows(decoded->front().Indices, 3, 2), c.rows);
    }
}

// At design time only frame 1 is built; it exports all the same.
TEST(FrameExport, WorksAtDesignTime) {
    ControlHarness control(false);
    ASSERT_TRUE(control.Gif.LoadAnimatedGIF_Array(SolidFramesGif(2, 2, 3)));
    const PictureRef picture = control.Gif.AnimatedGIF();
    ASSERT_NE(picture, nullptr);
    const auto decoded = DecodeWithGiflib(picture->Bytes());
    ASSERT_TRUE(decoded.has_value());
    // SolidFramesGif fills frame n with index n, so four ones are the 2x2 pixels of frame 1.
    EXPECT_EQ(decoded->front().Indices, Bytes(4, 1));
}

TEST(FrameExport, TwoReadsGiveIndependentPicturesOfTheSameBytes) {
    Exporter exporter(OnePixelGif(std::nullopt));
    const PictureRef first = exporter.Gif.AnimatedGIF();
    const PictureRef second = exporter.Gif.AnimatedGIF();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(std::ranges::equal(first->Bytes(), second->Bytes()));
}

// An export while frames 2..N still wait for their decode reads frame 1 and leaves the 20 ms
// tick armed; the animation then goes on as if nothing had happened.
TEST(FrameExport, LeavesAPendingDeferredDecodeAlone) {
    // Delay 1 skips the constructor's SetAction(0), so the control keeps running with its tick
    // pending.
    Exporter exporter(SolidFramesGif(2, 2, 3), 1);
    ASSERT_TRUE(exporter.loaded);
    // The control's own address is the timer id on the container's window.
    const uintptr_t id = reinterpret_cast<uintptr_t>(&exporter.Gif);
    ASSERT_EQ(exporter.Loop.IntervalOf(exporter.Container.Window(), id), 20u);
    const auto decoded = DecodeWithGiflib(exporter.Export());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->front().Indices, Bytes(4, 1));
    EXPECT_EQ(exporter.Loop.IntervalOf(exporter.Container.Window(), id), 20u);
    EXPECT_EQ(exporter.Gif.Action(), 1);
    // 20 ms let the pending tick run, then 100 ms take the animation from frame 1 to frame 2.
    exporter.Loop.Advance(20 + 100);
    EXPECT_EQ(exporter.Gif.CurrentFrame(), 2);
    EXPECT_EQ(DecodeWithGiflib(exporter.Export())->front().Indices, Bytes(4, 2));
}

// A frame without pixels has nothing to show: no picture, and the frames around it still export.
TEST(FrameExport, AFrameOfZeroWidthOrHeightGivesNoPicture) {
    for (const auto& [width, height] : {std::pair{0, 2}, std::pair{2, 0}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const Bytes source = GifBuilder(2, 2)
                                 .GlobalTable({0x000000, 0xFF0000})
                                 .Control({1, 10, std::nullopt})
                                 .Image({0, 0, 2, 2, Bytes(4, 1)})
                                 .Control({1, 10, std::nullopt})
                                 .Image({0, 0, uint16_t(width), uint16_t(height), {}})
                                 .Trailer()
                                 .Bytes();
        Exporter exporter(source);
        ASSERT_TRUE(exporter.loaded);
        EXPECT_NE(exporter.Gif.AnimatedGIF(), nullptr);
        exporter.Gif.SetAction(3);
        // The empty frame keeps its number and can be stepped to; only its picture is null.
        ASSERT_EQ(exporter.Gif.CurrentFrame(), 2);
        EXPECT_EQ(exporter.Gif.AnimatedGIF(), nullptr);
    }
}

}  // namespace
}  // namespace quillmere::testing

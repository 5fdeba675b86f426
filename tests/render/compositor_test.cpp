// The compositor: the canvas and mask after each frame by disposal method, and the exact
// restore of disposal 3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/control_stage.h"

namespace quillmere::testing {
namespace {

// What canvas, mask and the control's area of the screen show after one paint; an empty
// picture is not checked.
struct Shown {
    std::vector<std::string> Screen;
    // Read after the paint has applied the frame's disposal, so it can differ from Screen: a
    // disposal 2 frame is visible on the screen but already cleared here.
    std::vector<std::string> Canvas;
    std::vector<std::string> Mask;
};

// One GIF and the pictures expected from it. HasMask says whether loading must create a mask
// bitmap; a transparent index alone does not call for one, as the last case shows.
struct SequenceCase {
    std::string Name;
    uint16_t WidthPx;
    uint16_t HeightPx;
    std::vector<FrameSpec> Frames;
    bool HasMask;
    std::vector<Shown> Paints;  // frame 1, then one step (wrapping) per further entry
};

TEST(Compositor, CanvasAndMaskFollowEachFramesDisposal) {
    // In the second case frame 2 draws 27 over 11 with 7 transparent, so the top screen row reads
    // 2111. Disposal 2 then clears those two columns, giving canvas ..11 and mask ttoo, and under
    // frame 3 they show the container's background as __.
    const SequenceCase cases[] = {
        {"disposal 1 keeps frames; the pass back to frame 1 starts from black", 4, 2,
         {{0, 0, 2, 2, Pixels({"11", "11"}), Gce(1)},
          {2, 0, 2, 2, Pixels({"22", "22"}), Gce(1)},
          {1, 1, 2, 1, Pixels({"33"}), Gce(1)}},
         false,
         {{{"11..", "11.."}, {"11..", "11.."}, {}},
          {{"1122", "1122"}, {"1122", "1122"}, {}},
          {{"1122", "1332"}, {"1122", "1332"}, {}},
          {{"11..", "11.."}, {"11..", "11.."}, {}}}},
        {"disposal 2 shows earlier frames through, then leaves its rectangle transparent", 4, 2,
         {{0, 0, 4, 2, Pixels({"1111", "1111"}), Gce(0)},
          {0, 0, 2, 2, Pixels({"27", "72"}), Gce(2, 7)},
          {2, 0, 2, 2, Pixels({"33", "33"}), Gce(1)}},
         true,
         {{{"1111", "1111"}, {"1111", "1111"}, {"oooo", "oooo"}},
          {{"2111", "1211"}, {"..11", "..11"}, {"ttoo", "ttoo"}},
          {{"__33", "__33"}, {"..33", "..33"}, {"ttoo", "ttoo"}}}},
        {"a frame without transparency among transparent ones is opaque over its rectangle", 4, 2,
         {{0, 0, 4, 2, Pixels({"1010", "0101"}), Gce(1, 0)}, {1, 0, 2, 2, Pixels({"20", "02"}), Gce(1)}},
         true,
         {{{"1_1_", "_1_1"}, {"1.1.", ".1.1"}, {"otot", "toto"}},
          {{"12._", "_.21"}, {"12..", "..21"}, {"ooot", "tooo"}}}},
        {"without a mask the canvas is copied opaquely", 4, 2,
         {{0, 0, 4, 2, Pixels({"1111", "1111"}), Gce(0)}, {1, 0, 2, 2, Pixels({"70", "07"}), Gce(1, 0)}},
         false,
         {{{"1111", "1111"}, {"1111", "1111"}, {}}, {{"1711", "1171"}, {"1711", "1171"}, {}}}},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Stage stage(c.WidthPx, c.HeightPx);
        // A failed ASSERT ends the whole test, as the paints below need a loaded control; a failed
        // EXPECT lets the later paints and cases run.
        ASSERT_TRUE(stage.Load(FixtureGif(c.WidthPx, c.HeightPx, c.Frames)));
        ASSERT_TRUE(stage.Rec().CanvasBitmap);
        EXPECT_EQ(bool(stage.Rec().MaskBitmap), c.HasMask);
        stage.Site.PaintNow();
        for (size_t k = 0; k < c.Paints.size(); ++k) {
            SCOPED_TRACE("paint " + std::to_string(k + 1) + ", frame " + std::to_string(stage.Gif.CurrentFrame()));
            // The first entry checks the frame that loading left current, so stepping begins with
            // the second.
            if (k != 0) stage.StepAndPaint();
            const Shown& want = c.Paints[k];
            if (!want.Screen.empty()) {
                EXPECT_EQ(stage.Screen(c.WidthPx, c.HeightPx), want.Screen);
            }
            if (!want.Canvas.empty()) {
                EXPECT_EQ(stage.Canvas(), want.Canvas);
            }
            // The cases without a mask leave this picture empty, so Mask() is not called when
            // there are no mask bits to read.
            if (!want.Mask.empty()) {
                EXPECT_EQ(stage.Mask(), want.Mask);
            }
        }
    }
}

// Disposal 3 puts back every canvas and mask byte, for rectangles that start and end inside a
// mask byte or span several.
TEST(Compositor, RestorePreviousReturnsCanvasAndMaskByteForByte) {
    struct Case {
        uint16_t Left;
        uint16_t Width;
    };
    // At one mask bit per pixel, left 5 with width 8 covers bits 5 to 12, parts of two bytes; left
    // 13 with width 1 is a single bit inside byte 1; left 8 with width 32 fills bytes 1 to 4
    // exactly.
    const Case cases[] = {{5, 8}, {1, 32}, {0, 3}, {13, 1}, {8, 32}};
    constexpr uint16_t kScreenWidth = 40;
    constexpr uint16_t kScreenHeight = 3;
    std::vector<uint8_t> background(size_t(kScreenWidth) * kScreenHeight);
    // Index 0 is transparent in frame 1, so every third pixel is a hole in the mask. The others
    // lie in 1 to 5, which leaves 6 to identify frame 2.
    for (size_t i = 0; i < background.size(); ++i) background[i] = uint8_t(i % 3 == 0 ? 0 : 1 + i % 5);

    for (const Case& c : cases) {
        SCOPED_TRACE("left " + std::to_string(c.Left) + ", width " + std::to_string(c.Width));
        std::vector<uint8_t> patch(size_t(c.Width) * 2);
        // Alternates drawn and transparent pixels. The first is 6 for every width, which the
        // screen check at the patch's top left corner relies on.
        for (size_t i = 0; i < patch.size(); ++i) patch[i] = i % 2 == 0 ? 6 : 0;
        Stage stage(kScreenWidth, kScreenHeight);
        ASSERT_TRUE(stage.Load(FixtureGif(kScreenWidth, kScreenHeight,
                                          {{0, 0, kScreenWidth, kScreenHeight, background, Gce(1, 0)},
                                           {c.Left, 1, c.Width, 2, patch, Gce(3, 0)}})));
        const ControlRecord& rec = stage.Rec();
        ASSERT_TRUE(rec.MaskBitmap);
        stage.Site.PaintNow();
        const size_t canvasBytes = size_t(*decode::ScanlineBytes(24, kScreenWidth)) * kScreenHeight;
        const size_t maskBytes = size_t(*decode::ScanlineBytes(1, kScreenWidth)) * kScreenHeight;
        // A copy is needed because rec gives pointers into the live buffers, which would otherwise
        // be compared with themselves.
        const std::vector<uint8_t> canvasBefore(rec.CanvasBits, rec.CanvasBits + canvasBytes);
        const std::vector<uint8_t> maskBefore(rec.MaskBits, rec.MaskBits + maskBytes);

        stage.StepAndPaint();
        // Without this check, a frame 2 that was never drawn would also pass the byte comparisons
        // below.
        EXPECT_EQ(stage.Screen(kScreenWidth, kScreenHeight)[1][c.Left], '6') << "frame 2 was shown";
        EXPECT_EQ(std::vector<uint8_t>(rec.CanvasBits, rec.CanvasBits + canvasBytes), canvasBefore);
        EXPECT_EQ(std::vector<uint8_t>(rec.MaskBits, rec.MaskBits + maskBytes), maskBefore);
    }
}

}  // namespace
}  // namespace quillmere::testing

// SPDX-License-Identifier: MIT
// The compositor: the canvas and mask of each frame on show by disposal method, the exact
// restore of disposal 3, and paints that show the frame on show whatever paints came before.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/control_stage.h"

namespace quillmere::testing {
namespace {

// What the control's area of the screen shows after a paint, and what canvas and mask hold
// while the frame is on show (composed when it became the frame on show); an empty picture is
// not checked.
struct Shown {
    std::vector<std::string> Screen;
    std::vector<std::string> Canvas;
    std::vector<std::string> Mask;
};

struct SequenceCase {
    std::string Name;
    uint16_t WidthPx;
    uint16_t HeightPx;
    std::vector<FrameSpec> Frames;
    bool HasMask;
    std::vector<Shown> OnShow;  // frame 1, then one step (wrapping) per further entry
};

TEST(Compositor, CanvasAndMaskFollowEachFramesDisposal) {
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
          {{"2111", "1211"}, {"2111", "1211"}, {"oooo", "oooo"}},
          {{"__33", "__33"}, {"..33", "..33"}, {"ttoo", "ttoo"}}}},
        {"a frame without transparency among transparent ones is opaque over its rectangle", 4, 2,
         {{0, 0, 4, 2, Pixels({"1010", "0101"}), Gce(1, 0)}, {1, 0, 2, 2, Pixels({"20", "02"}), Gce(1)}},
         true,
         {{{"1_1_", "_1_1"}, {"1.1.", ".1.1"}, {"otot", "toto"}},
          {{"12._", "_.21"}, {"12..", "..21"}, {"ooot", "tooo"}}}},
        {"a frame that covers the screen opaquely is the image alone; later frames compose over it",
         4, 2,
         {{0, 0, 2, 2, Pixels({"11", "11"}), Gce(1)},
          {0, 0, 4, 2, Pixels({"2222", "2222"}), Gce(1)},
          {1, 0, 2, 1, Pixels({"30"}), Gce(1, 0)},
          {0, 0, 4, 2, Pixels({"4444", "4444"}), Gce(2)},
          {3, 1, 1, 1, Pixels({"5"}), Gce(1)}},
         true,
         {{{"11__", "11__"}, {"11..", "11.."}, {"oott", "oott"}},
          {{"2222", "2222"}, {"2222", "2222"}, {"oooo", "oooo"}},
          {{"2322", "2222"}, {"2322", "2222"}, {"oooo", "oooo"}},
          {{"4444", "4444"}, {"4444", "4444"}, {"oooo", "oooo"}},
          {{"____", "___5"}, {"....", "...5"}, {"tttt", "ttto"}},
          {{"11__", "11__"}, {"11..", "11.."}, {"oott", "oott"}}}},
        {"without a mask the canvas is copied opaquely", 4, 2,
         {{0, 0, 4, 2, Pixels({"1111", "1111"}), Gce(0)}, {1, 0, 2, 2, Pixels({"70", "07"}), Gce(1, 0)}},
         false,
         {{{"1111", "1111"}, {"1111", "1111"}, {}}, {{"1711", "1171"}, {"1711", "1171"}, {}}}},
        {"a pixel beyond its table is black, and a transparent index beyond it transparent", 3, 1,
         {{0, 0, 3, 1, Pixels({"123"}), Gce(1)},
          {0, 0, 3, 1, Pixels({"013"}), Gce(1, 3), {0xFFFF00, 0x00FFFF}},
          {1, 0, 2, 1, Pixels({"21"}), Gce(1), {0xFFFF00, 0x00FFFF}}},
         false,
         {{{"123"}, {"123"}, {}}, {{"453"}, {"453"}, {}}, {{"4.5"}, {"4.5"}, {}}}},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Stage stage(c.WidthPx, c.HeightPx);
        ASSERT_TRUE(stage.Load(FixtureGif(c.WidthPx, c.HeightPx, c.Frames)));
        ASSERT_TRUE(stage.Rec().CanvasBitmap());
        EXPECT_EQ(bool(stage.Rec().MaskBitmap()), c.HasMask);
        stage.Site.PaintNow();
        for (size_t k = 0; k < c.OnShow.size(); ++k) {
            SCOPED_TRACE("paint " + std::to_string(k + 1) + ", frame " + std::to_string(stage.Gif.CurrentFrame()));
            if (k != 0) stage.StepAndPaint();
            const Shown& want = c.OnShow[k];
            if (!want.Screen.empty()) {
                EXPECT_EQ(stage.Screen(c.WidthPx, c.HeightPx), want.Screen);
            }
            // A frame that covers the screen opaquely is drawn from the strip while the
            // animation plays (here frame 1); the canvas and mask catch up with it when they are
            // needed, as on the steps that follow.
            if (stage.Rec().CanvasLagging()) continue;
            if (!want.Canvas.empty()) {
                EXPECT_EQ(stage.Canvas(), want.Canvas);
            }
            if (!want.Mask.empty()) {
                EXPECT_EQ(stage.Mask(), want.Mask);
            }
        }
    }
}

// Disposal 3 puts back every canvas and mask byte once the next frame comes (here one that
// draws nothing), for rectangles that start and end inside a mask byte or span several.
TEST(Compositor, RestorePreviousReturnsCanvasAndMaskByteForByte) {
    struct Case {
        uint16_t Left;
        uint16_t Width;
    };
    const Case cases[] = {{5, 8}, {1, 32}, {0, 3}, {13, 1}, {8, 32}};
    constexpr uint16_t kScreenWidth = 40;
    constexpr uint16_t kScreenHeight = 3;
    std::vector<uint8_t> background(size_t(kScreenWidth) * kScreenHeight);
    for (size_t i = 0; i < background.size(); ++i) background[i] = uint8_t(i % 3 == 0 ? 0 : 1 + i % 5);

    for (const Case& c : cases) {
        SCOPED_TRACE("left " + std::to_string(c.Left) + ", width " + std::to_string(c.Width));
        std::vector<uint8_t> patch(size_t(c.Width) * 2);
        for (size_t i = 0; i < patch.size(); ++i) patch[i] = i % 2 == 0 ? 6 : 0;
        Stage stage(kScreenWidth, kScreenHeight);
        ASSERT_TRUE(stage.Load(FixtureGif(kScreenWidth, kScreenHeight,
                                          {{0, 0, kScreenWidth, kScreenHeight, background, Gce(1, 0)},
                                           {c.Left, 1, c.Width, 2, patch, Gce(3, 0)},
                                           {0, 0, 1, 1, {0}, Gce(1, 0)}})));
        const movie::Movie& rec = stage.Rec();
        ASSERT_TRUE(rec.MaskBitmap());
        const size_t canvasBytes = size_t(*movie::ScanlineBytes(24, kScreenWidth)) * kScreenHeight;
        const size_t maskBytes = size_t(*movie::ScanlineBytes(1, kScreenWidth)) * kScreenHeight;
        const std::vector<uint8_t> canvasBefore(rec.CanvasBits(), rec.CanvasBits() + canvasBytes);
        const std::vector<uint8_t> maskBefore(rec.MaskBits(), rec.MaskBits() + maskBytes);

        stage.StepAndPaint();
        EXPECT_EQ(stage.Screen(kScreenWidth, kScreenHeight)[1][c.Left], '6') << "frame 2 was shown";
        stage.Gif.SetAction(3);
        EXPECT_EQ(std::vector<uint8_t>(rec.CanvasBits(), rec.CanvasBits() + canvasBytes), canvasBefore);
        EXPECT_EQ(std::vector<uint8_t>(rec.MaskBits(), rec.MaskBits() + maskBytes), maskBefore);
    }
}

// 4 x 1 screens, every frame but the first one pixel wide, so a picture reads as the frames'
// history: frame 1 "1111", then a 2 at x = 1 and a 3 at x = 3.
const std::vector<FrameSpec> kLeaveFrames = {{0, 0, 4, 1, Pixels({"1111"}), Gce(1)},
                                             {1, 0, 1, 1, Pixels({"2"}), Gce(1)},
                                             {3, 0, 1, 1, Pixels({"3"}), Gce(1)}};
// Frame 2 covers x = 0..1 of a screen whose columns all differ, and restores them afterwards.
const std::vector<FrameSpec> kRestoreFrames = {{0, 0, 4, 1, Pixels({"4567"}), Gce(1)},
                                               {0, 0, 2, 1, Pixels({"22"}), Gce(3)},
                                               {3, 0, 1, 1, Pixels({"3"}), Gce(1)}};
// Frame 2 shows frame 1 through its transparent 7s, then gives its rectangle back.
const std::vector<FrameSpec> kBackgroundFrames = {{0, 0, 4, 1, Pixels({"1111"}), Gce(0)},
                                                  {0, 0, 2, 1, Pixels({"27"}), Gce(2, 7)},
                                                  {3, 0, 1, 1, Pixels({"3"}), Gce(1)}};
// Frames 1 and 3 cover the screen opaquely, so each is the whole image by itself; frame 3 gives
// its rectangle back, and frame 4 shows the host's background through its transparent 0.
const std::vector<FrameSpec> kCoverFrames = {{0, 0, 4, 1, Pixels({"1212"}), Gce(1)},
                                             {1, 0, 1, 1, Pixels({"3"}), Gce(1)},
                                             {0, 0, 4, 1, Pixels({"4444"}), Gce(2)},
                                             {2, 0, 2, 1, Pixels({"50"}), Gce(1, 0)}};

// Runs a script on a stage: S step, P paint, T the next timer tick, R restart (play from frame
// 1), O move the control off the container (no paint reaches it), B move it back, M mirror left
// to right, C recolour index 2 white.
void RunScript(Stage& stage, std::string_view script) {
    for (const char action : script) {
        switch (action) {
            case 'S': stage.Gif.SetAction(3); break;
            case 'P': stage.Site.PaintNow(); break;
            case 'T': ASSERT_TRUE(stage.Loop.AdvanceToNextTimer()); break;
            case 'R': stage.Gif.SetAction(4); break;
            case 'O': stage.Site.Move(1000, 1000); break;
            case 'B': stage.Site.Move(0, 0); break;
            case 'M': stage.Gif.SetMirrored(1); break;
            case 'C': {
                host::Int32Array colors;
                ASSERT_TRUE(stage.Gif.GetPalette(0, colors));
                colors.Elements()[2] = 0xFFFFFF;
                ASSERT_TRUE(stage.Gif.SetPalette(0, colors));
                break;
            }
            default: FAIL() << "no script action " << action;
        }
    }
}

// A paint shows the accumulated image of the frame on show whether every frame change was
// painted, several were merged into one paint, none were painted while the animation played
// on, or the same frame was painted again; mirroring and recolouring on the way change only
// what they should.
TEST(Compositor, PaintShowsTheFrameOnShowHoweverManyPaintsCameBefore) {
    struct Case {
        const char* Name;
        const std::vector<FrameSpec>& Frames;
        std::string_view Script;
        std::string WantScreen;
        int32_t DelayAnimation = 0;
    };
    const Case cases[] = {
        {"one paint per frame change", kLeaveFrames, "PSPSP", "1213"},
        {"two frame changes, one paint", kLeaveFrames, "PSSP", "1213"},
        {"no paint before", kLeaveFrames, "SSP", "1213"},
        {"the same frame painted again and again", kLeaveFrames, "SSPPP", "1213"},
        {"back to frame 1 unpainted", kLeaveFrames, "PSSSP", "1111"},
        {"playing with no paints reaching the control", kLeaveFrames, "ROTTTTBP", "1211"},
        {"disposal 3 merged into the next paint", kRestoreFrames, "SSP", "4563"},
        {"disposal 3 painted again", kRestoreFrames, "SPP", "2267"},
        {"disposal 3 mirrored while shown", kRestoreFrames, "SMP", "7622"},
        {"disposal 3 mirrored while shown, then left", kRestoreFrames, "SMSP", "3654"},
        {"disposal 3 mirrored, painted, then left", kRestoreFrames, "SPMPSP", "3654"},
        {"disposal 2 painted again keeps what shows through", kBackgroundFrames, "SPP", "2111"},
        {"disposal 2 merged into the next paint", kBackgroundFrames, "SSP", "__13"},
        {"recoloured, then painted", kLeaveFrames, "SCP", "1711"},
        {"recoloured, then the next frame unpainted", kLeaveFrames, "SCSP", "1713"},
        {"recoloured and painted, then the next frame", kLeaveFrames, "SCPSP", "1713"},
        {"frame 1 painted before the deferred decode", kLeaveFrames, "PTTP", "1211", 1},
        {"disposal 3 frame reached from a deferred decode", kRestoreFrames, "TTTP", "4563", 1},
        {"a covering frame recoloured, then the next frame over it", kCoverFrames, "CSP", "1317"},
        {"a covering frame painted, recoloured, then the next frame", kCoverFrames, "PCPSP", "1317"},
        {"a covering frame mirrored, then the next frame over it", kCoverFrames, "MSP", "2131"},
        {"a covering frame painted, mirrored, painted, then the next frame", kCoverFrames, "PMPSP", "2131"},
        {"a covering frame disposed under the next frame", kCoverFrames, "SSSP", "__5_"},
        {"a covering frame painted, then disposed under the next frame", kCoverFrames, "SSPSP", "__5_"},
        {"back to the covering frame 1", kCoverFrames, "SSSSP", "1212"},
        {"a covering frame 1 painted before the deferred decode", kCoverFrames, "PTTP", "1312", 1},
        {"a covering frame painted while playing", kCoverFrames, "RTTP", "4444"},
        {"a covering frame painted while playing, then the next frame", kCoverFrames, "RTTPTP", "__5_"},
        {"a covering frame mirrored while playing", kCoverFrames, "RMP", "2121"},
        {"a covering frame mirrored and painted while playing, then the next frame", kCoverFrames, "RMPTP",
         "2131"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + ": " + std::string(c.Script));
        Stage stage(4, 1);
        ASSERT_TRUE(stage.Load(FixtureGif(4, 1, c.Frames), c.DelayAnimation));
        ASSERT_TRUE(stage.Rec().CanvasBitmap());
        RunScript(stage, c.Script);
        EXPECT_EQ(stage.Screen(4, 1), std::vector<std::string>{c.WantScreen});
    }
}

}  // namespace
}  // namespace quillmere::testing

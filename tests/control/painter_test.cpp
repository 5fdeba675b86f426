// SPDX-License-Identifier: MIT
// The painter: transparency over the host's background, colour-table reloads, the solid
// background, offsets in both modes, the state of the host's context, the design outline, and
// which setters repaint.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/control_stage.h"

namespace quillmere::testing {
namespace {

using host::headless::HeadlessContainer;
using host::headless::HeadlessSite;
using host::headless::VirtualClockLoop;

uint32_t RgbOf(platform::COLORREF color) {
    return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

// Direct mode (every frame restores the background): transparent pixels keep the host's
// background; a following opaque frame with the same table shows that index in its colour.
TEST(Painter, DirectModeDrawsTransparencyOverTheBackgroundAndReloadsTheTable) {
    Stage stage(4, 2);
    ASSERT_TRUE(stage.Load(FixtureGif(4, 2,
                                      {{1, 0, 2, 2, Pixels({"12", "21"}), Gce(2, 1)},
                                       {1, 0, 2, 2, Pixels({"12", "21"}), Gce(2)}})));
    ASSERT_FALSE(stage.Rec().CanvasBitmap());
    stage.Site.PaintNow();
    EXPECT_EQ(stage.Screen(4, 2), (std::vector<std::string>{"__2_", "_2__"}));
    stage.StepAndPaint();
    EXPECT_EQ(stage.Screen(4, 2), (std::vector<std::string>{"_12_", "_21_"}));
    stage.StepAndPaint();
    EXPECT_EQ(stage.Screen(4, 2), (std::vector<std::string>{"__2_", "_2__"}));
}

TEST(Painter, SolidBackgroundFillsTheScaledScreenBehindTransparentPixels) {
    struct Case {
        std::string name;
        host::OleColor color;
        uint32_t rgb;
    };
    const Case cases[] = {
        {"OLE colour, red in the low byte", host::OleColor{0xFFFF00}, 0x00FFFF},
        {"system colour", host::OleColor::System(platform::COLOR_BTNFACE),
         RgbOf(platform::GetSysColor(platform::COLOR_BTNFACE))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage(6, 2);  // wider than the image: the fill stops at the image's edge
        ASSERT_TRUE(stage.Load(FixtureGif(4, 2,
                                          {{0, 0, 2, 2, Pixels({"10", "01"}), Gce(1, 0)},
                                           {2, 0, 2, 1, Pixels({"22"}), Gce(1)}})));
        stage.Gif.SetSolidBkgColorUsed(host::kTrue16);
        stage.Gif.SetSolidBkgColor(c.color);
        const auto screen = [&] {
            std::vector<std::string> rows;
            for (int32_t y = 0; y < 2; ++y) {
                std::string row;
                for (int32_t x = 0; x < 6; ++x) {
                    const uint32_t rgb = stage.Container.PixelAt(x, y) & 0xFFFFFF;
                    row += rgb == c.rgb ? 'S' : ColorChar(rgb);
                }
                rows.push_back(row);
            }
            return rows;
        };
        stage.Site.PaintNow();
        EXPECT_EQ(screen(), (std::vector<std::string>{"1SSS__", "S1SS__"}));
        stage.StepAndPaint();
        EXPECT_EQ(screen(), (std::vector<std::string>{"1S22__", "S1SS__"}));
    }
}

// The offsets count logical-screen pixels in direct mode (scaled with the image) and control
// pixels in canvas mode: the picture moves by exactly the expected shift.
TEST(Painter, OffsetsShiftTheImageByModeAndScale) {
    struct Case {
        std::string name;
        bool canvasMode;
        int32_t stretch;  // 0: scale 1; 1 (fit) with a control twice the image: scale 2
        int32_t offsetX, offsetY;
        int32_t shiftX, shiftY;
    };
    const Case cases[] = {
        {"direct, scale 1", false, 0, -1, -1, -1, -1},
        {"direct, scale 2", false, 1, 1, -1, 2, -2},
        {"canvas, scale 1", true, 0, 1, 1, 1, 1},
        {"canvas, scale 2", true, 1, 1, -1, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint8_t disposal = c.canvasMode ? 1 : 2;
        const std::vector<uint8_t> gif = FixtureGif(
            4, 4, {{1, 1, 3, 3, Pixels({"123", "456", "712"}), Gce(disposal)}, {0, 0, 1, 1, Pixels({"3"}), Gce(disposal)}});
        const int32_t sizePx = c.stretch == 0 ? 4 : 8;
        Stage still(sizePx, sizePx);
        Stage moved(sizePx, sizePx);
        ASSERT_TRUE(still.Load(gif, 0, c.stretch));
        ASSERT_TRUE(moved.Load(gif, 0, c.stretch));
        ASSERT_EQ(bool(moved.Rec().CanvasBitmap()), c.canvasMode);
        ASSERT_EQ(moved.Gif.ScaleFactorX(), c.stretch == 0 ? 1.0f : 2.0f);
        moved.Gif.SetOffsetX(c.offsetX);
        moved.Gif.SetOffsetY(c.offsetY);
        still.Site.PaintNow();
        moved.Site.PaintNow();
        int compared = 0;
        for (int32_t y = 0; y < sizePx; ++y) {
            for (int32_t x = 0; x < sizePx; ++x) {
                const int32_t mx = x + c.shiftX;
                const int32_t my = y + c.shiftY;
                if (mx < 0 || my < 0 || mx >= sizePx || my >= sizePx) continue;
                ASSERT_EQ(moved.Container.PixelAt(mx, my), still.Container.PixelAt(x, y)) << x << "," << y;
                ++compared;
            }
        }
        EXPECT_GT(compared, 0);
    }
}

// A frame that covers the screen opaquely is drawn from the strip, where the next frame's
// columns follow it: a control larger than the screen shows the screen alone, at the offsets.
TEST(Painter, ACoveringFrameShowsTheScreenAloneInALargerControl) {
    Stage stage(5, 3);
    ASSERT_TRUE(stage.Load(FixtureGif(2, 2,
                                      {{0, 0, 2, 2, Pixels({"12", "21"}), Gce(1)},
                                       {0, 0, 2, 1, Pixels({"34"}), Gce(1)}})));
    ASSERT_TRUE(stage.Rec().CanvasBitmap());
    stage.Gif.SetOffsetX(2);
    stage.Gif.SetOffsetY(1);
    stage.Site.PaintNow();
    EXPECT_EQ(stage.Screen(5, 3), (std::vector<std::string>{"_____", "__12_", "__21_"}));
    stage.Gif.SetOffsetX(-1);
    stage.Site.PaintNow();
    EXPECT_EQ(stage.Screen(5, 3), (std::vector<std::string>{"_____", "2____", "1____"}));
}

// A site whose paint context is one the test made, so its state can be read after the paint.
class ProbeSite : public HeadlessSite {
public:
    using HeadlessSite::HeadlessSite;
    platform::HDC hDC() override { return Probe; }
    platform::HDC Probe;
};

TEST(Painter, LeavesTheHostContextsStretchModeAndBrushOriginAsFound) {
    struct Case {
        std::string name;
        bool canvasMode;
        int32_t stretch;
        int32_t sizePx;
    };
    const Case cases[] = {
        {"direct, unscaled", false, 0, 2},
        {"direct, scaled", false, 1, 4},
        {"canvas, unscaled", true, 0, 2},
        {"canvas, scaled", true, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint8_t disposal = c.canvasMode ? 1 : 2;
        VirtualClockLoop loop;
        HeadlessContainer container(loop, 8, 8);
        ProbeSite site(container, 0, 0, c.sizePx, c.sizePx);
        ucAniGIF gif(site);
        gif.Initialize();
        gif.SetStretch(c.stretch);
        gif.SetDelayAnimation(0);
        ASSERT_TRUE(gif.LoadAnimatedGIF_Array(FixtureGif(
            2, 2, {{0, 0, 2, 2, Pixels({"12", "34"}), Gce(disposal)}, {0, 0, 1, 1, Pixels({"5"}), Gce(disposal)}})));

        std::vector<uint32_t> pixels(size_t(c.sizePx) * size_t(c.sizePx), 0xFF808080);
        platform::ExternalSurface surface{pixels.data(), c.sizePx, c.sizePx, c.sizePx * 4, {0, 0},
                                          {0, 0, c.sizePx, c.sizePx}};
        site.Probe = platform::CreateSurfaceDC(surface);
        ASSERT_TRUE(site.Probe);
        platform::SetStretchBltMode(site.Probe, platform::BLACKONWHITE);
        platform::SetBrushOrgEx(site.Probe, 3, 5, nullptr);
        gif.Paint();
        EXPECT_EQ(platform::GetStretchBltMode(site.Probe), platform::BLACKONWHITE);
        platform::POINT origin;
        platform::SetBrushOrgEx(site.Probe, 0, 0, &origin);
        EXPECT_EQ(origin.x, 3);
        EXPECT_EQ(origin.y, 5);
        if (c.stretch == 0) {
            std::string shown;
            for (const uint32_t p : pixels) shown += ColorChar(p & 0xFFFFFF);
            EXPECT_EQ(shown, "1234") << "unscaled copies are exact";
        }
        gif.Terminate();
        platform::DeleteDC(site.Probe);
    }
}

TEST(Painter, DesignModeOutlinesTheClientAreaOverTheFirstFrame) {
    for (const bool loaded : {true, false}) {
        SCOPED_TRACE(loaded ? "frame 1 loaded" : "nothing loaded");
        Stage stage(6, 4, false);
        const char inside = loaded ? '2' : '_';
        if (loaded) {
            ASSERT_TRUE(stage.Load(FixtureGif(6, 4, {{0, 0, 6, 4, std::vector<uint8_t>(24, 2)}})));
        }
        stage.Site.PaintNow();
        const std::vector<std::string> screen = stage.Screen(6, 4);
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < 6; ++x) {
                const bool edge = x == 0 || y == 0 || x == 5 || y == 3;
                const char shown = screen[size_t(y)][size_t(x)];
                if (edge) {
                    EXPECT_TRUE(shown == '.' || shown == inside) << x << "," << y << ": " << shown;
                } else {
                    EXPECT_EQ(shown, inside) << x << "," << y;
                }
            }
        }
        // The pen is dotted: each edge holds pen pixels and gaps.
        for (const std::string& edge : {screen[0], screen[3]}) {
            EXPECT_NE(edge.find('.'), std::string::npos) << edge;
            EXPECT_NE(edge.find(inside), std::string::npos) << edge;
        }
    }
}

TEST(Painter, SettersRepaintOnlyWhenTheNextFrameWouldNotShowTheChange) {
    struct Case {
        std::string name;
        bool runMode;
        bool playing;
        std::function<void(ucAniGIF&)> write;
        int refreshes;
    };
    const auto offsetX = [](ucAniGIF& g) { g.SetOffsetX(-18); };
    const auto offsetY = [](ucAniGIF& g) { g.SetOffsetY(-16); };
    const auto color = [](ucAniGIF& g) { g.SetSolidBkgColor(host::OleColor{0xFF}); };
    const auto colorUsed = [](ucAniGIF& g) {
        g.SetSolidBkgColorUsed(host::kTrue16);
        g.SetSolidBkgColor(host::OleColor{0xFF});
    };
    const auto used = [](ucAniGIF& g) { g.SetSolidBkgColorUsed(host::kTrue16); };
    const Case cases[] = {
        {"OffsetX while stopped", true, false, offsetX, 1},
        {"OffsetX while playing", true, true, offsetX, 0},
        {"OffsetY while playing", true, true, offsetY, 0},
        {"OffsetY at design time", false, false, offsetY, 1},
        {"reading the offsets", true, false, [](ucAniGIF& g) { (void)(g.OffsetX() + g.OffsetY()); }, 0},
        {"SolidBkgColor at run time while stopped", true, false, color, 0},
        {"SolidBkgColor at design time, not used", false, false, color, 0},
        {"SolidBkgColorUsed then SolidBkgColor at design time", false, false, colorUsed, 2},
        {"SolidBkgColorUsed at run time", true, false, used, 0},
        {"Refresh", true, true, [](ucAniGIF& g) { g.Refresh(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage(4, 4, c.runMode);
        ASSERT_TRUE(stage.Load(FixtureGif(2, 2, {{0, 0, 2, 2, Pixels({"12", "21"})}, {0, 0, 1, 1, Pixels({"3"}), Gce(1)}})));
        if (c.runMode && !c.playing) stage.Gif.SetAction(0);
        ASSERT_EQ(stage.Gif.Action(), c.playing ? 1 : 0);
        stage.Site.RefreshRequests = 0;
        stage.Site.PropertyChanges.clear();
        c.write(stage.Gif);
        EXPECT_EQ(stage.Site.RefreshRequests, c.refreshes);
        EXPECT_TRUE(stage.Site.PropertyChanges.empty());
    }
}

// A frame step asks its host to repaint only what it changed: the two frames' rectangles, through
// the offsets and the stretch (with a margin for the smoothing of a stretched copy); the whole
// screen when a pass starts again; the whole control after anything else about the display
// changed, and at the first step after a load.
TEST(Painter, AFrameStepAsksToRepaintWhatItChanged) {
    const auto gif = FixtureGif(4, 4, {{0, 0, 4, 4, Pixels({"1111", "1111", "1111", "1111"}), Gce(1)},
                                       {2, 1, 1, 1, Pixels({"2"}), Gce(1)},
                                       {0, 3, 2, 1, Pixels({"33"}), Gce(1)}});
    struct Case {
        const char* name;
        int32_t sizePx, stretch, offsetX, offsetY;
        platform::RECT twoToThree, threeToOne;
    };
    const Case cases[] = {
        {"unscaled", 4, 0, 0, 0, {0, 1, 3, 4}, {0, 0, 4, 4}},
        {"with offsets", 4, 0, 1, 2, {1, 3, 4, 6}, {1, 2, 5, 6}},
        {"stretched to twice the size", 8, 2, 0, 0, {-2, 0, 8, 10}, {-2, -2, 10, 10}},
    };
    // The area the next step asks for; none when it asks for the whole control.
    const auto step = [](Stage& stage) -> std::optional<platform::RECT> {
        const int parts = stage.Site.PartRefreshRequests;
        stage.StepAndPaint();
        if (stage.Site.PartRefreshRequests == parts) return std::nullopt;
        return stage.Site.LastRefreshArea;
    };
    const auto same = [](const std::optional<platform::RECT>& a, const platform::RECT& b) {
        return a && a->left == b.left && a->top == b.top && a->right == b.right && a->bottom == b.bottom;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage(c.sizePx, c.sizePx);
        ASSERT_TRUE(stage.Load(gif, 0, c.stretch));
        stage.Gif.SetOffsetX(c.offsetX);
        stage.Gif.SetOffsetY(c.offsetY);
        stage.Gif.SetAction(0);  // frame 1, stopped: the first step's request covers the control
        ASSERT_EQ(stage.Site.PartRefreshRequests, 0);

        EXPECT_TRUE(same(step(stage), c.threeToOne)) << "1 -> 2: frame 1 covers the screen";
        EXPECT_TRUE(same(step(stage), c.twoToThree)) << "2 -> 3";
        EXPECT_TRUE(same(step(stage), c.threeToOne)) << "3 -> 1: a new pass";

        stage.Site.RefreshRequests = 0;
        stage.Gif.SetOffsetX(c.offsetX + 1);
        EXPECT_FALSE(step(stage).has_value()) << "1 -> 2 after the offset moved: the whole control";
        EXPECT_EQ(stage.Site.RefreshRequests, 2) << "the offset's own repaint, then the step's";
    }
}

}  // namespace
}  // namespace quillmere::testing

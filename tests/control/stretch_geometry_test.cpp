// SPDX-License-Identifier: MIT
// Stretch modes: the scale factors and sizes of each mode, the resize handler through a host,
// its guard against the resize its own Size call causes, the Stretch setter and ActualWidth.
#include "control/stretch_geometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "control/control_harness.h"

namespace quillmere::testing {
namespace {

// Feeds tables of numbers straight into ComputeStretch and RoundHalfEven, then checks the same
// arithmetic through a loaded control. ControlHarness supplies a host whose ResizePx sets off the
// control's resize handling, and the control answers with a Size call that fixes the final width
// and height. AdjustingHost takes its place where the host must call Resize from inside Size.
// Where a loaded control is resized, the mode is set and the GIF loaded first, because an empty
// control keeps whatever size the host gave it.
TEST(StretchGeometry, ScaleAndSizeOfEachMode) {
    struct Case {
        const char* Name;
        int32_t Stretch, ScreenW, ScreenH, AvailW, AvailH;
        float WantScaleX, WantScaleY;
        int32_t WantW, WantH;
    };
    // With a 100x100 screen in 150x50 the quotients are 1.5 and 0.5. Fit takes the smaller for
    // both axes, giving 50x50; fill keeps each, giving 150x50; clip stays at factor 1 and cuts
    // each axis to the smaller extent, giving 100x50. Shrink is fit capped at 1, so quotients 3.0
    // and 0.8 give 0.8. In the row with screen width 0, that axis counts as 1, the height's 0.5
    // wins, and the width is 0.5 times 0.
    const Case cases[] = {
        {"clip, wider control", 0, 100, 100, 150, 50, 1.0f, 1.0f, 100, 50},
        {"fit, wider control", 1, 100, 100, 150, 50, 0.5f, 0.5f, 50, 50},
        {"fill, wider control", 2, 100, 100, 150, 50, 1.5f, 0.5f, 150, 50},
        {"shrink, wider control", 3, 100, 100, 150, 50, 0.5f, 0.5f, 50, 50},
        {"actual size, wider control", 4, 100, 100, 150, 50, 1.0f, 1.0f, 100, 100},
        {"fit enlarges", 1, 100, 100, 300, 200, 2.0f, 2.0f, 200, 200},
        {"shrink never enlarges", 3, 100, 100, 300, 200, 1.0f, 1.0f, 100, 100},
        {"shrink with one quotient below 1", 3, 100, 100, 300, 80, 0.8f, 0.8f, 80, 80},
        {"fit, equal quotients", 1, 100, 100, 200, 200, 2.0f, 2.0f, 200, 200},
        {"clip, smaller control", 0, 100, 100, 40, 30, 1.0f, 1.0f, 40, 30},
        {"modes beyond 4 fit", 7, 100, 100, 150, 50, 0.5f, 0.5f, 50, 50},
        {"negative modes fit", -1, 100, 100, 150, 50, 0.5f, 0.5f, 50, 50},
        // The size is the factor times the screen rounded to the nearest integer, halves to even.
        {"half rounds down to even", 1, 4, 5, 10, 100, 2.5f, 2.5f, 10, 12},
        {"half rounds up to even", 1, 4, 3, 10, 100, 2.5f, 2.5f, 10, 8},
        {"factor in single precision", 1, 3, 3, 5, 100, float(5.0 / 3.0), float(5.0 / 3.0), 5, 5},
        // An axis with no extent has nothing to scale and keeps factor 1.
        {"empty screen width", 1, 0, 100, 150, 50, 0.5f, 0.5f, 0, 50},
        {"empty screen", 2, 0, 0, 150, 50, 1.0f, 1.0f, 150, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const control::StretchResult r = control::ComputeStretch(c.Stretch, c.ScreenW, c.ScreenH, c.AvailW, c.AvailH);
        // The factors are compared exactly, so a result rounded differently in single precision
        // fails, even by one unit in the last place.
        EXPECT_EQ(r.ScaleX, c.WantScaleX);
        EXPECT_EQ(r.ScaleY, c.WantScaleY);
        EXPECT_EQ(r.WidthPx, c.WantW);
        EXPECT_EQ(r.HeightPx, c.WantH);
    }
}

// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Values outside the int32_t range
// must be clamped before the cast, which is undefined for them in C++. NaN compares false with
// both limits and therefore needs a result of its own, 0.
TEST(StretchGeometry, RoundingSaturates) {
    EXPECT_EQ(control::RoundHalfEven(2.5), 2);
    EXPECT_EQ(control::RoundHalfEven(-2.5), -2);
    EXPECT_EQ(control::RoundHalfEven(3.5), 4);
    EXPECT_EQ(control::RoundHalfEven(1e12), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(control::RoundHalfEven(-1e12), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(control::RoundHalfEven(std::numeric_limits<double>::quiet_NaN()), 0);
}

// A host resize of a loaded control reapplies the mode: new factors and, through Size, new size.
TEST(StretchGeometry, ResizeReappliesTheMode) {
    struct Case {
        int32_t Stretch;
        float WantScaleX, WantScaleY;
        int32_t WantW, WantH;
    };
    const Case cases[] = {{0, 1.0f, 1.0f, 100, 50}, {1, 0.5f, 0.5f, 50, 50}, {2, 1.5f, 0.5f, 150, 50},
                          {3, 0.5f, 0.5f, 50, 50}, {4, 1.0f, 1.0f, 100, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stretch " + std::to_string(c.Stretch));
        ControlHarness h(true, host::ContainerUnit::Twips);
        h.Gif.SetStretch(c.Stretch);
        // The load has to succeed before the resize: without a screen the handler would leave
        // 150x50, which is also what fill expects.
        ASSERT_TRUE(h.Gif.LoadAnimatedGIF_Array(SolidFramesGif(100, 100, 1)));
        h.Site.ResizePx(150, 50);
        EXPECT_EQ(h.Gif.ScaleFactorX(), c.WantScaleX);
        EXPECT_EQ(h.Gif.ScaleFactorY(), c.WantScaleY);
        EXPECT_EQ(h.Site.WidthPx(), c.WantW);
        EXPECT_EQ(h.Site.HeightPx(), c.WantH);
        // The resize changes only the factors and the outer size; the screen of the loaded GIF
        // keeps its 100 rows.
        EXPECT_EQ(h.Gif.Movie().ScreenHeight(), 100);
    }
}

// With nothing loaded there is no screen to scale. The factor reads 0, not the 1 that
// ComputeStretch returns for an empty axis.
TEST(StretchGeometry, ResizeOfAnEmptyControlKeepsTheHostSize) {
    ControlHarness h;
    h.Site.ResizePx(150, 50);
    EXPECT_EQ(h.Site.WidthPx(), 150);
    EXPECT_EQ(h.Site.HeightPx(), 50);
    EXPECT_EQ(h.Gif.ScaleFactorX(), 0.0f);
}

// A host whose Size answers with a size of its own and delivers Resize inside the call, as real
// hosts do. Only the outer handler may act; a nested one would size again and again.
class AdjustingHost final : public host::HostServices {
public:
    // Set after construction, because the control takes the host by reference and so must be
    // created second. Size checks it for null until then.
    ucAniGIF* Control = nullptr;
    int SizeCalls = 0;
    float WidthPx = 100, HeightPx = 100;

    bool UserMode() const override { return true; }
    void Refresh() override {}
    platform::HDC hDC() override { return {}; }
    float ScaleWidth() const override { return WidthPx; }
    float ScaleHeight() const override { return HeightPx; }
    float ScaleX(float value, host::ScaleCode from, host::ScaleCode to) const override { return Convert(value, from, to); }
    float ScaleY(float value, host::ScaleCode from, host::ScaleCode to) const override { return Convert(value, from, to); }
    // Converts at 15 twips to the pixel and adds 7 and 3, so the granted size differs from the
    // requested one: 40 pixels arrive as 600 twips and become 47. The limit of 10 calls turns
    // endless recursion into a wrong count that the test can report.
    void Size(float widthTwips, float heightTwips) override {
        ++SizeCalls;
        WidthPx = widthTwips / 15 + 7;
        HeightPx = heightTwips / 15 + 3;
        if (SizeCalls < 10 && Control) Control->Resize();
    }
    bool Enabled() const override { return true; }
    void SetEnabled(bool) override {}
    PictureRef MouseIcon() const override { return nullptr; }
    bool SetMouseIcon(PictureRef) override { return true; }
    int16_t MousePointer() const override { return 0; }
    bool SetMousePointer(int16_t) override { return true; }
    void SetDrawStyle(int16_t) override {}
    void SetForeColor(host::OleColor) override {}
    void PropertyChanged(std::string_view) override {}
    void RaiseEvent(host::ControlEvent&) override {}
    std::optional<platform::HWND> ContainerWindow() const override { return std::nullopt; }
    bool AsyncRead(std::string_view, int32_t, std::string_view, int32_t) override { return false; }
    void CancelAsyncRead(std::string_view) override {}
    int32_t MessageBox(std::string_view, int32_t, std::string_view) override { return host::vbOK; }

private:
    static float Convert(float value, host::ScaleCode from, host::ScaleCode to) {
        if (from == host::ScaleCode::Pixels && to == host::ScaleCode::Twips) return value * 15;
        return value;
    }
};

// The load must produce one Size call even though that call delivers another Resize. The 40x30
// screen then stands in a 47x33 control, and the difference does not set off a correction.
TEST(StretchGeometry, ResizeDuringItsOwnSizeCallHasNoEffect) {
    AdjustingHost host;
    ucAniGIF gif(host);
    host.Control = &gif;
    gif.Initialize();
    gif.SetStretch(4);
    ASSERT_TRUE(gif.LoadAnimatedGIF_Array(SolidFramesGif(40, 30, 1)));
    EXPECT_EQ(host.SizeCalls, 1);
    EXPECT_EQ(host.WidthPx, 47.0f);
    EXPECT_EQ(host.HeightPx, 33.0f);
    EXPECT_EQ(gif.Movie().ScreenHeight(), 30);

    // A later resize from outside must act again, so the count rises to 2. It would stay at 1 if
    // the guard were left set after the first call.
    gif.Resize();
    EXPECT_EQ(host.SizeCalls, 2);
    EXPECT_EQ(gif.Movie().ScreenHeight(), 30);
    gif.Terminate();
}

TEST(StretchGeometry, StretchSetterPausesResizesAndResumes) {
    ControlHarness h;
    h.Gif.SetStretch(2);
    // With no delay the load starts playback before it returns, which the check of Action below
    // relies on.
    h.Gif.SetDelayAnimation(0);
    ASSERT_TRUE(h.Gif.LoadAnimatedGIF_Array(SolidFramesGif(100, 100, 3)));
    ASSERT_EQ(h.Gif.Action(), 1);
    h.Site.ResizePx(150, 50);
    ASSERT_EQ(h.Gif.ScaleFactorX(), 1.5f);
    // Drops what the load and the first resize recorded, so the counts below belong to the setter
    // alone.
    h.ClearRecords();

    h.Gif.SetStretch(1);
    EXPECT_EQ(h.Gif.Action(), 1) << "playback resumes";
    EXPECT_EQ(h.Site.RefreshRequests, 0) << "no extra repaint while playing";
    EXPECT_EQ(h.Site.PropertyChanges, std::vector<std::string>{"Stretch"});
    EXPECT_EQ(h.Gif.ScaleFactorX(), 0.5f);
    EXPECT_EQ(h.Site.WidthPx(), 50);
    EXPECT_EQ(h.Site.HeightPx(), 50);

    h.Gif.SetAction(2);
    h.ClearRecords();
    // Mode 4 ignores the available space, so the control grows from 50x50 back to the full 100x100
    // screen.
    h.Gif.SetStretch(4);
    EXPECT_EQ(h.Gif.Action(), 2) << "a paused control stays paused";
    // While paused no next frame would paint the new size, so the setter has to ask for a repaint
    // itself.
    EXPECT_GE(h.Site.RefreshRequests, 1);
    EXPECT_EQ(h.Site.WidthPx(), 100);
    EXPECT_EQ(h.Site.HeightPx(), 100);
    EXPECT_TRUE(h.Site.Events.empty());
}

// A container in pixels reads the screen size as it is, and one in twips reads it times 15: 30
// becomes 450 and 20 becomes 300. An empty control reports 0.
TEST(StretchGeometry, ActualSizeInContainerUnits) {
    ControlHarness pixels(true, host::ContainerUnit::Pixels);
    ControlHarness twips(true, host::ContainerUnit::Twips);
    EXPECT_EQ(pixels.Gif.ActualWidth(), 0);
    for (ControlHarness* h : {&pixels, &twips}) ASSERT_TRUE(h->Gif.LoadAnimatedGIF_Array(SolidFramesGif(30, 20, 1)));
    EXPECT_EQ(pixels.Gif.ActualWidth(), 30);
    EXPECT_EQ(pixels.Gif.ActualHeight(), 20);
    EXPECT_EQ(twips.Gif.ActualWidth(), 450);
    EXPECT_EQ(twips.Gif.ActualHeight(), 300);
}

}  // namespace
}  // namespace quillmere::testing

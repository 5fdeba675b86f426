// SPDX-License-Identifier: MIT
// Tests the Qt container and its sites: painting over the background with transparency, repaints
// of one site's rectangle, minimising, mouse forwarding and the hit test, host services.
#include <QPushButton>
#include <QtTest>
#include <gtest/gtest.h>

#include "control/ucAniGIF.h"
#include "host/qt/qt_form.h"
#include "platform/picture.h"
#include "qt_fixtures.h"

namespace quillmere::host::qt::testing {


namespace {

// Exercises a form's container by placing controls, running the event loop and reading back
// pixels, paint counts and logs. The tests declare the timer loop before the form or container
// that takes it by reference, so it is destroyed after them. Tests that look at paints or mouse
// input first wait until the window is exposed. Something that should happen is awaited with
// WaitFor; something that should not is checked by running the loop for a fixed time and comparing
// a counter with its earlier value.
constexpr OleColor kOrange{0x0080FF};  // OLE colour: red 255, green 128, blue 0

}  // namespace

// The control covers x 10 to 49 and y 20 to 49, and its frames are opaque from its own x 20 on. So
// (40, 35) is control x 30, in the opaque half, and (15, 35) is control x 5, in the transparent
// half; (5, 5) and (60, 35) lie outside it.
TEST(QtContainerTest, PlaysAndPaintsWithTransparencyOverTheBackground) {
    QtTimerLoop loop;
    Form form(loop);
    form.resize(120, 80);
    form.Container().SetBackColor(kOrange);
    auto& gif = form.Container().Place<ucAniGIF>(QRect(10, 20, 40, 30));
    gif.SetDelayAnimation(0);
    ASSERT_TRUE(gif.LoadAnimatedGIF_Array(HalfTransparentAnimation(40, 30, 3, 5)));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    // Frame by frame: the right half shows the frame's colour, the transparent left half the
    // form's background, and nothing outside the control is touched.
    std::vector<int> framesSeen;
    ASSERT_TRUE(WaitFor([&] {
        const int frame = gif.CurrentFrame();
        const QImage shown = form.grab().toImage();
        if (PixelOf(shown, 40, 35) != FrameColor(frame)) return false;  // paint not caught up yet
        // kOrange has red in its low byte while PixelOf returns 0xRRGGBB, so 0x0080FF is compared
        // as 0xFF8000.
        if (PixelOf(shown, 15, 35) != 0xFF8000 || PixelOf(shown, 5, 5) != 0xFF8000 ||
            PixelOf(shown, 60, 35) != 0xFF8000) {
            // The marker ends the wait at once, so a wrong pixel is reported by the assertion
            // below rather than as a timeout.
            framesSeen.push_back(-1);
            return true;
        }
        // A frame is noted only when it differs from the last one noted. Four entries out of three
        // frames must repeat one, so the animation has come back to a frame it had already shown.
        if (framesSeen.empty() || framesSeen.back() != frame) framesSeen.push_back(frame);
        return framesSeen.size() >= 4;
    }));
    ASSERT_TRUE(std::find(framesSeen.begin(), framesSeen.end(), -1) == framesSeen.end()) << "a pixel outside the frame's opaque half changed";
    ASSERT_EQ(gif.Action(), 1);
}

TEST(QtContainerTest, RefreshRepaintsOnlyTheSitesRectangle) {
    QtTimerLoop loop;
    Form form(loop);
    form.resize(100, 60);
    auto& left = form.Container().Place<SolidControl>(QRect(0, 0, 30, 30));
    auto& right = form.Container().Place<SolidControl>(QRect(50, 0, 30, 30));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QtSite& leftSite = *form.Container().SiteOf(left);
    QtSite& rightSite = *form.Container().SiteOf(right);
    // Both sites must have had their first paint before the counts are taken, or that paint would
    // be mistaken for an effect of the refresh.
    ASSERT_TRUE(WaitFor([&] { return leftSite.Paints > 0 && rightSite.Paints > 0; }));
    const int leftBefore = leftSite.Paints;
    const int rightBefore = rightSite.Paints;

    right.ColorRef = 0x00FF00;
    rightSite.Refresh();
    rightSite.Refresh();  // two requests before the paint make one paint
    ASSERT_EQ(rightSite.Paints, rightBefore);  // never inside the request
    ASSERT_TRUE(WaitFor([&] { return rightSite.Paints > rightBefore; }));
    // The wait above ends at the first new paint; these 30 ms give a second one time to show up in
    // the count.
    QTest::qWait(30);
    ASSERT_EQ(rightSite.Paints, rightBefore + 1);
    ASSERT_EQ(leftSite.Paints, leftBefore);
    ASSERT_TRUE(right.HadContextInPaint);
    // grab() renders the form again, so it comes after the paint counts have been compared. Pure
    // green reads the same in either byte order, and (60, 10) is the right control's own (10, 10).
    ASSERT_EQ(PixelOf(form.grab().toImage(), 60, 10), 0x00FF00u);
}

// A refresh of part of a control repaints that part of its site only: nothing for a part outside
// the control, and never the control beside it.
TEST(QtContainerTest, RefreshAreaRepaintsThatPartOfTheSiteOnly) {
    QtTimerLoop loop;
    Form form(loop);
    form.resize(100, 60);
    auto& left = form.Container().Place<SolidControl>(QRect(0, 0, 30, 30));
    auto& right = form.Container().Place<SolidControl>(QRect(50, 0, 30, 30));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QtSite& leftSite = *form.Container().SiteOf(left);
    QtSite& rightSite = *form.Container().SiteOf(right);
    ASSERT_TRUE(WaitFor([&] { return leftSite.Paints > 0 && rightSite.Paints > 0; }));
    const int leftBefore = leftSite.Paints;
    const int rightBefore = rightSite.Paints;

    // The rectangle is in the control's own pixels, with its origin at the control's corner.
    rightSite.RefreshArea(platform::RECT{40, 40, 60, 60});  // beyond the control's 30 x 30
    QTest::qWait(30);
    EXPECT_EQ(rightSite.Paints, rightBefore);

    // Only x 0 to 5 of this lies on the control. On the form it spans x 40 to 55, and the left
    // control ends at 30, so even the part in the gap stays clear of it.
    rightSite.RefreshArea(platform::RECT{-10, 5, 5, 10});  // its left edge, and the gap beside it
    ASSERT_TRUE(WaitFor([&] { return rightSite.Paints > rightBefore; }));
    QTest::qWait(30);
    EXPECT_EQ(rightSite.Paints, rightBefore + 1);
    EXPECT_EQ(leftSite.Paints, leftBefore);
}

TEST(QtContainerTest, MinimisedFormsPaintNothingWhileTheAnimationPlaysOn) {
    QtTimerLoop loop;
    Form form(loop);
    form.resize(80, 60);
    auto& gif = form.Container().Place<ucAniGIF>(QRect(0, 0, 20, 20));
    gif.SetDelayAnimation(0);
    ASSERT_TRUE(gif.LoadAnimatedGIF_Array(HalfTransparentAnimation(20, 20, 4, 2)));
    int resizes = 0;
    form.OnResize = [&] { ++resizes; };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QtSite& site = *form.Container().SiteOf(gif);
    ASSERT_TRUE(WaitFor([&] { return site.Paints > 0; }));

    const int resizesBefore = resizes;
    form.SetWindowState(kWindowStateMinimized);
    ASSERT_TRUE(WaitFor([&] { return form.WindowState() == kWindowStateMinimized; }));
    // Minimising has to reach the form's resize handler too, not just change the window state.
    ASSERT_TRUE(resizes > resizesBefore);
    // Lets paints that were already queued run out before the count is taken as the baseline.
    QTest::qWait(20);
    const int paintsMinimised = site.Paints;
    const int frameBefore = gif.CurrentFrame();
    ASSERT_TRUE(WaitFor([&] { return gif.CurrentFrame() != frameBefore; }));  // timers run on
    // The GIF asks for 20 ms a frame, so this leaves time for further frame changes, none of which
    // may paint.
    QTest::qWait(50);
    ASSERT_EQ(site.Paints, paintsMinimised);

    form.SetWindowState(kWindowStateNormal);
    ASSERT_TRUE(WaitFor([&] { return site.Paints > paintsMinimised; }));
    ASSERT_EQ(form.WindowState(), kWindowStateNormal);
}

// The controls overlap, and the one placed later lies on top. The click at (25, 15) is (5, 5) for
// the upper control at (20, 10) and stays (25, 15) for the lower one at the origin, so the logged
// coordinates also show whose origin was used.
TEST(QtContainerTest, MouseGoesToTheControlThatAnswersTheHitTest) {
    QtTimerLoop loop;
    Form form(loop);
    form.resize(100, 60);
    auto& below = form.Container().Place<SolidControl>(QRect(0, 0, 60, 40));
    auto& above = form.Container().Place<SolidControl>(QRect(20, 10, 30, 20));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(25, 15));
    ASSERT_EQ(above.Log, (std::vector<std::string>{"Down 1 5,5", "Up 1 5,5", "Click"}));
    ASSERT_TRUE(below.Log.empty());

    // A control that gives the point away lets the one beneath have it; a disabled one gets none.
    above.HitAnswer = 0;
    QTest::mouseClick(&form, Qt::RightButton, {}, QPoint(25, 15));
    ASSERT_EQ(below.Log, (std::vector<std::string>{"Down 2 25,15", "Up 2 25,15", "Click"}));
    form.Container().SiteOf(below)->SetEnabled(false);
    QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(25, 15));
    // The count is still the three entries of the right click: the disabled control added nothing,
    // and the upper one still gives the point away.
    ASSERT_EQ(below.Log.size(), size_t(3));
}

TEST(QtContainerTest, HostServicesFollowTheContainer) {
    QtTimerLoop loop;
    Form form(loop);
    form.SetScaleMode(kScaleModeTwips);
    form.resize(100, 60);
    auto& control = form.Container().Place<SolidControl>(QRect(4, 6, 20, 10));
    QtSite& site = *form.Container().SiteOf(control);
    HostServices& host = site;

    ASSERT_TRUE(host.UserMode());
    ASSERT_FALSE(host.hDC());  // only during a paint
    // The control's own width stays in pixels although the form's scale is twips; the conversion
    // to container units below gives 10 pixels x 15 = 150 twips.
    ASSERT_EQ(host.ScaleWidth(), 20.0f);
    ASSERT_EQ(host.ScaleX(10, ScaleCode::Pixels, ScaleCode::ContainerSize), 150.0f);
    form.SetScaleMode(kScaleModePixels);
    ASSERT_EQ(host.ScaleY(10, ScaleCode::Pixels, ScaleCode::ContainerPosition), 10.0f);
    ASSERT_EQ(site.Left(), 4.0f);

    // Size takes twips even now that the form is in pixel mode: 450 / 15 = 30 and 300 / 15 = 20
    // pixels.
    host.Size(450, 300);  // twips
    ASSERT_EQ(control.Resizes, 1);  // delivered inside the call
    ASSERT_EQ(site.WidthPx(), 30);
    ASSERT_EQ(site.HeightPx(), 20);
    site.SetLeft(12);
    ASSERT_EQ(site.LeftPx(), 12);

    ASSERT_TRUE(host.ContainerWindow() == form.Container().Window());
    // An unknown pointer number is refused by the return value; 11 gives the wait cursor.
    ASSERT_FALSE(host.SetMousePointer(16));
    ASSERT_TRUE(host.SetMousePointer(11));
    ASSERT_EQ(site.Cursor()->shape(), Qt::WaitCursor);
    const std::vector<uint8_t> icon = HalfTransparentAnimation(12, 8, 1, 0);
    ASSERT_TRUE(host.SetMouseIcon(platform::PictureFromBytes(icon, int32_t(icon.size()))));
    // 99 selects the icon set just before. Pixel (10, 4) is in the opaque half of the 12 pixel
    // wide picture, which starts at x 6, so it has the first frame's colour.
    ASSERT_TRUE(host.SetMousePointer(99));
    ASSERT_EQ(site.Cursor()->pixmap().size(), QSize(12, 8));
    ASSERT_EQ(site.Cursor()->pixmap().toImage().pixel(10, 4) & 0xFFFFFF, FrameColor(1));
    host.PropertyChanged("Loops");
    host.PropertyChanged("Loops");
    // The set holds a name once, however often the change is announced.
    ASSERT_EQ(site.ChangedProperties().size(), size_t(1));
}

TEST(QtContainerTest, AControlLivesInAnyWidget) {
    QtTimerLoop loop;
    QWidget widget;
    widget.resize(50, 30);
    QPalette palette = widget.palette();
    palette.setColor(widget.backgroundRole(), QColor(0x12, 0x34, 0x56));
    widget.setPalette(palette);
    {
        // The inner scope destroys the container, and the control with it, while the widget is
        // still alive.
        QtContainer container(widget, loop, ContainerUnit::Pixels);
        auto& control = container.Place<SolidControl>(QRect(10, 10, 20, 10));
        control.ColorRef = 0xFF0000;  // blue
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        ASSERT_TRUE(WaitFor([&] { return PixelOf(widget.grab().toImage(), 15, 15) == 0x0000FF; }));
        ASSERT_EQ(PixelOf(widget.grab().toImage(), 2, 2), 0x123456u);  // the widget's own palette
    }
    // Without its container the widget paints itself again.
    widget.update();
    // This point was blue while the control covered it, so the palette colour here shows that the
    // container no longer paints the widget.
    ASSERT_TRUE(WaitFor([&] { return PixelOf(widget.grab().toImage(), 15, 15) == 0x123456; }));
}


}  // namespace quillmere::host::qt::testing


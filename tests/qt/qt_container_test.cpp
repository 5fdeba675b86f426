// Tests the Qt container and its sites: painting over the background with transparency, repaints
// of one site's rectangle, minimising, mouse forwarding and the hit test, host services.
#include <QPushButton>
#include <QtTest>

#include "control/ucAniGIF.h"
#include "host/qt/qt_form.h"
#include "platform/picture.h"
#include "qt_fixtures.h"
#include "qt_test_main.h"

namespace quillmere::host::qt::testing {

class QtContainerTest : public QObject {
    Q_OBJECT

private slots:
    void playsAndPaintsWithTransparencyOverTheBackground();
    void refreshRepaintsOnlyTheSitesRectangle();
    void minimisedFormsPaintNothingWhileTheAnimationPlaysOn();
    void mouseGoesToTheControlThatAnswersTheHitTest();
    void hostServicesFollowTheContainer();
    void aControlLivesInAnyWidget();
};

namespace {

constexpr OleColor kOrange{0x0080FF};  // OLE colour: red 255, green 128, blue 0

}  // namespace

void QtContainerTest::playsAndPaintsWithTransparencyOverTheBackground() {
    QtTimerLoop loop;
    Form form(loop);
    form.resize(120, 80);
    form.Container().SetBackColor(kOrange);
    auto& gif = form.Container().Place<ucAniGIF>(QRect(10, 20, 40, 30));
    gif.SetDelayAnimation(0);
    QVERIFY(gif.LoadAnimatedGIF_Array(HalfTransparentAnimation(40, 30, 3, 5)));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Frame by frame: the right half shows the frame's colour, the transparent left half the
    // form's background, and nothing outside the control is touched.
    std::vector<int> framesSeen;
    QVERIFY(WaitFor([&] {
        const int frame = gif.CurrentFrame();
        const QImage shown = form.grab().toImage();
        if (PixelOf(shown, 40, 35) != FrameColor(frame)) return false;  // paint not caught up yet
        if (PixelOf(shown, 15, 35) != 0xFF8000 || PixelOf(shown, 5, 5) != 0xFF8000 ||
            PixelOf(shown, 60, 35) != 0xFF8000) {
            framesSeen.push_back(-1);
            return true;
        }
        if (framesSeen.empty() || framesSeen.back() != frame) framesSeen.push_back(frame);
        return framesSeen.size() >= 4;
    }));
    QVERIFY2(std::find(framesSeen.begin(), framesSeen.end(), -1) == framesSeen.end(),
             "a pixel outside the frame's opaque half changed");
    QCOMPARE(gif.Action(), 1);
}

void QtContainerTest::refreshRepaintsOnlyTheSitesRectangle() {
    QtTimerLoop loop;
    Form form(loop);
    form.resize(100, 60);
    auto& left = form.Container().Place<SolidControl>(QRect(0, 0, 30, 30));
    auto& right = form.Container().Place<SolidControl>(QRect(50, 0, 30, 30));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QtSite& leftSite = *form.Container().SiteOf(left);
    QtSite& rightSite = *form.Container().SiteOf(right);
    QVERIFY(WaitFor([&] { return leftSite.Paints > 0 && rightSite.Paints > 0; }));
    const int leftBefore = leftSite.Paints;
    const int rightBefore = rightSite.Paints;

    right.ColorRef = 0x00FF00;
    rightSite.Refresh();
    rightSite.Refresh();  // two requests before the paint make one paint
    QCOMPARE(rightSite.Paints, rightBefore);  // never inside the request
    QVERIFY(WaitFor([&] { return rightSite.Paints > rightBefore; }));
    QTest::qWait(30);
    QCOMPARE(rightSite.Paints, rightBefore + 1);
    QCOMPARE(leftSite.Paints, leftBefore);
    QVERIFY(right.HadContextInPaint);
    QCOMPARE(PixelOf(form.grab().toImage(), 60, 10), 0x00FF00u);
}

void QtContainerTest::minimisedFormsPaintNothingWhileTheAnimationPlaysOn() {
    QtTimerLoop loop;
    Form form(loop);
    form.resize(80, 60);
    auto& gif = form.Container().Place<ucAniGIF>(QRect(0, 0, 20, 20));
    gif.SetDelayAnimation(0);
    QVERIFY(gif.LoadAnimatedGIF_Array(HalfTransparentAnimation(20, 20, 4, 2)));
    int resizes = 0;
    form.OnResize = [&] { ++resizes; };
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QtSite& site = *form.Container().SiteOf(gif);
    QVERIFY(WaitFor([&] { return site.Paints > 0; }));

    const int resizesBefore = resizes;
    form.SetWindowState(kWindowStateMinimized);
    QVERIFY(WaitFor([&] { return form.WindowState() == kWindowStateMinimized; }));
    QVERIFY(resizes > resizesBefore);
    QTest::qWait(20);
    const int paintsMinimised = site.Paints;
    const int frameBefore = gif.CurrentFrame();
    QVERIFY(WaitFor([&] { return gif.CurrentFrame() != frameBefore; }));  // timers run on
    QTest::qWait(50);
    QCOMPARE(site.Paints, paintsMinimised);

    form.SetWindowState(kWindowStateNormal);
    QVERIFY(WaitFor([&] { return site.Paints > paintsMinimised; }));
    QCOMPARE(form.WindowState(), kWindowStateNormal);
}

void QtContainerTest::mouseGoesToTheControlThatAnswersTheHitTest() {
    QtTimerLoop loop;
    Form form(loop);
    form.resize(100, 60);
    auto& below = form.Container().Place<SolidControl>(QRect(0, 0, 60, 40));
    auto& above = form.Container().Place<SolidControl>(QRect(20, 10, 30, 20));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(25, 15));
    QCOMPARE(above.Log, (std::vector<std::string>{"Down 1 5,5", "Up 1 5,5", "Click"}));
    QVERIFY(below.Log.empty());

    // A control that gives the point away lets the one beneath have it; a disabled one gets none.
    above.HitAnswer = 0;
    QTest::mouseClick(&form, Qt::RightButton, {}, QPoint(25, 15));
    QCOMPARE(below.Log, (std::vector<std::string>{"Down 2 25,15", "Up 2 25,15", "Click"}));
    form.Container().SiteOf(below)->SetEnabled(false);
    QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(25, 15));
    QCOMPARE(below.Log.size(), size_t(3));
}

void QtContainerTest::hostServicesFollowTheContainer() {
    QtTimerLoop loop;
    Form form(loop);
    form.SetScaleMode(kScaleModeTwips);
    form.resize(100, 60);
    auto& control = form.Container().Place<SolidControl>(QRect(4, 6, 20, 10));
    QtSite& site = *form.Container().SiteOf(control);
    HostServices& host = site;

    QVERIFY(host.UserMode());
    QVERIFY(!host.hDC());  // only during a paint
    QCOMPARE(host.ScaleWidth(), 20.0f);
    QCOMPARE(host.ScaleX(10, ScaleCode::Pixels, ScaleCode::ContainerSize), 150.0f);
    form.SetScaleMode(kScaleModePixels);
    QCOMPARE(host.ScaleY(10, ScaleCode::Pixels, ScaleCode::ContainerPosition), 10.0f);
    QCOMPARE(site.Left(), 4.0f);

    host.Size(450, 300);  // twips
    QCOMPARE(control.Resizes, 1);  // delivered inside the call
    QCOMPARE(site.WidthPx(), 30);
    QCOMPARE(site.HeightPx(), 20);
    site.SetLeft(12);
    QCOMPARE(site.LeftPx(), 12);

    QVERIFY(host.ContainerWindow() == form.Container().Window());
    QVERIFY(!host.SetMousePointer(16));
    QVERIFY(host.SetMousePointer(11));
    QCOMPARE(site.Cursor()->shape(), Qt::WaitCursor);
    const std::vector<uint8_t> icon = HalfTransparentAnimation(12, 8, 1, 0);
    QVERIFY(host.SetMouseIcon(platform::PictureFromBytes(icon, int32_t(icon.size()))));
    QVERIFY(host.SetMousePointer(99));
    QCOMPARE(site.Cursor()->pixmap().size(), QSize(12, 8));
    QCOMPARE(site.Cursor()->pixmap().toImage().pixel(10, 4) & 0xFFFFFF, FrameColor(1));
    host.PropertyChanged("Loops");
    host.PropertyChanged("Loops");
    QCOMPARE(site.ChangedProperties().size(), size_t(1));
}

void QtContainerTest::aControlLivesInAnyWidget() {
    QtTimerLoop loop;
    QWidget widget;
    widget.resize(50, 30);
    QPalette palette = widget.palette();
    palette.setColor(widget.backgroundRole(), QColor(0x12, 0x34, 0x56));
    widget.setPalette(palette);
    {
        QtContainer container(widget, loop, ContainerUnit::Pixels);
        auto& control = container.Place<SolidControl>(QRect(10, 10, 20, 10));
        control.ColorRef = 0xFF0000;  // blue
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QVERIFY(WaitFor([&] { return PixelOf(widget.grab().toImage(), 15, 15) == 0x0000FF; }));
        QCOMPARE(PixelOf(widget.grab().toImage(), 2, 2), 0x123456u);  // the widget's own palette
    }
    // Without its container the widget paints itself again.
    widget.update();
    QVERIFY(WaitFor([&] { return PixelOf(widget.grab().toImage(), 15, 15) == 0x123456; }));
}

QM_REGISTER_QT_TEST(QtContainerTest);

}  // namespace quillmere::host::qt::testing

#include "qt_container_test.moc"

// Runs the demo program in a real window on a virtual X display and checks its screenshots:
// the window is drawn (not blank, not black) and the animations move in their rectangles.
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <gtest/gtest.h>

#include <set>

namespace quillmere::demo::testing {

namespace {

int DistinctColours(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    return int(colours.size());
}

}  // namespace

TEST(RealWindowTest, ScreenshotsShowTheAnimationsMoving) {
    const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
    if (xvfbRun.isEmpty() || QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "xvfb-run or Xvfb is not installed: no real window can be opened (apt-get install xvfb xauth)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shot = dir.filePath("shot.png");
    QProcess demo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");  // the X display, not the offscreen platform
    // The virtual display has no session bus; libdbus's attempt to start one leaks a buffer
    // that the sanitizer build would report as the demo's.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    demo.setProcessEnvironment(env);
    demo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    demo.start(xvfbRun, {"-a", "-s", "-screen 0 1024x768x24", QM_DEMO_PROGRAM, "--screenshot", shot, "--after",
                         "2500,3500"});
    ASSERT_TRUE(demo.waitForFinished(60000));
    ASSERT_EQ(demo.exitCode(), 0);

    const QImage first(shot), second(dir.filePath("shot-2.png"));
    ASSERT_TRUE(!first.isNull() && !second.isNull());
    ASSERT_EQ(first.size(), QSize(749, 442));
    ASSERT_TRUE(DistinctColours(first) > 200) << "the window looks blank";
    ASSERT_TRUE(first.pixel(5, 440) != qRgb(0, 0, 0));
    // The leopard, the beetle and the banner, each in its rectangle of the window.
    const QRect moving[] = {QRect(49, 46, 140, 60), QRect(147, 157, 225, 150), QRect(396, 31, 324, 72)};
    for (const QRect& area : moving) {
        ASSERT_TRUE(DistinctColours(first.copy(area)) > 8) << "an animation is not drawn";
        ASSERT_TRUE(first.copy(area) != second.copy(area)) << "an animation did not move";
    }
}

}  // namespace quillmere::demo::testing

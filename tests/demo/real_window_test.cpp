// SPDX-License-Identifier: MIT
// Runs the demo program in real windows on a virtual X display: its screenshots show the window
// drawn (not blank, not black) and the animations moving in their rectangles, and the X server
// holds each window's title exactly as the form stores it.
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quillmere::demo::testing {

namespace {

int DistinctColours(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// Why no real window can be opened here; empty when one can.
QString NoVirtualDisplay() {
    if (QStandardPaths::findExecutable("xvfb-run").isEmpty() ||
        QStandardPaths::findExecutable("Xvfb").isEmpty())
        return "xvfb-run or Xvfb is not installed: no real window can be opened (apt-get install xvfb xauth)";
    return {};
}

// Starts command with its arguments on a virtual display of its own, 1024x768 in 24 bits.
void StartOnVirtualDisplay(QProcess& process, const QStringList& command) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");  // the X display, not the offscreen platform
    // The virtual display has no session bus; libdbus's attempt to start one leaks a buffer
    // that the sanitizer build would report as the demo's.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    env.insert("LC_ALL", "C.UTF-8");  // xprop prints the titles' characters as they are
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStandardPaths::findExecutable("xvfb-run"),
                  QStringList{"-a", "-s", "-screen 0 1024x768x24"} + command);
}

}  // namespace

TEST(RealWindowTest, ScreenshotsShowTheAnimationsMoving) {
    if (const QString why = NoVirtualDisplay(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shot = dir.filePath("shot.png");
    QProcess demo;
    StartOnVirtualDisplay(demo, {QM_DEMO_PROGRAM, "--screenshot", shot, "--after", "2500,3500"});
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

// The platform would append an application display name to every title; the demo sets none.
TEST(RealWindowTest, TheWindowsCarryTheirTitlesAsStored) {
    if (const QString why = NoVirtualDisplay(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    if (QStandardPaths::findExecutable("xprop").isEmpty() ||
        QStandardPaths::findExecutable("xwininfo").isEmpty())
        GTEST_SKIP()
            << "xprop or xwininfo is not installed: the titles cannot be read (apt-get install x11-utils)";
    // Both windows open, then the names of the windows shown, as the X server holds them.
    const QString script = R"sh(
        "$0" --open-form2 & demo=$!
        for attempt in $(seq 200); do
            names=$(for id in $(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
                        xwininfo -id "$id" | grep -q 'Map State: IsViewable' && xprop -id "$id" -notype _NET_WM_NAME WM_NAME
                    done)
            [ "$(printf '%s\n' "$names" | grep -c '^_NET_WM_NAME = ')" -ge 2 ] && break
            sleep 0.05
        done
        kill "$demo"; wait "$demo"
        printf '%s\n' "$names")sh";
    QProcess run;
    StartOnVirtualDisplay(run, {"sh", "-c", script, QM_DEMO_PROGRAM});
    ASSERT_TRUE(run.waitForFinished(60000));
    std::multiset<std::string> netWmNames, wmNames;
    for (const QString& line :
         QString::fromUtf8(run.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(" = ");
        if (equals < 0) continue;  // a property the window does not have
        (line.startsWith("_NET_WM_NAME") ? netWmNames : wmNames).insert(line.mid(equals + 3).toStdString());
    }
    const std::multiset<std::string> stored = {"\"纯代码GIF动画显示控件\"", "\"Form2\""};
    ASSERT_EQ(netWmNames, stored);
    ASSERT_EQ(wmNames, stored);
}

}  // namespace quillmere::demo::testing

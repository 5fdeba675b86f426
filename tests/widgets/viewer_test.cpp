// SPDX-License-Identifier: MIT
// quillmere-view in a real window under Xvfb: it opens a file, seeks, exports the frame on show
// as PNG and as GIF, and saves its window.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "gif_fixtures.h"
#include "widgets/gif_view.h"

namespace quillmere {
namespace {

TEST(Viewer, OpensAFileSeeksAndExportsTheFrameOnShow) {
    const QString xvfb = QStandardPaths::findExecutable("xvfb-run");
    if (xvfb.isEmpty()) GTEST_SKIP() << "no xvfb-run";
    QTemporaryDir dir;
    const QString gif = dir.filePath("rgb.gif");
    {
        QFile out(gif);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(testing::RedGreenBlue());
    }
    for (const char* suffix : {"png", "gif"}) {
        const QString exported = dir.filePath(QStringLiteral("frame.") + suffix);
        const QString shot = dir.filePath(QStringLiteral("window-") + suffix + ".png");
        QProcess viewer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");  // a real window on the virtual display
        env.insert("ASAN_OPTIONS", "detect_leaks=0");  // the X and D-Bus libraries' own, at exit
        viewer.setProcessEnvironment(env);
        viewer.setProcessChannelMode(QProcess::MergedChannels);
        viewer.start(xvfb, {"-a", "-s", "-screen 0 1024x768x24", QM_VIEWER_PROGRAM, gif, "--frame", "2", "--export",
                            exported, "--screenshot", shot});
        ASSERT_TRUE(viewer.waitForFinished(60'000));
        ASSERT_EQ(viewer.exitCode(), 0) << viewer.readAll().toStdString();

        GifView frame;
        frame.setFileName(exported);
        const QImage image = QString(suffix) == "gif" ? frame.currentImage() : QImage(exported);
        ASSERT_EQ(image.size(), QSize(4, 2)) << suffix;
        EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::blue)) << suffix << ": not the frame sought";
        const QImage window(shot);
        ASSERT_FALSE(window.isNull());
        EXPECT_EQ(window.size(), QSize(900, 560));
    }
}

}  // namespace
}  // namespace quillmere

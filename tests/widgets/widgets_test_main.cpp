// SPDX-License-Identifier: MIT
// Runs the front ends' tests inside one application on Qt's offscreen platform.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The desktop's motion setting must not decide what a test sees.
    qputenv("QUILLMERE_REDUCED_MOTION", "0");
    // The QML item renders with the scene graph's software renderer: no GPU needed.
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// SPDX-License-Identifier: MIT
// Runs the image plugin's tests in one application on Qt's offscreen platform, with the build's
// plugin folder on Qt's library paths, as an application that ships the plugin beside it has.
#include <QApplication>
#include <gtest/gtest.h>

// Under the leak checker: the scene graph's software renderer keeps the textures it made for
// image items past their window (Qt's own, not the plugin's), so those are not reported; whole
// stacks are needed to tell them, as Qt's libraries keep no frame pointers.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:QQuickImage::updatePaintNode\nleak:QSGRenderContext::textureForFactory\n";
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The scene graph's software renderer: no GPU needed, and pixels copied as they are.
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QM_PLUGIN_DIR);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Runs every registered Qt test class on Qt's offscreen platform, so no display is needed.
#include "qt_test_main.h"

#include <QApplication>
#include <QtTest>

#include <vector>

namespace quillmere::host::qt::testing {
namespace {

// Collects factories for test objects and runs each through QTest in order of registration; the
// list is a function-local static, built on first use, so code may register during static
// initialisation whatever the order of the files.
std::vector<std::function<std::unique_ptr<QObject>()>>& Registry() {
    static std::vector<std::function<std::unique_ptr<QObject>()>> registry;
    return registry;
}

}  // namespace

int RegisterQtTest(std::function<std::unique_ptr<QObject>()> make) {
    Registry().push_back(std::move(make));
    return int(Registry().size());
}

}  // namespace quillmere::host::qt::testing

int main(int argc, char** argv) {
    // Must precede the QApplication, which picks its platform when constructed. A value already
    // set is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int failures = 0;
    for (const auto& make : quillmere::host::qt::testing::Registry()) {
        const std::unique_ptr<QObject> test = make();
        failures += QTest::qExec(test.get(), argc, argv);
    }
    // Reduced to 0 or 1 because an exit status may keep only its low byte, where 256 failures
    // would read as success.
    return failures == 0 ? 0 : 1;
}

// SPDX-License-Identifier: MIT
// The installed package as another project sees it: installed into a fresh prefix, the examples
// configure against it with find_package, build, run offscreen, and show their GIF.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

// Installs the build tree into a temporary prefix with cmake, configures and builds the examples
// against that prefix, then tests the results. The suite does this once: each step stores its
// status and output in the shared Steps, and a failing step ends the set-up, so Steps holds the
// last step run. Each test therefore asserts that status before it uses anything the steps
// produce.
struct ProgramRun {
    int Status = -1;
    std::string Output;
};

ProgramRun RunProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(env);
    // Error output lands in Output as well, which explains a failed step. It also means that a
    // warning from pkg-config would break the exact comparison of the version.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    // The limit is ten minutes. The wait also returns false when the program could not be started,
    // so both cases give -1.
    if (!process.waitForFinished(600'000)) return {-1, "did not finish: " + program.toStdString()};
    // An exit code means something only after a normal exit; a crash is turned into -1 so that it
    // cannot pass for success.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll().toStdString()};
}

class InstalledPackage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Stage = new QTemporaryDir;
        const QString prefix = Stage->filePath("prefix");
        // This copies what is already built in QM_BUILD_DIR, so the build has to be complete
        // before the suite runs.
        Steps = RunProgram("cmake", {"--install", QM_BUILD_DIR, "--prefix", prefix});
        if (Steps.Status != 0) return;
        QStringList configure = {"-S", QM_SOURCE_DIR "/examples", "-B", Stage->filePath("build"), "-G", "Ninja",
                                 "-DCMAKE_PREFIX_PATH=" + prefix, "-DCMAKE_CXX_COMPILER=" QM_CXX_COMPILER,
                                 "-DCMAKE_EXE_LINKER_FLAGS=" QM_EXAMPLE_LINK_FLAGS};
        Steps = RunProgram("cmake", configure);
        if (Steps.Status != 0) return;
        Steps = RunProgram("cmake", {"--build", Stage->filePath("build"), "-j", "2"});
    }
    // Deleting the QTemporaryDir also removes the directory with the prefix and the example build
    // in it.
    static void TearDownTestSuite() { delete Stage; }

    // Runs an example with --grab and reads what it showed.
    static QImage Shown(const QString& program) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_QUICK_BACKEND", "software");
        env.insert("ASAN_OPTIONS", "detect_leaks=0");  // Qt's own allocations at exit
        const QString grab = Stage->filePath(program + ".png");
        const ProgramRun run = RunProgram(Stage->filePath("build/" + program), {"--grab", grab}, env);
        // An ASSERT cannot be used in a function that returns a value. If the program wrote no
        // file, the QImage below is null, and the caller asserts on that.
        EXPECT_EQ(run.Status, 0) << run.Output;
        return QImage(grab);
    }

    static inline QTemporaryDir* Stage = nullptr;
    static inline ProgramRun Steps;
};

TEST_F(InstalledPackage, TheExamplesBuildAgainstItAndShowTheirGif) {
    ASSERT_EQ(Steps.Status, 0) << Steps.Output;
    for (const char* program : {"gif_widget_app", "gif_qml_app"}) {
        const QImage shown = Shown(program);
        ASSERT_FALSE(shown.isNull()) << program;
        ASSERT_EQ(shown.size(), QSize(64, 64)) << program;
        // 16x16 scaled four times: a white border of four pixels round the red first frame.
        EXPECT_EQ(shown.pixelColor(1, 1), QColor(Qt::white)) << program;
        EXPECT_EQ(shown.pixelColor(32, 32), QColor(Qt::red)) << program;
        EXPECT_EQ(shown.pixelColor(62, 33), QColor(Qt::white)) << program;
    }
}

TEST_F(InstalledPackage, PkgConfigNamesTheEngine) {
    ASSERT_EQ(Steps.Status, 0) << Steps.Output;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PKG_CONFIG_PATH", Stage->filePath("prefix/lib/pkgconfig"));
    const ProgramRun version = RunProgram("pkg-config", {"--modversion", "quillmere-core"}, env);
    EXPECT_EQ(version.Output, QM_VERSION "\n");
    const ProgramRun run = RunProgram("pkg-config", {"--cflags", "--libs", "quillmere-core"}, env);
    ASSERT_EQ(run.Status, 0) << run.Output;
    EXPECT_NE(run.Output.find("-lquillmere_core"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("/include/quillmere"), std::string::npos) << run.Output;
}

}  // namespace

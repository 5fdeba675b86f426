// SPDX-License-Identifier: MIT
// Runs the demo program with no display at all: the command line is read before anything needs
// one, so help, version and a command line it cannot run answer as the tools do.
#include <QProcess>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmere::demo::testing {
namespace {

struct DemoRun {
    int ExitCode = -1;  // -1 when it did not exit by itself (a crash, an abort)
    std::string Out, Err;
};

DemoRun RunWithoutDisplay(const QStringList& arguments) {
    QProcess demo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    demo.setProcessEnvironment(env);
    demo.start(QM_DEMO_PROGRAM, arguments);
    if (!demo.waitForFinished(30000)) return {};
    DemoRun run;
    if (demo.exitStatus() == QProcess::NormalExit) run.ExitCode = demo.exitCode();
    run.Out = demo.readAllStandardOutput().toStdString();
    run.Err = demo.readAllStandardError().toStdString();
    return run;
}

TEST(DemoCommandLine, AnswersWithoutADisplay) {
    const std::string hint = "Try 'quillmere-demo --help' for more information.\n";
    struct Case {
        QStringList Arguments;
        int ExitCode;
        std::string OutStart;  // standard output begins with it
        std::string Err;
    };
    const Case cases[] = {
        {{"--help"}, 0, "usage: quillmere-demo [OPTION]...\n", ""},
        {{"--open-form2", "-h"}, 0, "usage: quillmere-demo [OPTION]...\n", ""},
        {{"--version"}, 0, "quillmere-demo " QM_VERSION "\n", ""},
        {{"--bogus"}, 2, "", "quillmere-demo: unknown option '--bogus'\n" + hint},
        {{"form.frm"}, 2, "", "quillmere-demo: extra operand 'form.frm'\n" + hint},
        {{"--after=1500,soon"}, 2, "", "quillmere-demo: bad value for --after: 1500,soon\n" + hint},
        {{"--cpu-report", "0"}, 2, "", "quillmere-demo: bad value for --cpu-report: 0\n" + hint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        const DemoRun run = RunWithoutDisplay(c.Arguments);
        EXPECT_EQ(run.ExitCode, c.ExitCode);
        EXPECT_EQ(run.Out.substr(0, c.OutStart.size()), c.OutStart);
        if (c.OutStart.empty()) {
            EXPECT_EQ(run.Out, "");
        }
        EXPECT_EQ(run.Err, c.Err);
    }
    // The usage lists every option.
    const std::string usage = RunWithoutDisplay({"--help"}).Out;
    for (const char* option : {"--remote-url URL", "--open-form2", "--screenshot FILE", "--after MS[,MS...]",
                               "--cpu-report SECONDS", "-h, --help", "--version"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace quillmere::demo::testing

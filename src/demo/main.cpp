// SPDX-License-Identifier: MIT
// The demo application: opens Form1 and ends when its last form is closed. Options point the
// remote load elsewhere, take a screenshot of the window, or report the CPU time the animations
// use. The command line is read as the tools read theirs, before anything needs a display, so
// that --help and --version answer anywhere.
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "demo/forms.h"
#include "host/qt/qt_timer_loop.h"

namespace {

constexpr int kExitUsage = 2;

constexpr quillmere::tools::OptionSpec kRemoteUrl{"--remote-url", "URL",
                                                  "the GIF that the remote-load button downloads"};
constexpr quillmere::tools::OptionSpec kOpenForm2{"--open-form2", "",
                                                  "open the bouncing window at start, as its button does"};
constexpr quillmere::tools::OptionSpec kScreenshot{
    "--screenshot", "FILE", "save a screenshot of the main window after --after ms, then quit"};
constexpr quillmere::tools::OptionSpec kAfter{"--after", "MS[,MS...]",
                                              "milliseconds of play before the screenshot (default 3000)"};
constexpr quillmere::tools::OptionSpec kCpuReport{
    "--cpu-report", "SECONDS", "play for 1 s, then print the CPU time of SECONDS of play and quit"};
constexpr quillmere::tools::OptionSpec kOptions[] = {kRemoteUrl, kOpenForm2, kScreenshot, kAfter, kCpuReport};

constexpr quillmere::tools::ToolSpec kDemo{
    "quillmere-demo",
    "",
    "Quillmere's demo: animated GIFs in a windowless control. Opens the main window and runs until\n"
    "the last of its windows is closed.",
    kOptions,
    "Without --remote-url the button downloads $QUILLMERE_REMOTE_URL when it is set, else a public\n"
    "test image over https. A list of times, --after 1500,2500, takes a screenshot at each, the\n"
    "second as FILE-2.png and so on.\n"
    "Exit status: 0 the windows were closed (or the screenshots written), 1 a screenshot cannot be\n"
    "written, 2 the command line is wrong.",
    kExitUsage,
};

// "1500" or "1500,2500": milliseconds, each 0 or more; nothing for anything else.
std::optional<std::vector<int>> ParseMilliseconds(std::string_view text) {
    std::vector<int> times;
    for (size_t start = 0;;) {
        const size_t comma = std::min(text.find(',', start), text.size());
        int ms = -1;
        const auto [end, error] = std::from_chars(text.data() + start, text.data() + comma, ms);
        if (error != std::errc{} || end != text.data() + comma || ms < 0) return std::nullopt;
        times.push_back(ms);
        if (comma == text.size()) return times;
        start = comma + 1;
    }
}

// Seconds above 0, as whole milliseconds that fit an int; nothing for anything else.
std::optional<int> ParseSecondsAsMs(std::string_view text) {
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc{} || end != text.data() + text.size() || !(seconds > 0) ||
        seconds * 1000 > INT_MAX) {
        return std::nullopt;
    }
    return int(seconds * 1000);
}

// Adds user and system time over all threads of the process, so work in parallel can exceed the
// wall time. 1 s and 500000 µs give 1.5.
double CpuSecondsOfProcess() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The window as the screen shows it; where the platform cannot read the screen, as it paints.
QPixmap ScreenshotOf(QWidget& window) {
    if (QScreen* screen = window.screen()) {
        const QPixmap shot = screen->grabWindow(window.winId());
        // A failed screen grab comes back as a null pixmap, not as an error, so it is tested
        // before the fallback.
        if (!shot.isNull()) return shot;
    }
    return window.grab();
}

// Plays for warmUpMs, then measures the process's CPU time over measureMs of play and quits.
void ReportCpuAfter(int warmUpMs, int measureMs) {
    // Only arms a timer and returns; nothing is measured until the event loop runs.
    QTimer::singleShot(warmUpMs, [measureMs] {
        const double cpuAtStart = CpuSecondsOfProcess();
        // On the heap because the inner lambda reads it after this one has returned; the inner one
        // deletes it.
        auto* wall = new QElapsedTimer;
        wall->start();
        QTimer::singleShot(measureMs, Qt::PreciseTimer, [cpuAtStart, wall] {
            const double cpu = CpuSecondsOfProcess() - cpuAtStart;
            // The measured time, not measureMs, is the divisor, since a timer can fire late. 0.25
            // s of CPU over 5.0 s prints 5.00%.
            const double seconds = double(wall->elapsed()) / 1000.0;
            std::printf("cpu: %.3f s over %.1f s of play: %.2f%% of one core\n", cpu, seconds,
                        100.0 * cpu / seconds);
            std::fflush(stdout);
            delete wall;
            QApplication::quit();
        });
    });
}

}  // namespace

int main(int argc, char** argv) {
    namespace tools = quillmere::tools;
    const tools::CommandLine line = tools::CommandLine::Read(kDemo, argc, argv);
    if (line.Exit) return *line.Exit;
    const tools::Arguments& args = line.Args;
    std::vector<int> screenshotTimes = {3000};
    if (const auto after = args.Value(kAfter.Name)) {
        const auto times = ParseMilliseconds(*after);
        if (!times) return tools::UsageError(kDemo, tools::BadValue(kAfter.Name, *after));
        screenshotTimes = *times;
    }
    std::optional<int> cpuReportMs;
    if (const auto seconds = args.Value(kCpuReport.Name)) {
        cpuReportMs = ParseSecondsAsMs(*seconds);
        if (!cpuReportMs) return tools::UsageError(kDemo, tools::BadValue(kCpuReport.Name, *seconds));
    }

    // Qt is given the program's name only: the command line is the demo's own.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // No display name: the platform would append it to every window's title.
    QApplication::setApplicationName(
        QString::fromUtf8(kDemo.Program.data(), qsizetype(kDemo.Program.size())));

    quillmere::demo::RemoteUrls urls;
    if (const auto url = args.Value(kRemoteUrl.Name)) {
        urls.Load = std::string(*url);
    } else if (const QByteArray fromEnvironment = qgetenv("QUILLMERE_REMOTE_URL");
               !fromEnvironment.isEmpty()) {
        urls.Load = fromEnvironment.toStdString();
    }

    quillmere::host::qt::QtTimerLoop loop;
    quillmere::demo::Forms forms(loop, urls);
    // The forms end the application, not the windows Qt counts: a closed form is unloaded.
    QApplication::setQuitOnLastWindowClosed(false);
    forms.OnLastClosed = [] { QApplication::quit(); };
    forms.Main()->Show();
    if (args.Has(kOpenForm2.Name)) forms.Main()->Command3Click();

    if (const auto screenshot = args.Value(kScreenshot.Name)) {
        const QString shotFile = QString::fromUtf8(screenshot->data(), qsizetype(screenshot->size()));
        for (size_t i = 0; i < screenshotTimes.size(); ++i) {
            QString file = shotFile;
            if (i > 0) {
                if (file.endsWith(".png")) file.chop(4);
                file += QString("-%1.png").arg(i + 1);
            }
            const bool last = i + 1 == screenshotTimes.size();
            QTimer::singleShot(screenshotTimes[i], [&forms, file, last] {
                quillmere::demo::Form1* main = forms.Main();  // null once the window was closed
                const bool saved = main && ScreenshotOf(main->Window()).save(file, "PNG");
                if (!saved) {
                    std::fprintf(stderr, "quillmere-demo: cannot write %s%s\n", qPrintable(file),
                                 main ? "" : ": the main window was closed");
                }
                if (!saved || last) QApplication::exit(saved ? 0 : 1);
            });
        }
    }
    if (cpuReportMs) ReportCpuAfter(1000, *cpuReportMs);
    return app.exec();
}

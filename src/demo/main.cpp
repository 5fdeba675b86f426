// The demo application: opens Form1 and ends when its last form is closed. Options point the
// remote load elsewhere, take a screenshot of the window, or report the CPU time the animations
// use.
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

#include "demo/forms.h"
#include "host/qt/qt_timer_loop.h"

namespace {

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
    QApplication app(argc, argv);
    QApplication::setApplicationName("quillmere-demo");
    QApplication::setApplicationDisplayName("Quillmere");  // the default message-box title

    QCommandLineParser parser;
    parser.setApplicationDescription("Quillmere's demo: animated GIFs in a windowless control.");
    parser.addHelpOption();
    const QCommandLineOption remoteUrl("remote-url",
                                       "The GIF that the remote-load button downloads (default: "
                                       "$QUILLMERE_REMOTE_URL, else a public GIF on the web).",
                                       "URL");
    const QCommandLineOption openForm2("open-form2", "Open the bouncing window at start, as its button does.");
    const QCommandLineOption screenshot("screenshot",
                                        "Save a screenshot of the main window after --after ms, then quit.", "FILE");
    const QCommandLineOption after("after",
                                   "Milliseconds of play before the screenshot (default 3000). A list such as "
                                   "1500,2500 takes one each time, the second as FILE-2.png and so on.",
                                   "MS[,MS...]", "3000");
    const QCommandLineOption cpuReport("cpu-report",
                                       "Play for 1 s, then print the CPU time of SECONDS of play and quit.",
                                       "SECONDS");
    parser.addOptions({remoteUrl, openForm2, screenshot, after, cpuReport});
    // Ends the process itself for --help or an unknown option, so no form is loaded in those
    // cases.
    parser.process(app);

    quillmere::demo::RemoteUrls urls;
    // The option wins over the environment variable, and an empty variable counts as unset. Only
    // Load is replaced; ToolTip keeps its default.
    if (parser.isSet(remoteUrl)) {
        urls.Load = parser.value(remoteUrl).toStdString();
    } else if (const QByteArray fromEnvironment = qgetenv("QUILLMERE_REMOTE_URL"); !fromEnvironment.isEmpty()) {
        urls.Load = fromEnvironment.toStdString();
    }

    // Declared before forms, which keeps a reference to it, and after app: destruction runs in
    // reverse, so the forms go first, then the loop, then the application.
    quillmere::host::qt::QtTimerLoop loop;
    quillmere::demo::Forms forms(loop, urls);
    // The forms end the application, not the windows Qt counts: a closed form is unloaded.
    QApplication::setQuitOnLastWindowClosed(false);
    forms.OnLastClosed = [] { QApplication::quit(); };
    forms.Main()->Show();
    if (parser.isSet(openForm2)) forms.Main()->Command3Click();

    if (parser.isSet(screenshot)) {
        // Every time counts from here, not from the shot before, so the list must ascend:
        // 1500,2500 shoots at 1.5 s and 2.5 s, and the last entry ends the run.
        const QStringList times = parser.value(after).split(',');
        for (qsizetype i = 0; i < times.size(); ++i) {
            QString file = parser.value(screenshot);
            if (i > 0) {
                // For the second entry shot.png becomes shot-2.png, and a plain shot becomes
                // shot-2.png too. The first entry keeps the name as given.
                if (file.endsWith(".png")) file.chop(4);
                file += QString("-%1.png").arg(i + 1);
            }
            const bool last = i + 1 == times.size();
            // file and last are copied because the loop has moved on when the timer fires; forms
            // can be a reference because it outlives exec().
            QTimer::singleShot(times[i].toInt(), [&forms, file, last] {
                quillmere::demo::Form1* main = forms.Main();  // null once the window was closed
                const bool saved = main && ScreenshotOf(main->Window()).save(file, "PNG");
                if (!saved) {
                    std::fprintf(stderr, "quillmere-demo: cannot write %s%s\n", qPrintable(file),
                                 main ? "" : ": the main window was closed");
                }
                // The first failure ends the run with exit code 1 and leaves later shots untaken;
                // otherwise the last shot ends it with 0.
                if (!saved || last) QApplication::exit(saved ? 0 : 1);
            });
        }
    }
    // Fractions of a second count: 2.5 measures 2500 ms after the 1000 ms of warm-up.
    if (parser.isSet(cpuReport)) ReportCpuAfter(1000, int(parser.value(cpuReport).toDouble() * 1000));
    return app.exec();
}

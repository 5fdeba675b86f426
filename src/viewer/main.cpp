// SPDX-License-Identifier: MIT
// quillmere-view FILE|URL [--frame N] [--export FILE] [--screenshot FILE]: looks inside a GIF.
// --frame seeks to frame N (from 0), --export writes that frame (GIF or PNG by the suffix),
// --screenshot saves the window once it is drawn and quits.
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <cstdio>

#include "viewer/viewer_window.h"
#include "widgets/gif_view.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillmere-view"));
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Looks inside an animated GIF."));
    options.addHelpOption();
    options.addPositionalArgument(QStringLiteral("source"), QStringLiteral("a GIF file or URL"));
    const QCommandLineOption frame(QStringLiteral("frame"), QStringLiteral("Show frame N, from 0."), QStringLiteral("N"));
    const QCommandLineOption exported(QStringLiteral("export"), QStringLiteral("Write the frame on show to FILE."), QStringLiteral("FILE"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("Save the window to FILE and quit."),
                                        QStringLiteral("FILE"));
    options.addOptions({frame, exported, screenshot});
    options.process(app);

    quillmere::viewer::ViewerWindow window;
    window.resize(900, 560);
    window.show();
    if (!options.positionalArguments().isEmpty()) window.open(options.positionalArguments().front());
    if (options.isSet(frame)) window.view().jumpToFrame(options.value(frame).toInt());
    if (options.isSet(exported) && !window.exportFrame(options.value(exported))) {
        std::fprintf(stderr, "quillmere-view: could not export the frame to %s\n", qPrintable(options.value(exported)));
        return 1;
    }
    if (options.isSet(screenshot)) {
        QTimer::singleShot(500, &window, [&] {
            window.grab().save(options.value(screenshot));
            app.quit();
        });
    }
    return app.exec();
}

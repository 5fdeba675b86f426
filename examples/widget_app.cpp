// SPDX-License-Identifier: MIT
// A window with a GIF widget showing an animation from memory. With --grab FILE it saves what
// the window shows a moment after it opens, and quits.
#include <QApplication>
#include <QTimer>

#include <quillmere/version.h>
#include <quillmere/widgets/gif_view.h>

#include "sample_gif.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    quillmere::GifView view;
    view.setWindowTitle(QStringLiteral("Quillmere " QUILLMERE_VERSION_STRING));
    view.setData(SampleGif());
    view.setFitMode(quillmere::FitMode::Fit);
    view.setScaling(quillmere::Scaling::Fast);
    view.resize(64, 64);
    view.show();
    view.start();
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--grab")) {
        QTimer::singleShot(200, &app, [&] {
            view.grab().save(args[2]);
            app.quit();
        });
    }
    return app.exec();
}

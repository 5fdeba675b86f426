// SPDX-License-Identifier: MIT
// A QML window with a GifImage showing an animation from memory. With --grab FILE it saves what
// the window shows a moment after it opens, and quits.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTimer>

#include <quillmere/quick/gif_image.h>

#include "sample_gif.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    quillmere::registerQmlTypes();
    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty("gifBytes", SampleGif());
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Window
        import Quillmere 0.2
        Window {
            width: 64; height: 64; visible: true
            GifImage { anchors.fill: parent; data: gifBytes; fillMode: Gif.Fit; smooth: false }
        }
    )");
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());
    const QStringList args = app.arguments();
    if (window && args.size() == 3 && args[1] == QLatin1String("--grab")) {
        QTimer::singleShot(200, &app, [&] {
            window->grabWindow().save(args[2]);
            app.quit();
        });
    }
    return app.exec();
}

// SPDX-License-Identifier: MIT
// The QML item: its properties and their change signals, loading from QML, playing, and one
// texture upload per frame change however often the scene is drawn.
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gif_fixtures.h"
#include "quick/gif_image.h"

namespace quillmere {
namespace {

using testing::RedGreenBlue;
using testing::SolidFrames;

// A window showing one item loaded from QML, the GIF bytes given as gifBytes.
struct QmlStage {
    explicit QmlStage(const QByteArray& qml, const QByteArray& gif) {
        registerQmlTypes();
        // gifBytes has to be in the root context before component.create() below, because the
        // item's data binding is evaluated during creation.
        View.engine()->rootContext()->setContextProperty("gifBytes", gif);
        View.setResizeMode(QQuickView::SizeRootObjectToView);
        View.resize(80, 40);
        QQmlComponent component(View.engine());
        component.setData("import QtQuick\nimport Quillmere 0.2\n" + qml, QUrl());
        // The errors are kept as text so that a test finding Item null can print why the QML did
        // not load.
        Errors = component.errorString().toStdString();
        View.setContent(QUrl(), &component, component.create());
        // findChild looks at descendants and not at the object itself, so a GifImage that is the
        // root is picked up by the cast below. Item stays null when creation failed, which is why
        // the tests assert it first.
        Item = View.rootObject() ? View.rootObject()->findChild<GifImage*>() : nullptr;
        if (!Item) Item = qobject_cast<GifImage*>(View.rootObject());
        View.show();
    }
    // Draws the scene once more and waits for it.
    void Render() {
        // The spy exists before update() asks for the frame, so the swap is counted even if it
        // comes at once. A wait that runs out after two seconds is not reported; the checks that
        // follow have to notice it.
        QSignalSpy swapped(&View, &QQuickWindow::frameSwapped);
        View.update();
        swapped.wait(2000);
    }
    QQuickView View;
    GifImage* Item = nullptr;
    std::string Errors;
};

TEST(GifImageProperties, EveryWritablePropertyReadsBackAndSignalsOnceOnChange) {
    struct Case {
        const char* Name;
        QVariant Value;
    };
    const std::vector<Case> cases = {
        {"source", QUrl("file:///no/such.gif")},
        {"data", RedGreenBlue()},
        {"playing", false},
        {"paused", true},
        {"speed", 150},
        {"fillMode", QVariant::fromValue(FitMode::ShrinkOnly)},
        {"mirror", true},
        {"backgroundColor", QColor(Qt::cyan)},
        {"timingPolicy", QVariant::fromValue(TimingPolicy::Browser)},
        {"motionPolicy", QVariant::fromValue(MotionPolicy::PlayOnce)},
        {"loopOverride", 2},
        {"delayFloor", 30},
        {"fixedDelay", 40},
    };
    const QMetaObject* meta = &GifImage::staticMetaObject;
    std::vector<std::string> unlisted;
    // Starting at QQuickItem's own property count skips what is inherited and leaves the
    // properties GifImage adds.
    for (int i = QQuickItem::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        EXPECT_TRUE(property.hasNotifySignal()) << property.name();
        // currentFrame has no case in the table; the QML tests below write it through
        // setCurrentFrame on an item that has frames.
        if (!property.isWritable() || property.name() == std::string("currentFrame")) continue;
        const auto it = std::find_if(cases.begin(), cases.end(), [&](const Case& c) { return property.name() == std::string(c.Name); });
        // A writable property missing from the table is collected and fails the test at the end,
        // so adding a property means adding a case.
        if (it == cases.end()) {
            unlisted.push_back(property.name());
            continue;
        }
        // A new item for each property keeps one case's value from influencing the next.
        GifImage item;
        QSignalSpy changed(&item, property.notifySignal());
        ASSERT_TRUE(property.write(&item, it->Value)) << it->Name;
        EXPECT_EQ(property.read(&item), it->Value) << it->Name;
        EXPECT_GE(changed.count(), 1) << it->Name;
        // The first write may signal more than once; the count taken here is the base against
        // which the second, equal write must add nothing.
        const int count = changed.count();
        property.write(&item, it->Value);
        EXPECT_EQ(changed.count(), count) << it->Name << " signalled again for the same value";
    }
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(unlisted.empty()) << "writable properties without a case: " << unlisted.front();
}

TEST(GifImageQml, LoadsFromMemoryPlaysAndSeeks) {
    QmlStage stage("GifImage { data: gifBytes; fixedDelay: 5 }", RedGreenBlue());
    ASSERT_TRUE(stage.Item) << stage.Errors;
    EXPECT_EQ(stage.Item->status(), LoadStatus::Ready);
    EXPECT_EQ(stage.Item->frameCount(), 3);
    EXPECT_EQ(stage.Item->sourceSize(), QSize(4, 2));
    EXPECT_TRUE(stage.Item->playing());
    QSignalSpy frames(stage.Item, &GifImage::frameChanged);
    ASSERT_TRUE(frames.wait(2000));
    // Stopping goes back to frame 0 even though the wait above has seen playback move on.
    stage.Item->setPlaying(false);
    EXPECT_EQ(stage.Item->currentFrame(), 0);
    // Seeking works while stopped, and Render then brings the blue third frame to the window
    // before it is grabbed.
    stage.Item->setCurrentFrame(2);
    EXPECT_EQ(stage.Item->currentFrame(), 2);
    stage.Render();
    // Fit: 4x2 in 80x40 fills it.
    EXPECT_EQ(stage.View.grabWindow().pixelColor(40, 20), QColor(Qt::blue));
}

TEST(GifImageQml, PlayingEndsWithThePassesAndTheEnumsAreThere) {
    QmlStage stage("GifImage { data: gifBytes; fixedDelay: 1; fillMode: Gif.Fill; timingPolicy: Gif.Browser }",
                   SolidFrames({Qt::red, Qt::green}, {2, 2}, std::nullopt));
    ASSERT_TRUE(stage.Item) << stage.Errors;
    EXPECT_EQ(stage.Item->fillMode(), FitMode::Fill);
    QSignalSpy finished(stage.Item, &GifImage::finished);
    // With a delay of 1 ms the single pass may be over before the spy is attached, and waiting for
    // a signal already sent would time out.
    if (stage.Item->playing()) {
        ASSERT_TRUE(finished.wait(2000));
    }
    EXPECT_FALSE(stage.Item->playing());
    EXPECT_EQ(stage.Item->currentFrame(), 1);  // no loop block: one pass, ending on the last frame
}

TEST(GifImageTextures, OneUploadPerFrameChangeHoweverOftenTheSceneIsDrawn) {
    QmlStage stage("GifImage { data: gifBytes; playing: false }", RedGreenBlue());
    ASSERT_TRUE(stage.Item) << stage.Errors;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.View));
    stage.Render();
    EXPECT_EQ(stage.Item->textureUploads(), 1);
    // Three more draws of an unchanged frame must leave the counter at 1.
    for (int i = 0; i < 3; ++i) stage.Render();
    EXPECT_EQ(stage.Item->textureUploads(), 1) << "a redraw of the same frame uploaded again";
    // Each seek goes to a frame other than the one on show (0 to 1, 2, 0, 2), so the four add four
    // uploads to the first: 5. The second Render after each seek would make it 9 if drawing alone
    // caused an upload.
    for (int frame : {1, 2, 0, 2}) {
        stage.Item->setCurrentFrame(frame);
        stage.Render();
        stage.Render();
    }
    EXPECT_EQ(stage.Item->textureUploads(), 5);
}

}  // namespace
}  // namespace quillmere

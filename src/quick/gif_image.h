// SPDX-License-Identifier: MIT
// A QML item that shows an animated GIF from a file, a resource, a URL or memory, with the
// policies of the widget. It uploads a texture only when the frame changes: a repaint of the
// same frame reuses the one it has, and the engine's 8-bit frames are the only frame store.
// Frame numbers count from 0. Register it with quillmere::registerQmlTypes().
#pragma once

#include <QByteArray>
#include <QColor>
#include <QQuickItem>
#include <QUrl>

#include <memory>

#include "player/gif_enums.h"
#include "quick/quick_export.h"

namespace quillmere {

class QUILLMERE_QUICK_EXPORT GifImage : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QByteArray data READ data WRITE setData NOTIFY sourceChanged)
    Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY playingChanged)
    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY pausedChanged)
    Q_PROPERTY(int currentFrame READ currentFrame WRITE setCurrentFrame NOTIFY frameChanged)
    Q_PROPERTY(int frameCount READ frameCount NOTIFY frameCountChanged)
    Q_PROPERTY(int speed READ speed WRITE setSpeed NOTIFY speedChanged)
    Q_PROPERTY(quillmere::LoadStatus status READ status NOTIFY statusChanged)
    Q_PROPERTY(qreal progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY statusChanged)
    Q_PROPERTY(quillmere::FitMode fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)
    Q_PROPERTY(bool mirror READ mirror WRITE setMirror NOTIFY mirrorChanged)
    Q_PROPERTY(QSize sourceSize READ sourceSize NOTIFY sourceSizeChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(quillmere::TimingPolicy timingPolicy READ timingPolicy WRITE setTimingPolicy NOTIFY timingChanged)
    Q_PROPERTY(quillmere::MotionPolicy motionPolicy READ motionPolicy WRITE setMotionPolicy NOTIFY motionPolicyChanged)
    Q_PROPERTY(int loopOverride READ loopOverride WRITE setLoopOverride NOTIFY timingChanged)
    Q_PROPERTY(int delayFloor READ delayFloor WRITE setDelayFloor NOTIFY timingChanged)
    Q_PROPERTY(int fixedDelay READ fixedDelay WRITE setFixedDelay NOTIFY timingChanged)

public:
    explicit GifImage(QQuickItem* parent = nullptr);
    ~GifImage() override;

    QUrl source() const;
    void setSource(const QUrl& source);  // file:, qrc:, http:, https:
    QByteArray data() const;
    void setData(const QByteArray& data);
    // Plays whenever a GIF is loaded (true unless set otherwise); false once its passes end.
    bool playing() const;
    void setPlaying(bool playing);
    bool paused() const;
    void setPaused(bool paused);
    int currentFrame() const;
    void setCurrentFrame(int frameNumber);  // an exact seek
    int frameCount() const;
    int speed() const;  // percent
    void setSpeed(int percent);
    LoadStatus status() const;
    qreal progress() const;
    QString errorString() const;
    FitMode fillMode() const;
    void setFillMode(FitMode mode);
    bool mirror() const;  // left to right
    void setMirror(bool mirror);
    QSize sourceSize() const;
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor& color);
    TimingPolicy timingPolicy() const;
    void setTimingPolicy(TimingPolicy policy);
    MotionPolicy motionPolicy() const;
    void setMotionPolicy(MotionPolicy policy);
    int loopOverride() const;
    void setLoopOverride(int passes);
    int delayFloor() const;
    void setDelayFloor(int ms);
    int fixedDelay() const;
    void setFixedDelay(int ms);

    // Textures made so far: one per frame change that reached the screen.
    Q_INVOKABLE int textureUploads() const;

signals:
    void sourceChanged();
    void playingChanged(bool playing);
    void pausedChanged(bool paused);
    void frameChanged(int frameNumber);
    void frameCountChanged(int frameCount);
    void speedChanged(int percent);
    void statusChanged(quillmere::LoadStatus status);
    void progressChanged(qreal progress);
    void fillModeChanged(quillmere::FitMode mode);
    void mirrorChanged(bool mirror);
    void sourceSizeChanged(const QSize& size);
    void backgroundColorChanged(const QColor& color);
    void timingChanged();
    void motionPolicyChanged(quillmere::MotionPolicy policy);
    void finished();
    void error(const QString& message);

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Registers GifImage and the enums (as Gif.Running, Gif.Fit...) in the QML module "Quillmere",
// version 0.2. Call it once before loading QML that imports Quillmere.
QUILLMERE_QUICK_EXPORT void registerQmlTypes();

}  // namespace quillmere

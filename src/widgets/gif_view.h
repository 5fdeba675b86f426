// SPDX-License-Identifier: MIT
// A widget that shows an animated GIF, with the vocabulary of a movie in Qt (setFileName,
// start, jumpToFrame, frameChanged...) and what Quillmere adds: exact seek backward, fit modes,
// mirroring, a solid background, loop, delay and motion policies, colour tables, the frame as a
// GIF, a memory budget and decoding threads. It pauses while it cannot be seen (hidden,
// minimised, scrolled out of view) and plays on from the same frame. It paints at the screen's
// device pixel ratio, scaling each frame once when it changes, not at every paint.
// Frame numbers count from 0.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QUrl>
#include <QWidget>

#include <memory>

#include "player/gif_enums.h"
#include "player/gif_player.h"
#include "widgets/widgets_export.h"

namespace quillmere {

class QUILLMERE_WIDGETS_EXPORT GifView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY sourceChanged)
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY sourceChanged)
    Q_PROPERTY(QByteArray data READ data WRITE setData NOTIFY sourceChanged)
    Q_PROPERTY(quillmere::LoadStatus status READ status NOTIFY statusChanged)
    Q_PROPERTY(qreal progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(quillmere::PlayState state READ state NOTIFY stateChanged)
    Q_PROPERTY(int currentFrameNumber READ currentFrameNumber NOTIFY frameChanged)
    Q_PROPERTY(int frameCount READ frameCount NOTIFY frameCountChanged)
    Q_PROPERTY(int loopCount READ loopCount NOTIFY timingChanged)
    Q_PROPERTY(int nextFrameDelay READ nextFrameDelay NOTIFY frameChanged)
    Q_PROPERTY(int speed READ speed WRITE setSpeed NOTIFY speedChanged)
    Q_PROPERTY(QSize frameSize READ frameSize NOTIFY resized)
    Q_PROPERTY(quillmere::FitMode fitMode READ fitMode WRITE setFitMode NOTIFY fitModeChanged)
    Q_PROPERTY(quillmere::Scaling scaling READ scaling WRITE setScaling NOTIFY scalingChanged)
    Q_PROPERTY(Qt::Orientations mirror READ mirror WRITE setMirror NOTIFY mirrorChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(quillmere::TimingPolicy timingPolicy READ timingPolicy WRITE setTimingPolicy NOTIFY timingChanged)
    Q_PROPERTY(quillmere::MotionPolicy motionPolicy READ motionPolicy WRITE setMotionPolicy NOTIFY motionPolicyChanged)
    Q_PROPERTY(int loopOverride READ loopOverride WRITE setLoopOverride NOTIFY timingChanged)
    Q_PROPERTY(int delayFloor READ delayFloor WRITE setDelayFloor NOTIFY timingChanged)
    Q_PROPERTY(int fixedDelay READ fixedDelay WRITE setFixedDelay NOTIFY timingChanged)
    Q_PROPERTY(qint64 memoryBudget READ memoryBudget WRITE setMemoryBudget NOTIFY memoryBudgetChanged)
    Q_PROPERTY(int decodingThreads READ decodingThreads WRITE setDecodingThreads NOTIFY decodingThreadsChanged)

public:
    explicit GifView(QWidget* parent = nullptr);
    ~GifView() override;

    // ---- The source (each load stops playback and shows frame 0)
    QString fileName() const;
    void setFileName(const QString& fileName);
    QByteArray data() const;
    void setData(const QByteArray& data);
    QUrl url() const;
    void setUrl(const QUrl& url);  // file:, qrc:, http:, https:
    LoadStatus status() const;
    qreal progress() const;
    QString errorString() const;

    // ---- Playback
    PlayState state() const;
    int currentFrameNumber() const;
    int frameCount() const;
    int loopCount() const;  // -1 for ever, 0 one pass
    int nextFrameDelay() const;
    int speed() const;  // percent
    QImage currentImage() const;
    QSize frameSize() const;
    GifFrameInfo frameInfo(int frameNumber) const;
    QByteArray currentFrameGif() const;
    int fileLoopCount() const;  // as the file has it, 0 for ever
    bool hasLoopBlock() const;

    // ---- Display
    FitMode fitMode() const;
    void setFitMode(FitMode mode);
    Scaling scaling() const;
    void setScaling(Scaling scaling);
    Qt::Orientations mirror() const;
    void setMirror(Qt::Orientations orientations);
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor& color);  // invalid: transparent

    // ---- Policies and options
    TimingPolicy timingPolicy() const;
    void setTimingPolicy(TimingPolicy policy);
    MotionPolicy motionPolicy() const;
    void setMotionPolicy(MotionPolicy policy);
    int loopOverride() const;  // passes: -1 the file's, 0 for ever
    void setLoopOverride(int passes);
    int delayFloor() const;
    void setDelayFloor(int ms);
    int fixedDelay() const;
    void setFixedDelay(int ms);
    qint64 memoryBudget() const;
    void setMemoryBudget(qint64 bytes);
    int decodingThreads() const;
    void setDecodingThreads(int threads);

    // ---- Colour tables: 0 the global table, k frame k's own.
    QList<QRgb> colorTable(int index) const;
    bool setColorTable(int index, const QList<QRgb>& colors);
    int colorTableCount() const;
    bool cacheColorTables();
    bool restoreColorTables(bool releaseCache = true);

    // Paints that scaled a frame: one per frame change at most, however often it is painted.
    int scaledFrameCount() const;

    QSize sizeHint() const override;

public slots:
    void start();
    void stop();
    void setPaused(bool paused);
    bool jumpToFrame(int frameNumber);
    bool jumpToNextFrame();
    void setSpeed(int percent);

signals:
    void stateChanged(quillmere::PlayState state);
    void frameChanged(int frameNumber);
    void started();
    void finished();
    void passFinished(int passesPlayed);
    void error(const QString& message);
    void resized(const QSize& size);
    void sourceChanged();
    void statusChanged(quillmere::LoadStatus status);
    void progressChanged(qreal progress);
    void frameCountChanged(int frameCount);
    void speedChanged(int percent);
    void fitModeChanged(quillmere::FitMode mode);
    void scalingChanged(quillmere::Scaling scaling);
    void mirrorChanged(Qt::Orientations orientations);
    void backgroundColorChanged(const QColor& color);
    void timingChanged();
    void motionPolicyChanged(quillmere::MotionPolicy policy);
    void memoryBudgetChanged(qint64 bytes);
    void decodingThreadsChanged(int threads);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace quillmere

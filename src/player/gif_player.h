// SPDX-License-Identifier: MIT
// Plays a GIF with Qt's own timers: loads it from a file, memory or a URL into the engine,
// times its frames under the timing and motion policies, and hands out the frame on show as an
// image. The widget and the QML item are views of one player each; it draws nothing itself.
// Frame numbers count from 0, as a movie's do in Qt.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QUrl>

#include <functional>
#include <memory>

#include "player/gif_enums.h"

namespace quillmere {

// What the file says of one frame, and how it plays.
struct GifFrameInfo {
    QRect rect;              // on the logical screen
    int delayMs = 0;         // as the file has it
    int playedDelayMs = 0;   // as it plays under the policies and the speed
    int disposal = 0;        // 0..3
    bool transparent = false;
    int transparentIndex = 0;
    int colorTableIndex = 0;  // 0 the global table, k the k-th local one
};

class QUILLMERE_PLAYER_EXPORT GifPlayer : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultMemoryBudget = qint64{512} << 20;
    static constexpr int kDefaultDelayFloorMs = 50;

    explicit GifPlayer(QObject* parent = nullptr);
    ~GifPlayer() override;

    // ---- The source: each load replaces the one before and stops playback.
    void setFileName(const QString& fileName);  // a path, or ":/..." for a resource
    QString fileName() const;
    void setData(const QByteArray& data);
    QByteArray data() const;
    // file:, qrc: or a path read at once; http: and https: downloaded, held to the memory budget.
    void setUrl(const QUrl& url);
    QUrl url() const;
    LoadStatus status() const;
    qreal progress() const;  // of a download, 0..1; 1 once loaded
    QString errorString() const;

    // ---- Playback
    void start();
    void stop();  // back to frame 0
    void setPaused(bool paused);
    bool jumpToFrame(int frameNumber);  // exact, backward too
    bool jumpToNextFrame();            // wraps round to frame 0
    PlayState state() const;
    int currentFrameNumber() const;  // -1 when nothing is loaded
    int frameCount() const;
    // Loops after the first pass, as a movie in Qt counts them: -1 for ever, 0 one pass.
    int loopCount() const;
    int nextFrameDelay() const;  // ms the frame on show stays, as it plays
    int speed() const;           // percent
    void setSpeed(int percent);
    // Passes played since the last start from frame 0.
    int passesPlayed() const;

    // ---- The image
    QImage currentImage() const;  // the logical screen; null when empty
    QSize frameSize() const;      // the logical screen's size
    // Counts every change of what currentImage() shows, so that views cache per change.
    quint64 imageSerial() const;
    GifFrameInfo frameInfo(int frameNumber) const;
    int fileLoopCount() const;  // the file's loop count, 0 for ever
    bool hasLoopBlock() const;

    // ---- Policies and options
    TimingPolicy timingPolicy() const;
    void setTimingPolicy(TimingPolicy policy);
    MotionPolicy motionPolicy() const;
    void setMotionPolicy(MotionPolicy policy);
    // Whether the motion policy lets the animation play now (a click plays PlayOnClick).
    bool motionAllowsPlay() const;
    // A click on the view: plays or pauses under PlayOnClick, nothing otherwise.
    void click();
    int loopOverride() const;  // passes to play: -1 the file's, 0 for ever
    void setLoopOverride(int passes);
    int delayFloor() const;  // ms, under the Control timing policy
    void setDelayFloor(int ms);
    int fixedDelay() const;  // ms for every frame; 0 the frames' own
    void setFixedDelay(int ms);
    Qt::Orientations mirror() const;
    void setMirror(Qt::Orientations orientations);
    QColor backgroundColor() const;  // invalid: transparent
    void setBackgroundColor(const QColor& color);
    qint64 memoryBudget() const;  // bytes; takes effect at the next load
    void setMemoryBudget(qint64 bytes);
    int decodingThreads() const;  // 0 = as many as the machine has; at the next load
    void setDecodingThreads(int threads);

    // ---- Colour tables: 0 the global table, k frame k's own (1-based, as in the file).
    QList<QRgb> colorTable(int index) const;
    bool setColorTable(int index, const QList<QRgb>& colors);
    int colorTableCount() const;
    bool cacheColorTables();
    bool restoreColorTables(bool releaseCache);

    // The frame on show as a GIF of one image, in its present colours.
    QByteArray currentFrameGif() const;

    // ---- Visibility: while probe says false the player holds its frame and timer, and looks
    // again every kVisibilityPollMs (or when resumeIfVisible is called); it plays on from the
    // same frame.
    static constexpr int kVisibilityPollMs = 250;
    void setVisibilityProbe(std::function<bool()> probe);
    void resumeIfVisible();
    bool suspended() const;

signals:
    void stateChanged(quillmere::PlayState state);
    void frameChanged(int frameNumber);
    void started();
    void finished();
    void passFinished(int passesPlayed);
    void error(const QString& message);
    void resized(const QSize& size);
    void updated(const QRect& screenRect);  // the image changed within screenRect
    void sourceChanged();
    void statusChanged(quillmere::LoadStatus status);
    void progressChanged(qreal progress);
    void frameCountChanged(int frameCount);
    void speedChanged(int percent);
    void timingChanged();  // policy, loop override, delay floor or fixed delay
    void motionPolicyChanged(quillmere::MotionPolicy policy);
    void mirrorChanged(Qt::Orientations orientations);
    void backgroundColorChanged(const QColor& color);
    void memoryBudgetChanged(qint64 bytes);
    void decodingThreadsChanged(int threads);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace quillmere

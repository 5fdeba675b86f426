// SPDX-License-Identifier: MIT
#include "widgets/gif_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <cmath>

#include "player/fit_geometry.h"

namespace quillmere {

// Shows what a GifPlayer plays. The player holds the source, the frames and the timing; the view
// forwards calls to it, passes its signals on, and keeps for itself only the fit mode, the scaling
// mode and one scaled copy of the frame. The player's updated signal becomes a repaint of the
// changed area, and paintEvent then fetches the current image, fits it to the widget and draws it
// directly or from the scaled copy. In the other direction, the player asks a probe whether the
// widget can be seen, and showEvent and paintEvent prompt it to resume.
struct GifView::Private {
    GifPlayer Player;
    FitMode Fit = FitMode::Fit;
    Scaling Scale = Scaling::Smooth;
    // The frame scaled for the last paint, kept until the frame or the target size changes.
    QImage Scaled;
    // The player's imageSerial when Scaled was made; it tells a new picture from the old one when
    // their sizes are equal.
    quint64 ScaledSerial = 0;
    // In device pixels, not in widget units.
    QSize ScaledSize;
    // Counts scalings only: a paint from the kept copy or at the image's own size leaves it alone.
    int ScaledFrames = 0;
};

GifView::GifView(QWidget* parent) : QWidget(parent), d(std::make_unique<Private>()) {
    GifPlayer* player = &d->Player;
    player->setVisibilityProbe([this] {
        const QWidget* top = window();
        // isVisible alone is not enough: it stays true for a minimised window and for a widget
        // scrolled out of view, which the other two tests catch.
        return isVisible() && !(top->windowState() & Qt::WindowMinimized) && !visibleRegion().isEmpty();
    });
    connect(player, &GifPlayer::updated, this, [this](const QRect& screenRect) {
        // Only what changed is painted again (and sent to the screen), with a pixel's margin
        // for the smoothing of a scaled frame.
        const QSize screen = d->Player.frameSize();
        // The rectangle is in frame pixels. An empty one, or one of the whole frame's size,
        // repaints the whole widget.
        if (screenRect.isEmpty() || screenRect.size() == screen) return update();
        const QRectF target = FittedRect(d->Fit, screen, rect());
        const double sx = target.width() / screen.width(), sy = target.height() / screen.height();
        // Maps the change from the frame to the widget. For a 100 x 100 frame shown at 200 x 200
        // from the origin, a 5 x 5 change at (10, 10) becomes 10 x 10 at (20, 20), and with the
        // margin 12 x 12 at (19, 19).
        update(QRectF(target.x() + screenRect.x() * sx, target.y() + screenRect.y() * sy, screenRect.width() * sx,
                      screenRect.height() * sy)
                   .toAlignedRect()
                   .adjusted(-1, -1, 1, 1));
    });
    // sizeHint follows the frame size, so the layout has to ask for it again.
    connect(player, &GifPlayer::resized, this, [this] { updateGeometry(); });
    connect(player, &GifPlayer::stateChanged, this, &GifView::stateChanged);
    connect(player, &GifPlayer::frameChanged, this, &GifView::frameChanged);
    connect(player, &GifPlayer::started, this, &GifView::started);
    connect(player, &GifPlayer::finished, this, &GifView::finished);
    connect(player, &GifPlayer::passFinished, this, &GifView::passFinished);
    connect(player, &GifPlayer::error, this, &GifView::error);
    connect(player, &GifPlayer::resized, this, &GifView::resized);
    connect(player, &GifPlayer::sourceChanged, this, &GifView::sourceChanged);
    connect(player, &GifPlayer::statusChanged, this, &GifView::statusChanged);
    connect(player, &GifPlayer::progressChanged, this, &GifView::progressChanged);
    connect(player, &GifPlayer::frameCountChanged, this, &GifView::frameCountChanged);
    connect(player, &GifPlayer::speedChanged, this, &GifView::speedChanged);
    connect(player, &GifPlayer::mirrorChanged, this, &GifView::mirrorChanged);
    connect(player, &GifPlayer::backgroundColorChanged, this, &GifView::backgroundColorChanged);
    connect(player, &GifPlayer::timingChanged, this, &GifView::timingChanged);
    connect(player, &GifPlayer::motionPolicyChanged, this, &GifView::motionPolicyChanged);
    connect(player, &GifPlayer::memoryBudgetChanged, this, &GifView::memoryBudgetChanged);
    connect(player, &GifPlayer::decodingThreadsChanged, this, &GifView::decodingThreadsChanged);
}

// Defined here because unique_ptr needs the complete Private to delete it, and the header only
// declares that type.
GifView::~GifView() = default;

QString GifView::fileName() const { return d->Player.fileName(); }
void GifView::setFileName(const QString& fileName) { d->Player.setFileName(fileName); }
QByteArray GifView::data() const { return d->Player.data(); }
void GifView::setData(const QByteArray& data) { d->Player.setData(data); }
QUrl GifView::url() const { return d->Player.url(); }
void GifView::setUrl(const QUrl& url) { d->Player.setUrl(url); }
LoadStatus GifView::status() const { return d->Player.status(); }
qreal GifView::progress() const { return d->Player.progress(); }
QString GifView::errorString() const { return d->Player.errorString(); }

PlayState GifView::state() const { return d->Player.state(); }
int GifView::currentFrameNumber() const { return d->Player.currentFrameNumber(); }
int GifView::frameCount() const { return d->Player.frameCount(); }
int GifView::loopCount() const { return d->Player.loopCount(); }
int GifView::nextFrameDelay() const { return d->Player.nextFrameDelay(); }
int GifView::speed() const { return d->Player.speed(); }
QImage GifView::currentImage() const { return d->Player.currentImage(); }
QSize GifView::frameSize() const { return d->Player.frameSize(); }
GifFrameInfo GifView::frameInfo(int frameNumber) const { return d->Player.frameInfo(frameNumber); }
QByteArray GifView::currentFrameGif() const { return d->Player.currentFrameGif(); }
int GifView::fileLoopCount() const { return d->Player.fileLoopCount(); }
bool GifView::hasLoopBlock() const { return d->Player.hasLoopBlock(); }

FitMode GifView::fitMode() const { return d->Fit; }

// The scaled copy is not dropped here: paintEvent compares its size with the new target and scales
// again only if they differ.
void GifView::setFitMode(FitMode mode) {
    if (mode == d->Fit) return;
    d->Fit = mode;
    update();
    emit fitModeChanged(mode);
}

Scaling GifView::scaling() const { return d->Scale; }

void GifView::setScaling(Scaling scaling) {
    if (scaling == d->Scale) return;
    d->Scale = scaling;
    // The checks in paintEvent do not cover the scaling mode, so without this the copy made in the
    // old mode would go on being drawn.
    d->Scaled = QImage();
    update();
    emit scalingChanged(scaling);
}

Qt::Orientations GifView::mirror() const { return d->Player.mirror(); }
void GifView::setMirror(Qt::Orientations orientations) { d->Player.setMirror(orientations); }
QColor GifView::backgroundColor() const { return d->Player.backgroundColor(); }
void GifView::setBackgroundColor(const QColor& color) { d->Player.setBackgroundColor(color); }

TimingPolicy GifView::timingPolicy() const { return d->Player.timingPolicy(); }
void GifView::setTimingPolicy(TimingPolicy policy) { d->Player.setTimingPolicy(policy); }
MotionPolicy GifView::motionPolicy() const { return d->Player.motionPolicy(); }
void GifView::setMotionPolicy(MotionPolicy policy) { d->Player.setMotionPolicy(policy); }
int GifView::loopOverride() const { return d->Player.loopOverride(); }
void GifView::setLoopOverride(int passes) { d->Player.setLoopOverride(passes); }
int GifView::delayFloor() const { return d->Player.delayFloor(); }
void GifView::setDelayFloor(int ms) { d->Player.setDelayFloor(ms); }
int GifView::fixedDelay() const { return d->Player.fixedDelay(); }
void GifView::setFixedDelay(int ms) { d->Player.setFixedDelay(ms); }
qint64 GifView::memoryBudget() const { return d->Player.memoryBudget(); }
void GifView::setMemoryBudget(qint64 bytes) { d->Player.setMemoryBudget(bytes); }
int GifView::decodingThreads() const { return d->Player.decodingThreads(); }
void GifView::setDecodingThreads(int threads) { d->Player.setDecodingThreads(threads); }

QList<QRgb> GifView::colorTable(int index) const { return d->Player.colorTable(index); }
bool GifView::setColorTable(int index, const QList<QRgb>& colors) { return d->Player.setColorTable(index, colors); }
int GifView::colorTableCount() const { return d->Player.colorTableCount(); }
bool GifView::cacheColorTables() { return d->Player.cacheColorTables(); }
bool GifView::restoreColorTables(bool releaseCache) { return d->Player.restoreColorTables(releaseCache); }

int GifView::scaledFrameCount() const { return d->ScaledFrames; }

QSize GifView::sizeHint() const {
    const QSize size = d->Player.frameSize();
    // Until a frame size is known the widget falls back on the default hint.
    return size.isEmpty() ? QWidget::sizeHint() : size;
}

void GifView::start() { d->Player.start(); }
void GifView::stop() { d->Player.stop(); }
void GifView::setPaused(bool paused) { d->Player.setPaused(paused); }
bool GifView::jumpToFrame(int frameNumber) { return d->Player.jumpToFrame(frameNumber); }
bool GifView::jumpToNextFrame() { return d->Player.jumpToNextFrame(); }
void GifView::setSpeed(int percent) { d->Player.setSpeed(percent); }

void GifView::paintEvent(QPaintEvent*) {
    // A paint is proof of being seen: a player that held its frame while out of sight plays on.
    d->Player.resumeIfVisible();
    const QImage image = d->Player.currentImage();
    if (image.isNull()) return;
    const QRectF target = FittedRect(d->Fit, image.size(), rect());
    // A widget without area leaves nothing to scale or draw.
    if (target.isEmpty()) return;
    const qreal ratio = devicePixelRatioF();
    // A target of 150 x 100 units at a ratio of 2 needs 300 x 200 device pixels.
    const QSize pixels(qRound(target.width() * ratio), qRound(target.height() * ratio));
    QPainter painter(this);
    // One image pixel per device pixel: the image is drawn as it is, and the scaled copy is
    // neither used nor renewed.
    if (pixels == image.size()) {
        painter.drawImage(target, image);
        return;
    }
    // The copy is renewed when there is none (also after setScaling), when the player has another
    // picture, or when the target's pixel size has changed.
    if (d->Scaled.isNull() || d->ScaledSerial != d->Player.imageSerial() || d->ScaledSize != pixels) {
        // The target already has the shape that the fit mode asks for, so the aspect ratio must
        // not be corrected a second time.
        d->Scaled = image.scaled(pixels, Qt::IgnoreAspectRatio,
                                 d->Scale == Scaling::Smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
        // Makes the copy measure widget units again, 300 pixels counting as 150 at a ratio of 2.
        // The drawImage below passes only a position and relies on this for the size.
        d->Scaled.setDevicePixelRatio(ratio);
        d->ScaledSerial = d->Player.imageSerial();
        d->ScaledSize = pixels;
        ++d->ScaledFrames;
    }
    painter.drawImage(target.topLeft(), d->Scaled);
}

void GifView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Covers a widget that is shown again; one that scrolls back into view gets no show event and
    // resumes through paintEvent.
    d->Player.resumeIfVisible();
}

// Takes only a left click, and only under PlayOnClick. Other presses go to QWidget, which ignores
// them, so that a parent can handle them.
void GifView::mousePressEvent(QMouseEvent* event) {
    if (d->Player.motionPolicy() == MotionPolicy::PlayOnClick && event->button() == Qt::LeftButton) {
        d->Player.click();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace quillmere

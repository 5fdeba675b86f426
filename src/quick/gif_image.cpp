// SPDX-License-Identifier: MIT
#include "quick/gif_image.h"

#include <QMouseEvent>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QtQml>

#include "player/fit_geometry.h"
#include "player/gif_player.h"

namespace quillmere {

// Puts a GIF into a Qt Quick scene by wrapping a GifPlayer, which holds the frames and the timing
// while the item adds the drawing. The player's updated signal schedules a repaint, and
// updatePaintNode then fetches the current image and turns it into a texture when its serial
// differs from UploadedSerial. Most properties pass straight through to the player, whose signals
// are forwarded. Playing, Paused and Fill are kept here, so they hold from one load to the next
// and their setters emit their own change signals.
struct GifImage::Private {
    GifPlayer Player;
    bool Playing = true;
    bool Paused = false;
    FitMode Fill = FitMode::Fit;
    quint64 UploadedSerial = 0;  // the player's image serial the texture holds; 0 none
    int Uploads = 0;

    // Starts the player, and holds it at once where it is while the item is paused.
    void Play() {
        Player.start();
        // Paused belongs to the item, so it has to be applied again after each start, including
        // the start that follows a new load.
        if (Paused) Player.setPaused(true);
    }
};

namespace {

// Seen: shown in an exposed window that is not minimised, and not wholly outside the window or
// a clipping ancestor (scrolled out of a Flickable, say).
bool OnScreen(const QQuickItem& item) {
    const QQuickWindow* window = item.window();
    if (!item.isVisible() || !window || !window->isExposed() || window->visibility() == QWindow::Minimized) return false;
    // mapRectToScene gives the upright box around the item, so a rotated item can count as seen by
    // a corner of that box alone. An item of zero size is never seen.
    QRectF seen = item.mapRectToScene(item.boundingRect()).intersected(QRectF(QPointF(), window->size()));
    // Only ancestors that clip narrow the rectangle. With a clipping parent at scene y 0 to 200
    // and the item at y 250 to 350, nothing is left, even in a window 600 high.
    for (const QQuickItem* up = item.parentItem(); up && !seen.isEmpty(); up = up->parentItem()) {
        if (up->clip()) seen = seen.intersected(up->mapRectToScene(up->boundingRect()));
    }
    return !seen.isEmpty();
}

}  // namespace

GifImage::GifImage(QQuickItem* parent) : QQuickItem(parent), d(std::make_unique<Private>()) {
    // Without this flag the scene graph never calls updatePaintNode.
    setFlag(ItemHasContents);
    setAcceptedMouseButtons(Qt::LeftButton);
    GifPlayer* player = &d->Player;
    // The probe captures this. The player lives inside d, so it is gone before the QQuickItem part
    // of the object is.
    player->setVisibilityProbe([this] { return OnScreen(*this); });
    connect(player, &GifPlayer::updated, this, [this] { update(); });
    connect(player, &GifPlayer::frameChanged, this, &GifImage::frameChanged);
    connect(player, &GifPlayer::frameCountChanged, this, &GifImage::frameCountChanged);
    connect(player, &GifPlayer::speedChanged, this, &GifImage::speedChanged);
    connect(player, &GifPlayer::statusChanged, this, &GifImage::statusChanged);
    connect(player, &GifPlayer::progressChanged, this, &GifImage::progressChanged);
    connect(player, &GifPlayer::backgroundColorChanged, this, &GifImage::backgroundColorChanged);
    connect(player, &GifPlayer::timingChanged, this, &GifImage::timingChanged);
    connect(player, &GifPlayer::motionPolicyChanged, this, &GifImage::motionPolicyChanged);
    connect(player, &GifPlayer::error, this, &GifImage::error);
    connect(player, &GifPlayer::sourceChanged, this, &GifImage::sourceChanged);
    // The implicit size lets an item without a width or height of its own take the GIF's: a 100 x
    // 50 GIF gives a 100 x 50 item.
    connect(player, &GifPlayer::resized, this, [this](const QSize& size) {
        setImplicitSize(size.width(), size.height());
        emit sourceSizeChanged(size);
    });
    // Each load ends with its frame count: a GIF that is to play starts then.
    connect(player, &GifPlayer::frameCountChanged, this, [this](int frames) {
        // The count was forwarded by an earlier connection, so a handler of frameCountChanged that
        // sets playing to false runs first and keeps the GIF from starting.
        if (frames > 0 && d->Playing) d->Play();
    });
    connect(player, &GifPlayer::finished, this, [this] {
        // The flag is cleared directly, since setPlaying would also call stop(). It must be false
        // before the signals go out: a handler that sets playing to true again would otherwise be
        // turned away by the equality check in setPlaying.
        d->Playing = false;
        emit playingChanged(false);
        emit finished();
    });
}

// Defaulted here because unique_ptr needs the complete Private to delete it, and the header only
// declares it.
GifImage::~GifImage() = default;

QUrl GifImage::source() const { return d->Player.url(); }
void GifImage::setSource(const QUrl& source) { d->Player.setUrl(source); }
QByteArray GifImage::data() const { return d->Player.data(); }
void GifImage::setData(const QByteArray& data) { d->Player.setData(data); }
bool GifImage::playing() const { return d->Playing; }

// Records the wish even when nothing is loaded; the frame count of the next load then starts the
// player. Playing is true from the start, so setting it to true on a new item does nothing.
void GifImage::setPlaying(bool playing) {
    if (playing == d->Playing) return;
    d->Playing = playing;
    if (playing) {
        d->Play();
    } else {
        d->Player.stop();
    }
    emit playingChanged(playing);
}

bool GifImage::paused() const { return d->Paused; }

void GifImage::setPaused(bool paused) {
    if (paused == d->Paused) return;
    d->Paused = paused;
    d->Player.setPaused(paused);
    emit pausedChanged(paused);
}

int GifImage::currentFrame() const { return d->Player.currentFrameNumber(); }
void GifImage::setCurrentFrame(int frameNumber) { d->Player.jumpToFrame(frameNumber); }
int GifImage::frameCount() const { return d->Player.frameCount(); }
int GifImage::speed() const { return d->Player.speed(); }
void GifImage::setSpeed(int percent) { d->Player.setSpeed(percent); }
LoadStatus GifImage::status() const { return d->Player.status(); }
qreal GifImage::progress() const { return d->Player.progress(); }
QString GifImage::errorString() const { return d->Player.errorString(); }
FitMode GifImage::fillMode() const { return d->Fill; }

void GifImage::setFillMode(FitMode mode) {
    if (mode == d->Fill) return;
    d->Fill = mode;
    // The repaint finds the image serial unchanged, so it only computes a new rectangle and keeps
    // the texture.
    update();
    emit fillModeChanged(mode);
}

bool GifImage::mirror() const { return d->Player.mirror() & Qt::Horizontal; }

void GifImage::setMirror(bool mirror) {
    if (mirror == this->mirror()) return;
    d->Player.setMirror(mirror ? Qt::Horizontal : Qt::Orientations());
    // Emitted here because the constructor forwards no mirror signal from the player.
    emit mirrorChanged(mirror);
}

QSize GifImage::sourceSize() const { return d->Player.frameSize(); }
QColor GifImage::backgroundColor() const { return d->Player.backgroundColor(); }
void GifImage::setBackgroundColor(const QColor& color) { d->Player.setBackgroundColor(color); }
TimingPolicy GifImage::timingPolicy() const { return d->Player.timingPolicy(); }
void GifImage::setTimingPolicy(TimingPolicy policy) { d->Player.setTimingPolicy(policy); }
MotionPolicy GifImage::motionPolicy() const { return d->Player.motionPolicy(); }
void GifImage::setMotionPolicy(MotionPolicy policy) { d->Player.setMotionPolicy(policy); }
int GifImage::loopOverride() const { return d->Player.loopOverride(); }
void GifImage::setLoopOverride(int passes) { d->Player.setLoopOverride(passes); }
int GifImage::delayFloor() const { return d->Player.delayFloor(); }
void GifImage::setDelayFloor(int ms) { d->Player.setDelayFloor(ms); }
int GifImage::fixedDelay() const { return d->Player.fixedDelay(); }
void GifImage::setFixedDelay(int ms) { d->Player.setFixedDelay(ms); }
int GifImage::textureUploads() const { return d->Uploads; }

// With a threaded render loop this runs on the render thread while the GUI thread is blocked,
// which is what permits reading d here. The call to resumeIfVisible is queued so that it runs
// later, on the player's own thread.
QSGNode* GifImage::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(old);
    const QImage image = d->Player.currentImage();
    if (image.isNull() || !window()) {
        // Deleting the node also deletes the texture it owns. Clearing the serial makes the next
        // image upload afresh.
        delete node;
        d->UploadedSerial = 0;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // With ownership the node deletes the old texture when a new one is set; without it every
        // frame change would leak one.
        node->setOwnsTexture(true);
        // A new node has no texture, so the serial is cleared to force an upload even if the image
        // is the one drawn before, as when the scene graph was torn down and rebuilt.
        d->UploadedSerial = 0;
    }
    // Only a changed frame makes a texture; the scene graph scales the one it has.
    if (d->UploadedSerial != d->Player.imageSerial()) {
        node->setTexture(window()->createTextureFromImage(image));
        d->UploadedSerial = d->Player.imageSerial();
        ++d->Uploads;
    }
    // Set on every call, because the fill mode, the item's size and smooth can change while the
    // image stays the same.
    node->setRect(FittedRect(d->Fill, image.size(), boundingRect()));
    node->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    // The player resumes once the scene is drawn again, in sight.
    QMetaObject::invokeMethod(&d->Player, &GifPlayer::resumeIfVisible, Qt::QueuedConnection);
    return node;
}

void GifImage::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    update();
}

void GifImage::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // ItemSceneChange also arrives when the item leaves its window; OnScreen then finds no window
    // and answers false.
    if (change == ItemVisibleHasChanged || change == ItemSceneChange) d->Player.resumeIfVisible();
}

void GifImage::mousePressEvent(QMouseEvent* event) {
    // The base class ignores the event, so under the other policies the click passes on to the
    // items beneath.
    if (d->Player.motionPolicy() != MotionPolicy::PlayOnClick) return QQuickItem::mousePressEvent(event);
    d->Player.click();
    event->accept();
}

void registerQmlTypes() {
    qmlRegisterType<GifImage>("Quillmere", 0, 2, "GifImage");
    qmlRegisterUncreatableMetaObject(quillmere::staticMetaObject, "Quillmere", 0, 2, "Gif",
                                     QStringLiteral("Gif holds the enums only"));
}

}  // namespace quillmere

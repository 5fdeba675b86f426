// SPDX-License-Identifier: MIT
#include "player/gif_player.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTimer>

#include <algorithm>

#include "movie/mirror_style.h"
#include "movie/movie.h"
#include "player/frame_image.h"
#include "player/frame_timing.h"
#include "player/gif_download.h"
#include "player/system_motion.h"
#include "platform/picture.h"

namespace quillmere {
namespace {

// A timer this far behind its due time (a suspended machine, a long stall of the event loop)
// starts afresh from now instead of racing through the frames it missed.
constexpr qint64 kCatchUpLimitMs = 1000;

// The two flags combine, so both orientations together give both style bits, and none gives 0.
int MirrorStyleOf(Qt::Orientations mirror) {
    return (mirror & Qt::Horizontal ? movie::kMirrorLeftRight : 0) | (mirror & Qt::Vertical ? movie::kMirrorTopBottom : 0);
}

}  // namespace

// The player's state and the steps behind its public calls. A source goes through ReplaceSource
// and one of the Load methods to LoadBytes, which fills Movie. While the state is Running, Tick
// moves the movie on, Shown reports the change, and Arm sets FrameTimer for the next due time.
// Drawing is left to currentImage, which works off ImageStale and Dirty. Movie counts frames from
// 1 and the public interface from 0, so conversions sit at the border between them.
struct GifPlayer::Private {
    explicit Private(GifPlayer* owner) : Q(owner) {}

    GifPlayer* Q;
    movie::Movie Movie;

    QString FileName;
    QUrl Url;
    QByteArray Data;
    LoadStatus Status = LoadStatus::Null;
    qreal Progress = 0;
    QString ErrorString;
    std::unique_ptr<QNetworkAccessManager> Network;
    // Declared after Network so that it is destroyed first: its destructor still aborts a reply
    // made by that manager.
    std::unique_ptr<player::GifDownload> Download;

    PlayState State = PlayState::NotRunning;
    int Speed = 100;
    int PassesPlayed = 0;
    TimingPolicy Timing = TimingPolicy::Control;
    MotionPolicy Motion = MotionPolicy::FollowSystem;
    // Stays set after a pause or the end of play, and is cleared when the motion policy changes.
    bool Clicked = false;  // PlayOnClick: a click asked for play
    int LoopOverride = -1;
    int DelayFloor = kDefaultDelayFloorMs;
    int FixedDelay = 0;
    Qt::Orientations Mirror;
    QColor Background;
    qint64 MemoryBudget = kDefaultMemoryBudget;
    int DecodingThreads = 0;

    // Frame times are measured from one clock: each due time is the last one plus the frame's
    // delay, so that the rounding of single timers never adds up over a long play.
    QTimer FrameTimer;
    QElapsedTimer Clock;
    // In milliseconds on Clock; meaningful once ScheduleFromNow has started that clock.
    qint64 DueMs = 0;
    std::function<bool()> Probe;
    // The state remains Running while this is set; FrameTimer is stopped and VisibilityPoll runs
    // in its place.
    bool Suspended = false;
    QTimer VisibilityPoll;

    mutable QImage Image, Scratch;
    // Goes together with Dirty: ImageChanged sets the one and widens the other, and currentImage
    // clears both after drawing.
    mutable bool ImageStale = true;
    mutable QRect Dirty;  // what the image lacks of the frame on show
    quint64 Serial = 0;

    // The movie's current frame is 0 when nothing is loaded, which is also why currentFrameNumber
    // gives -1 then.
    bool Loaded() const { return Movie.CurrentFrame() >= 1; }

    // Takes a frame number from 1. Speed is applied after the policy, so it can go below the
    // floor: a file delay of 20 ms under Control with a floor of 50 becomes 50, and 25 at 200
    // percent.
    int PlayedDelay(int frameNumber) const {
        return player::AtSpeed(player::PlayedDelayMs(Movie.Frame(frameNumber).Delay, Timing, DelayFloor, FixedDelay), Speed);
    }
    // PlayOnce wins over both the loop override and the file's count. A result of 0 means no end.
    int Passes() const {
        if (Motion == MotionPolicy::PlayOnce) return 1;
        return player::PassesToPlay(Timing, Movie.HasLoopBlock(), Movie.Loops(), LoopOverride);
    }
    // The system is asked on each call, so a changed setting counts at the next start; Tick does
    // not ask, and a running animation goes on.
    bool ReducedMotion() const { return Motion == MotionPolicy::FollowSystem && player::SystemPrefersReducedMotion(); }
    bool MotionAllowsPlay() const {
        if (Motion == MotionPolicy::Still) return false;
        if (Motion == MotionPolicy::PlayOnClick) return Clicked;
        return !ReducedMotion();
    }

    // The image changed within area of the screen (all of it unless given).
    void ImageChanged(QRect area = QRect()) {
        const QRect screen(QPoint(), Q->frameSize());
        area = area.isNull() ? screen : area & screen;
        Dirty |= area;
        ImageStale = true;
        // Views compare this number to tell whether their cached copy is old, so it must rise
        // before the signal reaches them.
        ++Serial;
        emit Q->updated(area);
    }

    // The field is set before the signal, so a slot that reads the state sees the new value;
    // setting the same state again emits nothing.
    void SetState(PlayState state) {
        if (state == State) return;
        State = state;
        emit Q->stateChanged(state);
    }

    void SetStatus(LoadStatus status) {
        if (status == Status) return;
        Status = status;
        emit Q->statusChanged(status);
    }

    void SetProgress(qreal progress) {
        if (progress == Progress) return;
        Progress = progress;
        emit Q->progressChanged(progress);
    }

    void Arm() {
        const qint64 now = Clock.elapsed();
        // Up to the limit, a late player catches up with zero waits. Beyond it the backlog is
        // dropped: due at 1050 with the clock at 5000, the due time becomes 5000 and the timer
        // fires at once.
        if (now - DueMs > kCatchUpLimitMs) DueMs = now;
        FrameTimer.start(static_cast<int>(std::max<qint64>(0, DueMs - now)));
    }

    // Gives the frame on show its whole delay again, counted from this moment. Used after a start,
    // a pause, a jump or a suspension, where the old due time no longer means anything.
    void ScheduleFromNow() {
        if (!Clock.isValid()) Clock.start();
        DueMs = Clock.elapsed() + PlayedDelay(Movie.CurrentFrame());
        Arm();
    }

    // Without a probe the player counts as visible.
    bool Visible() const { return !Probe || Probe(); }

    void Suspend() {
        FrameTimer.stop();
        Suspended = true;
        VisibilityPoll.start();
    }

    // Drops both timers: playback holds still until something schedules it again.
    void Halt() {
        FrameTimer.stop();
        VisibilityPoll.stop();
        Suspended = false;
    }

    // Called by the poll and by resumeIfVisible. It does nothing unless the player is suspended
    // and can be seen again, so extra calls do not disturb the running timer.
    void Resume() {
        if (!Suspended || !Visible()) return;
        Suspended = false;
        VisibilityPoll.stop();
        if (State == PlayState::Running) ScheduleFromNow();
    }

    // After every move of the frame on show.
    void Shown(const movie::FrameStep& step) {
        const movie::ScreenRect& changed = step.Changed;
        ImageChanged(changed.Empty() ? QRect(QPoint(), QSize(0, 0)) : QRect(changed.Left, changed.Top, changed.Width, changed.Height));
        emit Q->frameChanged(Movie.CurrentFrame() - 1);
    }

    // Runs when the delay of the frame on show is over. Visibility is tested before the step, so a
    // hidden player keeps its frame and does not count a pass.
    void Tick() {
        if (State != PlayState::Running || !Loaded()) return;
        if (!Visible()) {
            Suspend();
            return;
        }
        // On the last frame, a pass is complete only now that its delay has run out.
        if (Movie.CurrentFrame() >= Movie.FrameTotal()) {
            ++PassesPlayed;
            emit Q->passFinished(PassesPlayed);
            // Worked out at each pass end, so a new loop override or policy takes effect during
            // play. With 3 passes, the third end makes PassesPlayed 3 and stops here.
            const int passes = Passes();
            if (passes != 0 && PassesPlayed >= passes) {
                // The control ends its passes on frame 1 again; browsers keep the last frame.
                if (Timing == TimingPolicy::Control) Shown(Movie.Step());
                SetState(PlayState::NotRunning);
                emit Q->finished();
                return;
            }
        }
        Shown(Movie.Step());
        // Adds to the old due time rather than to now: a frame due at 1000 but handled at 1007,
        // followed by a delay of 50, is due at 1050, so the timer waits 43 ms.
        DueMs += PlayedDelay(Movie.CurrentFrame());
        Arm();
    }

    // Drops the download first, so that none of its signals can reach the player while it is being
    // emptied. The status is left to the caller.
    void Unload() {
        Download.reset();
        Halt();
        // Must be read before Reset, as it rests on the movie's current frame.
        const bool wasLoaded = Loaded();
        Movie.Reset();
        Movie.ClearImageNumbers();
        PassesPlayed = 0;
        ErrorString.clear();
        SetState(PlayState::NotRunning);
        if (wasLoaded) {
            Image = QImage();
            ImageChanged();
            emit Q->frameCountChanged(0);
        }
    }

    void Fail(const QString& message) {
        // Stored before the status changes, so that a slot on statusChanged can already read the
        // message.
        ErrorString = message;
        SetStatus(LoadStatus::Error);
        emit Q->error(message);
    }

    // Unloads the source on show and forgets it for the one assign sets; false when that is
    // empty, which leaves the player with nothing to load.
    template <typename Assign>
    bool ReplaceSource(Assign assign, bool empty) {
        Unload();
        FileName.clear();
        Url = QUrl();
        Data.clear();
        assign();
        emit Q->sourceChanged();
        SetProgress(0);
        if (empty) SetStatus(LoadStatus::Null);
        return !empty;
    }

    // The common end of all loads. It does not start playback: the movie is left on its first
    // frame with the state NotRunning.
    void LoadBytes(const QByteArray& bytes) {
        const QSize before = Q->frameSize();
        const movie::LoadResult result = Movie.Load(
            std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())),
            uint64_t(std::max<qint64>(MemoryBudget, 0)), DecodingThreads);
        if (result != movie::LoadResult::Loaded) {
            Fail(QString::fromUtf8(std::string(movie::to_string(result)).c_str()));
            return;
        }
        // The mirror setting outlives the source, so it is applied to the new frames before any
        // signal invites a view to fetch the image.
        if (Mirror) Movie.MirrorFrames(MirrorStyleOf(Mirror), false, true);
        SetProgress(1);
        SetStatus(LoadStatus::Ready);
        ImageChanged();
        emit Q->frameCountChanged(Movie.FrameTotal());
        if (Q->frameSize() != before) emit Q->resized(Q->frameSize());
        emit Q->frameChanged(0);
    }

    void LoadFile(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            Fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
            return;
        }
        // Checked before reading, so that an oversized file is not pulled into memory.
        if (file.size() > MemoryBudget) {
            Fail(QStringLiteral("%1 is over the memory budget").arg(path));
            return;
        }
        LoadBytes(file.readAll());
    }

    // Local files, resources and plain paths load before this returns; http and https only start a
    // download and finish from its signals.
    void LoadUrl(const QUrl& url) {
        if (url.isLocalFile()) return LoadFile(url.toLocalFile());
        // Qt opens resources by a colon path: qrc:/art/a.gif becomes :/art/a.gif.
        if (url.scheme() == QLatin1String("qrc")) return LoadFile(QLatin1Char(':') + url.path());
        if (url.scheme().isEmpty()) return LoadFile(url.path());
        if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
            Fail(QStringLiteral("no way to read %1").arg(url.toString()));
            return;
        }
        if (!Network) Network = std::make_unique<QNetworkAccessManager>();
        SetStatus(LoadStatus::Loading);
        Download = std::make_unique<player::GifDownload>(*Network, url, MemoryBudget);
        connect(Download.get(), &player::GifDownload::progress, Q, [this](qint64 received, qint64 total) {
            // With an unknown length the total is -1 and the progress stays where it was.
            if (total > 0) SetProgress(std::min<qreal>(qreal(received) / qreal(total), 1));
        });
        connect(Download.get(), &player::GifDownload::finished, Q, [this](const QByteArray& body) {
            // Ownership is given up before loading, so a slot that sets a new source finds no
            // download to destroy in the middle of its own signal. Deletion is deferred because
            // body belongs to the download and is still needed below.
            Download.release()->deleteLater();
            LoadBytes(body);
        });
        connect(Download.get(), &player::GifDownload::failed, Q, [this](const QString& reason) {
            // Released first for the same reason: Fail emits signals whose slots may set another
            // source.
            Download.release()->deleteLater();
            Fail(reason);
        });
    }
};

GifPlayer::GifPlayer(QObject* parent) : QObject(parent), d(std::make_unique<Private>(this)) {
    // Single shot, as each frame has its own delay and Arm must be called for every one.
    d->FrameTimer.setSingleShot(true);
    d->FrameTimer.setTimerType(Qt::PreciseTimer);
    connect(&d->FrameTimer, &QTimer::timeout, this, [this] { d->Tick(); });
    d->VisibilityPoll.setInterval(kVisibilityPollMs);
    connect(&d->VisibilityPoll, &QTimer::timeout, this, [this] { d->Resume(); });
}

// Defined here, where Private is a complete type, as its unique_ptr needs to delete it.
GifPlayer::~GifPlayer() = default;

// ---- The source

void GifPlayer::setFileName(const QString& fileName) {
    if (fileName == d->FileName && !d->FileName.isEmpty()) return;  // the source on show, or on its way
    if (d->ReplaceSource([&] { d->FileName = fileName; }, fileName.isEmpty())) d->LoadFile(fileName);
}

QString GifPlayer::fileName() const { return d->FileName; }

void GifPlayer::setData(const QByteArray& data) {
    if (data == d->Data && !d->Data.isEmpty()) return;  // the source on show, or on its way
    if (d->ReplaceSource([&] { d->Data = data; }, data.isEmpty())) d->LoadBytes(data);
}

QByteArray GifPlayer::data() const { return d->Data; }

void GifPlayer::setUrl(const QUrl& url) {
    if (url == d->Url && !d->Url.isEmpty()) return;  // the source on show, or on its way
    if (d->ReplaceSource([&] { d->Url = url; }, url.isEmpty())) d->LoadUrl(url);
}

QUrl GifPlayer::url() const { return d->Url; }
LoadStatus GifPlayer::status() const { return d->Status; }
qreal GifPlayer::progress() const { return d->Progress; }
QString GifPlayer::errorString() const { return d->ErrorString; }

// ---- Playback

void GifPlayer::start() {
    // A movie of one frame never enters Running, and a policy that forbids motion makes this a
    // silent no-op.
    if (!d->Loaded() || d->Movie.FrameTotal() < 2 || d->State == PlayState::Running || !d->MotionAllowsPlay()) return;
    // From Paused this carries on: the pass count is kept and started is not emitted.
    const bool fresh = d->State == PlayState::NotRunning;
    if (fresh) d->PassesPlayed = 0;
    d->SetState(PlayState::Running);
    if (fresh) emit started();
    if (!d->Visible()) return d->Suspend();
    d->ScheduleFromNow();
}

void GifPlayer::stop() {
    d->Halt();
    d->PassesPlayed = 0;
    // Movie frame 1 is the public frame 0; when it is already on show, no frame change is
    // reported.
    if (d->Loaded() && d->Movie.CurrentFrame() != 1) {
        d->Shown(d->Movie.SeekTo(1));
    }
    d->SetState(PlayState::NotRunning);
}

// Only moves between Running and Paused, so unpausing a stopped player does not start it. The pass
// count is kept.
void GifPlayer::setPaused(bool paused) {
    if (paused && d->State == PlayState::Running) {
        d->Halt();
        d->SetState(PlayState::Paused);
    } else if (!paused && d->State == PlayState::Paused) {
        d->SetState(PlayState::Running);
        if (!d->Visible()) return d->Suspend();
        d->ScheduleFromNow();
    }
}

bool GifPlayer::jumpToFrame(int frameNumber) {
    if (!d->Loaded() || frameNumber < 0 || frameNumber >= d->Movie.FrameTotal()) return false;
    if (frameNumber + 1 != d->Movie.CurrentFrame()) {
        d->Shown(d->Movie.SeekTo(frameNumber + 1));
    }
    // A suspended player must not get its frame timer back here; Resume schedules the new frame
    // once the view is visible.
    if (d->State == PlayState::Running && !d->Suspended) d->ScheduleFromNow();
    return true;
}

bool GifPlayer::jumpToNextFrame() {
    if (!d->Loaded()) return false;
    // The movie's number, counted from 1, is already the next frame's number counted from 0. Of 5
    // frames, 2 leads to public frame 2, and 5 % 5 wraps to 0.
    return jumpToFrame(d->Movie.CurrentFrame() % d->Movie.FrameTotal());
}

PlayState GifPlayer::state() const { return d->State; }
int GifPlayer::currentFrameNumber() const { return d->Movie.CurrentFrame() - 1; }
int GifPlayer::frameCount() const { return d->Movie.FrameTotal(); }

int GifPlayer::loopCount() const {
    if (!d->Loaded()) return 0;
    const int passes = d->Passes();
    // Turns passes into repeats: 3 passes are 2 loops, one pass is 0, and endless play is -1.
    return passes == 0 ? -1 : passes - 1;
}

int GifPlayer::nextFrameDelay() const { return d->Loaded() ? d->PlayedDelay(d->Movie.CurrentFrame()) : 0; }
int GifPlayer::speed() const { return d->Speed; }

void GifPlayer::setSpeed(int percent) {
    percent = std::max(percent, 1);
    if (percent == d->Speed) return;
    // A timer already running keeps its due time; the new speed counts from the next delay worked
    // out. The timing setters below behave alike.
    d->Speed = percent;
    emit speedChanged(percent);
}

int GifPlayer::passesPlayed() const { return d->PassesPlayed; }

// ---- The image

QImage GifPlayer::currentImage() const {
    if (!d->Loaded()) return {};
    // Drawing waits until someone asks, so several changes between two calls cost one draw over
    // their united area.
    if (d->ImageStale) {
        player::DrawShownFrame(d->Movie, d->Background, d->Image, d->Scratch, d->Dirty);
        d->ImageStale = false;
        d->Dirty = QRect();
    }
    return d->Image;
}

QSize GifPlayer::frameSize() const { return {d->Movie.ScreenWidth(), d->Movie.ScreenHeight()}; }
quint64 GifPlayer::imageSerial() const { return d->Serial; }

GifFrameInfo GifPlayer::frameInfo(int frameNumber) const {
    if (!d->Loaded() || frameNumber < 0 || frameNumber >= d->Movie.FrameTotal()) return {};
    const FrameRecord& frame = d->Movie.Frame(frameNumber + 1);
    return {QRect(frame.Left, frame.Top, frame.Width, frame.Height), frame.Delay, d->PlayedDelay(frameNumber + 1),
            frame.Disposal, frame.HasTransparency != 0, frame.TransparentIndex, frame.ColorTableIndex};
}

int GifPlayer::fileLoopCount() const { return d->Movie.Loops(); }
bool GifPlayer::hasLoopBlock() const { return d->Movie.HasLoopBlock(); }

// ---- Policies and options

TimingPolicy GifPlayer::timingPolicy() const { return d->Timing; }

void GifPlayer::setTimingPolicy(TimingPolicy policy) {
    if (policy == d->Timing) return;
    d->Timing = policy;
    emit timingChanged();
}

MotionPolicy GifPlayer::motionPolicy() const { return d->Motion; }

void GifPlayer::setMotionPolicy(MotionPolicy policy) {
    if (policy == d->Motion) return;
    d->Motion = policy;
    // Without this, an earlier click would let a later return to PlayOnClick play unasked.
    // Switching to PlayOnClick during play therefore stops on the poster frame.
    d->Clicked = false;
    // A policy that holds the animation still shows the poster frame.
    if (!d->MotionAllowsPlay() && d->State != PlayState::NotRunning) stop();
    emit motionPolicyChanged(policy);
}

bool GifPlayer::motionAllowsPlay() const { return d->MotionAllowsPlay(); }

void GifPlayer::click() {
    if (d->Motion != MotionPolicy::PlayOnClick) return;
    if (d->State == PlayState::Running) return setPaused(true);
    // Set before start, which asks MotionAllowsPlay and would refuse otherwise.
    d->Clicked = true;
    if (d->State == PlayState::Paused) return setPaused(false);
    start();
}

int GifPlayer::loopOverride() const { return d->LoopOverride; }

void GifPlayer::setLoopOverride(int passes) {
    // Every negative value becomes -1, the file's own count, before the comparison, so equal
    // settings emit no signal.
    passes = std::max(passes, -1);
    if (passes == d->LoopOverride) return;
    d->LoopOverride = passes;
    emit timingChanged();
}

int GifPlayer::delayFloor() const { return d->DelayFloor; }

void GifPlayer::setDelayFloor(int ms) {
    ms = std::max(ms, 0);
    if (ms == d->DelayFloor) return;
    d->DelayFloor = ms;
    emit timingChanged();
}

int GifPlayer::fixedDelay() const { return d->FixedDelay; }

void GifPlayer::setFixedDelay(int ms) {
    ms = std::max(ms, 0);
    if (ms == d->FixedDelay) return;
    d->FixedDelay = ms;
    emit timingChanged();
}

Qt::Orientations GifPlayer::mirror() const { return d->Mirror; }

void GifPlayer::setMirror(Qt::Orientations orientations) {
    if (orientations == d->Mirror) return;
    d->Mirror = orientations;
    if (d->Loaded()) {
        d->Movie.MirrorFrames(MirrorStyleOf(orientations), false, true);
        d->ImageChanged();
    }
    emit mirrorChanged(orientations);
}

QColor GifPlayer::backgroundColor() const { return d->Background; }

void GifPlayer::setBackgroundColor(const QColor& color) {
    if (color == d->Background) return;
    d->Background = color;
    if (d->Loaded()) d->ImageChanged();
    emit backgroundColorChanged(color);
}

qint64 GifPlayer::memoryBudget() const { return d->MemoryBudget; }

void GifPlayer::setMemoryBudget(qint64 bytes) {
    bytes = std::max<qint64>(bytes, 0);
    if (bytes == d->MemoryBudget) return;
    d->MemoryBudget = bytes;
    emit memoryBudgetChanged(bytes);
}

int GifPlayer::decodingThreads() const { return d->DecodingThreads; }

void GifPlayer::setDecodingThreads(int threads) {
    threads = std::max(threads, 0);
    if (threads == d->DecodingThreads) return;
    d->DecodingThreads = threads;
    emit decodingThreadsChanged(threads);
}

// ---- Colour tables

QList<QRgb> GifPlayer::colorTable(int index) const {
    QList<QRgb> colors;
    // Entries are made opaque for QRgb: 0x00ff8000 becomes 0xffff8000. setColorTable strips the
    // alpha again.
    for (const uint32_t entry : d->Movie.ReadPalette(index)) colors.append(entry | 0xff000000u);
    return colors;
}

bool GifPlayer::setColorTable(int index, const QList<QRgb>& colors) {
    std::vector<int32_t> entries;
    entries.reserve(size_t(colors.size()));
    for (const QRgb color : colors) entries.push_back(static_cast<int32_t>(color & 0x00ffffffu));
    // When the movie refuses the table, the image is not marked as changed.
    if (!d->Movie.WritePalette(index, entries)) return false;
    d->ImageChanged();
    return true;
}

int GifPlayer::colorTableCount() const { return static_cast<int>(d->Movie.Tables().ColorTables.size()); }

bool GifPlayer::cacheColorTables() { return d->Movie.CacheColorTables(); }

bool GifPlayer::restoreColorTables(bool releaseCache) {
    if (!d->Movie.RestoreColorTables(releaseCache)) return false;
    d->ImageChanged();
    return true;
}

QByteArray GifPlayer::currentFrameGif() const {
    if (!d->Loaded()) return {};
    const std::unique_ptr<platform::Picture> picture = d->Movie.FrameToPicture(d->Movie.CurrentFrame());
    if (!picture) return {};
    const std::span<const uint8_t> bytes = picture->Bytes();
    // Copies the bytes, since the picture that holds them is destroyed on return.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// ---- Visibility

void GifPlayer::setVisibilityProbe(std::function<bool()> probe) { d->Probe = std::move(probe); }
void GifPlayer::resumeIfVisible() { d->Resume(); }
bool GifPlayer::suspended() const { return d->Suspended; }

}  // namespace quillmere

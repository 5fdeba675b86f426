// SPDX-License-Identifier: MIT
// The GIF widget: its properties and their change signals, loading, the order of its playback
// signals, timing and motion policies, exact seek, the pause out of sight, and what it paints.
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QMetaProperty>
#include <QScrollArea>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gif_fixtures.h"
#include "player/fit_geometry.h"
#include "widgets/gif_view.h"

namespace quillmere {
namespace {

using testing::RedGreenBlue;
using testing::SolidFrames;

// Every signal of interest, in the order it came.
struct SignalLog {
    // The lambdas capture this and nothing disconnects them, so the log must stay at its address
    // for as long as the view may emit.
    explicit SignalLog(GifView& view) {
        QObject::connect(&view, &GifView::stateChanged, [this](PlayState s) {
            // The enum's key gives readable entries such as "state Running", which the tests
            // compare as text.
            Events.push_back(std::string("state ") + QMetaEnum::fromType<PlayState>().valueToKey(int(s)));
        });
        QObject::connect(&view, &GifView::started, [this] { Events.push_back("started"); });
        QObject::connect(&view, &GifView::finished, [this] { Events.push_back("finished"); });
        QObject::connect(&view, &GifView::passFinished, [this](int n) { Events.push_back("pass " + std::to_string(n)); });
        QObject::connect(&view, &GifView::frameChanged, [this](int n) { Events.push_back("frame " + std::to_string(n)); });
    }
    // Hands over the events and leaves the list empty, so each check sees just what came since the
    // previous Take.
    std::vector<std::string> Take() { return std::exchange(Events, {}); }
    std::vector<std::string> Events;
};

// The coordinates are those of the GIF's own screen, 4x2 in these fixtures, whatever the size of
// the widget.
QRgb Pixel(const GifView& view, int x, int y) { return view.currentImage().pixel(x, y); }

TEST(GifViewProperties, EveryWritablePropertyReadsBackAndSignalsOnceOnChange) {
    QTemporaryDir dir;
    const QString file = dir.filePath("a.gif");
    {
        // The inner scope closes the file, so its bytes are written out before the fileName and
        // url cases load it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(RedGreenBlue());
    }
    struct Case {
        const char* Name;
        QVariant Value;
    };
    const std::vector<Case> cases = {
        {"fileName", file},
        {"url", QUrl::fromLocalFile(file)},
        {"data", RedGreenBlue()},
        {"speed", 250},
        {"fitMode", QVariant::fromValue(FitMode::Fill)},
        {"scaling", QVariant::fromValue(Scaling::Fast)},
        {"mirror", QVariant::fromValue(Qt::Orientations(Qt::Horizontal))},
        {"backgroundColor", QColor(Qt::yellow)},
        {"timingPolicy", QVariant::fromValue(TimingPolicy::Browser)},
        {"motionPolicy", QVariant::fromValue(MotionPolicy::Still)},
        {"loopOverride", 3},
        {"delayFloor", 20},
        {"fixedDelay", 70},
        {"memoryBudget", qint64{1} << 20},
        {"decodingThreads", 2},
    };
    const QMetaObject* meta = &GifView::staticMetaObject;
    std::vector<std::string> unlisted;
    // Starting at QWidget's property count leaves out what is inherited, so the loop covers the
    // properties GifView adds.
    for (int i = QWidget::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        EXPECT_TRUE(property.hasNotifySignal()) << property.name();
        if (!property.isWritable()) continue;
        const auto it = std::find_if(cases.begin(), cases.end(), [&](const Case& c) { return property.name() == std::string(c.Name); });
        // Collecting the name instead of ignoring it makes a new writable property fail this test
        // until a case is added.
        if (it == cases.end()) {
            unlisted.push_back(property.name());
            continue;
        }
        // A new view for each property starts from the defaults, so the first write is a change
        // unless the case repeats a default.
        GifView view;
        QSignalSpy changed(&view, property.notifySignal());
        ASSERT_TRUE(property.write(&view, it->Value)) << it->Name;
        EXPECT_EQ(property.read(&view), it->Value) << it->Name;
        EXPECT_GE(changed.count(), 1) << it->Name;
        // One write may signal more than once, so the count after it is the base: writing the same
        // value again must not raise it.
        const int count = changed.count();
        property.write(&view, it->Value);
        EXPECT_EQ(changed.count(), count) << it->Name << " signalled again for the same value";
    }
    // front() is evaluated only when the list is not empty, since the message is built on failure.
    EXPECT_TRUE(unlisted.empty()) << "writable properties without a case: " << unlisted.front();
}

TEST(GifViewProperties, ReadOnlyPropertiesDescribeTheLoadedFile) {
    GifView view;
    EXPECT_EQ(view.status(), LoadStatus::Null);
    EXPECT_EQ(view.currentFrameNumber(), -1);
    QSignalSpy resized(&view, &GifView::resized);
    // setData loads before it returns: the checks below read the frames without running the event
    // loop. The delays are 5 and 7 hundredths, 50 and 70 ms.
    view.setData(SolidFrames({Qt::red, Qt::green}, {5, 7}, 3));
    EXPECT_EQ(view.status(), LoadStatus::Ready);
    EXPECT_EQ(view.progress(), 1.0);
    EXPECT_EQ(view.frameCount(), 2);
    EXPECT_EQ(view.currentFrameNumber(), 0);
    EXPECT_EQ(view.frameSize(), QSize(4, 2));
    EXPECT_EQ(resized.count(), 1);
    EXPECT_EQ(view.loopCount(), 2);        // 3 passes, the control's reading
    EXPECT_EQ(view.nextFrameDelay(), 50);  // 50 ms floor over 50 ms
    EXPECT_EQ(view.frameInfo(1).delayMs, 70);
    EXPECT_EQ(view.frameInfo(1).rect, QRect(0, 0, 4, 2));
    EXPECT_EQ(view.frameInfo(1).disposal, 1);
    EXPECT_EQ(Pixel(view, 0, 0), qRgb(255, 0, 0));
}

TEST(GifViewLoad, RefusedBytesFailWithAReasonAndLeaveTheViewEmpty) {
    struct Case {
        const char* What;
        QByteArray Bytes;
        qint64 Budget;
    };
    const std::vector<Case> cases = {
        {"not a GIF", QByteArray("PNG and more"), GifPlayer::kDefaultMemoryBudget},
        {"over the budget", RedGreenBlue(), 64},
    };
    for (const Case& c : cases) {
        GifView view;
        // A good GIF is loaded first, so the empty view expected below shows that a failed load
        // drops the earlier frames as well.
        view.setData(testing::HalfTransparent());
        // The budget changes between the two loads, so the 64 bytes of the second case apply to
        // the GIF that should fail and not to the one before it.
        view.setMemoryBudget(c.Budget);
        QSignalSpy failed(&view, &GifView::error);
        view.setData(c.Bytes);
        EXPECT_EQ(view.status(), LoadStatus::Error) << c.What;
        // This one asserts, because the lines below take front() of the spy, which needs an entry.
        ASSERT_EQ(failed.count(), 1) << c.What;
        EXPECT_FALSE(failed.front().front().toString().isEmpty()) << c.What;
        EXPECT_EQ(view.errorString(), failed.front().front().toString());
        EXPECT_EQ(view.frameCount(), 0) << c.What;
        EXPECT_TRUE(view.currentImage().isNull()) << c.What;
    }
    GifView missing;
    // A path that cannot be opened ends in Error before setFileName returns, without a wait.
    missing.setFileName("/no/such/file.gif");
    EXPECT_EQ(missing.status(), LoadStatus::Error);
}

TEST(GifViewPlayback, SignalsComeInOrderForPlayPauseStopAndFinish) {
    GifView view;
    view.setData(SolidFrames({Qt::red, Qt::green}, {2, 2}, 1));
    view.setFixedDelay(1);
    view.show();
    SignalLog log(view);

    view.start();
    // The state changes before started is sent. Resuming from a pause, below, reports the state
    // alone and sends no second started.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"state Running", "started"}));
    view.setPaused(true);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"state Paused"}));
    view.setPaused(false);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"state Running"}));
    // Playback has to be on frame 1 before stop(), or the rewind would have no frame change to
    // report.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.currentFrameNumber() == 1; }));
    view.stop();
    // stop() rewinds first and then leaves Running, so a listener to the state change already
    // finds frame 0 on show.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"frame 1", "frame 0", "state NotRunning"}));

    // One pass under the control's timing ends on frame 0 again.
    QSignalSpy finished(&view, &GifView::finished);
    view.start();
    ASSERT_TRUE(finished.wait(2000));
    // At the natural end the pass is reported before the rewind to frame 0, and finished comes
    // last, once the state is NotRunning.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"state Running", "started", "frame 1", "pass 1", "frame 0",
                                                    "state NotRunning", "finished"}));
    EXPECT_EQ(view.state(), PlayState::NotRunning);
}

// Control raises a raw delay to the floor: 2 hundredths are 20 ms and play as 50, while 80 ms stay
// 80. Browser ignores the floor, plays 0 and 10 ms as 100, and keeps 20 ms. A fixed delay replaces
// the result, and speed divides last: 80 ms at 200 percent play as 40, a fixed 30 at 50 percent as
// 60.
TEST(GifViewTiming, DelaysFollowThePolicyTheOptionsAndTheSpeed) {
    struct Case {
        TimingPolicy Policy;
        int RawCs, Floor, Fixed, Speed, PlayedMs;
    };
    const std::vector<Case> cases = {
        {TimingPolicy::Control, 0, 50, 0, 100, 50},   {TimingPolicy::Control, 2, 50, 0, 100, 50},
        {TimingPolicy::Control, 8, 50, 0, 100, 80},   {TimingPolicy::Control, 2, 10, 0, 100, 20},
        {TimingPolicy::Browser, 0, 50, 0, 100, 100},  {TimingPolicy::Browser, 1, 50, 0, 100, 100},
        {TimingPolicy::Browser, 2, 50, 0, 100, 20},   {TimingPolicy::Browser, 8, 50, 0, 200, 40},
        {TimingPolicy::Control, 8, 50, 30, 100, 30},  {TimingPolicy::Browser, 0, 50, 30, 50, 60},
    };
    for (const Case& c : cases) {
        GifView view;
        // Both frames get the same raw delay, so the current frame and frame 1 can be checked
        // against one expected value.
        view.setData(SolidFrames({Qt::red, Qt::green}, {c.RawCs, c.RawCs}));
        view.setTimingPolicy(c.Policy);
        view.setDelayFloor(c.Floor);
        view.setFixedDelay(c.Fixed);
        view.setSpeed(c.Speed);
        EXPECT_EQ(view.nextFrameDelay(), c.PlayedMs) << "raw " << c.RawCs * 10 << " ms, policy " << int(c.Policy);
        EXPECT_EQ(view.frameInfo(1).playedDelayMs, c.PlayedMs);
    }
}

// loopCount is the number of repeats after the first pass, with -1 for endless. Control reads the
// file's 2 as two passes, which gives 1; Browser reads it as two repeats, which gives 2. Without a
// loop block Control plays for ever and Browser plays once, giving 0.
TEST(GifViewTiming, PassesFollowThePolicyAndTheOverride) {
    struct Case {
        TimingPolicy Policy;
        std::optional<int> FileLoops;
        int Override, LoopCount;
    };
    const std::vector<Case> cases = {
        {TimingPolicy::Control, std::nullopt, -1, -1}, {TimingPolicy::Control, 0, -1, -1},
        {TimingPolicy::Control, 2, -1, 1},             {TimingPolicy::Browser, std::nullopt, -1, 0},
        {TimingPolicy::Browser, 0, -1, -1},            {TimingPolicy::Browser, 2, -1, 2},
        {TimingPolicy::Browser, 2, 5, 4},              {TimingPolicy::Control, 2, 0, -1},
    };
    for (const Case& c : cases) {
        GifView view;
        view.setData(SolidFrames({Qt::red, Qt::green}, {2, 2}, c.FileLoops));
        view.setTimingPolicy(c.Policy);
        // An override of -1 leaves the file's count in charge. Any other value counts passes under
        // either policy: 5 gives 4 repeats, and 0 gives -1, endless.
        view.setLoopOverride(c.Override);
        EXPECT_EQ(view.loopCount(), c.LoopCount) << "loops " << c.FileLoops.value_or(-1) << " override " << c.Override;
    }
}

TEST(GifViewTiming, BrowserPassesEndOnTheLastFrame) {
    GifView view;
    view.setData(SolidFrames({Qt::red, Qt::green, Qt::blue}, {2, 2, 2}, 1));
    view.setTimingPolicy(TimingPolicy::Browser);  // loop count 1: two passes
    view.setFixedDelay(1);
    view.show();
    QSignalSpy finished(&view, &GifView::finished);
    QSignalSpy passes(&view, &GifView::passFinished);
    view.start();
    ASSERT_TRUE(finished.wait(2000));
    EXPECT_EQ(passes.count(), 2);
    // Browser timing stays on the last frame, index 2, where Control timing would have gone back
    // to frame 0.
    EXPECT_EQ(view.currentFrameNumber(), 2);
}

TEST(GifViewTiming, FramesKeepToTheirScheduleOverALongPlay) {
    // 40 frames of 10 ms from one time base take about 400 ms; timers armed one after another
    // from each tick would add each tick's lateness. Only the lower bound is firm: a loaded
    // machine may run late, never early.
    GifView view;
    // SolidFrames writes an endless loop by default, which this test needs: two frames reach 40
    // changes only after 20 passes.
    view.setData(SolidFrames({Qt::red, Qt::green}, {1, 1}));
    view.setTimingPolicy(TimingPolicy::Browser);
    view.setFixedDelay(10);
    view.show();
    QElapsedTimer clock;
    // The clock starts before start(), so the measured time cannot be shorter than the playback.
    // The bound of 390 ms leaves one 10 ms frame of slack below the nominal 400.
    clock.start();
    int frames = 0;
    QObject::connect(&view, &GifView::frameChanged, [&] { ++frames; });
    view.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames >= 40; }, 5000));
    EXPECT_GE(clock.elapsed(), 390);
}

// start() is called in each case, so a view that should hold has to refuse it. Animate and
// PlayOnce run even with reduced motion asked for; Still and PlayOnClick hold even without it;
// FollowSystem goes by the variable.
TEST(GifViewMotion, EachPolicyPlaysOrHoldsThePosterFrame) {
    struct Case {
        MotionPolicy Policy;
        const char* ReducedMotion;
        bool Plays;
    };
    const std::vector<Case> cases = {
        {MotionPolicy::FollowSystem, "0", true}, {MotionPolicy::FollowSystem, "1", false},
        {MotionPolicy::Animate, "1", true},      {MotionPolicy::Still, "0", false},
        {MotionPolicy::PlayOnClick, "0", false}, {MotionPolicy::PlayOnce, "1", true},
    };
    for (const Case& c : cases) {
        // The variable is set before the view is built, so it holds whenever the view looks it up.
        qputenv("QUILLMERE_REDUCED_MOTION", c.ReducedMotion);
        GifView view;
        view.setData(RedGreenBlue());
        view.setMotionPolicy(c.Policy);
        view.show();
        view.start();
        EXPECT_EQ(view.state() == PlayState::Running, c.Plays) << int(c.Policy) << " reduced " << c.ReducedMotion;
        // No events are processed after start(), so a playing view is still on frame 0 like a
        // holding one.
        EXPECT_EQ(view.currentFrameNumber(), 0);
    }
    // The environment belongs to the whole process, so tests run later would otherwise inherit the
    // last case's "1".
    qputenv("QUILLMERE_REDUCED_MOTION", "0");
}

TEST(GifViewMotion, PlayOnceEndsAfterOnePassAndAClickPlaysAndPauses) {
    GifView once;
    once.setData(RedGreenBlue());  // loops for ever
    once.setMotionPolicy(MotionPolicy::PlayOnce);
    once.setFixedDelay(1);
    once.show();
    QSignalSpy finished(&once, &GifView::finished);
    once.start();
    ASSERT_TRUE(finished.wait(2000));
    // The policy outranks the file: RedGreenBlue loops for ever, yet the count reads 0 repeats.
    EXPECT_EQ(once.loopCount(), 0);

    GifView clicked;
    clicked.setData(RedGreenBlue());
    clicked.setMotionPolicy(MotionPolicy::PlayOnClick);
    clicked.resize(40, 20);
    clicked.show();
    // The click needs a window that is really on screen. The first click starts playback without a
    // call to start(), and the second pauses it rather than stopping it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&clicked));
    QTest::mouseClick(&clicked, Qt::LeftButton);
    EXPECT_EQ(clicked.state(), PlayState::Running);
    QTest::mouseClick(&clicked, Qt::LeftButton);
    EXPECT_EQ(clicked.state(), PlayState::Paused);
}

// Frames shown while hidden: none, and playback goes on from where it was.
void ExpectPauseOutOfSight(GifView& view, const std::function<void()>& hide, const std::function<void()>& reveal) {
    // Four frames in an endless loop give each position a distinct successor, so the first frame
    // after revealing tells going on from starting over.
    view.setData(SolidFrames({Qt::red, Qt::green, Qt::blue, Qt::white}, {1, 1, 1, 1}));
    view.setFixedDelay(5);
    view.start();
    // Hiding at frame 2 instead of 0 keeps a restart from looking like a resume.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.currentFrameNumber() == 2; }));
    hide();
    QTest::qWait(30);  // a tick finds it out of sight
    // The position is read after the short wait, since a tick already due may still move it while
    // the view is being hidden.
    const int held = view.currentFrameNumber();
    QSignalSpy frames(&view, &GifView::frameChanged);
    // At 5 ms a frame, 100 ms would bring about 20 changes if playback went on.
    QTest::qWait(100);
    EXPECT_EQ(frames.count(), 0) << "frames advanced out of sight";
    // The pause out of sight is internal: the state still reads Running, unlike after
    // setPaused(true).
    EXPECT_EQ(view.state(), PlayState::Running);
    reveal();
    ASSERT_TRUE(frames.wait(2000));
    // The first frame sent after the reveal follows the held one and wraps at the end: held 2
    // gives 3, held 3 gives 0.
    EXPECT_EQ(frames.front().front().toInt(), (held + 1) % 4);
}

TEST(GifViewVisibility, PausesWhileHiddenAndPlaysOnFromTheSameFrame) {
    GifView view;
    view.show();
    ExpectPauseOutOfSight(view, [&] { view.hide(); }, [&] { view.show(); });
}

TEST(GifViewVisibility, PausesWhileScrolledOutOfView) {
    QScrollArea area;
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* spacer = new QWidget;
    // The spacer makes the content more than 2000 pixels high, so a scroll position of 1500 is
    // within range and puts the 50-pixel view above the visible part.
    spacer->setFixedSize(50, 2000);
    auto* view = new GifView;
    view->setFixedSize(50, 50);
    layout->addWidget(view);
    layout->addWidget(spacer);
    // The content is handed over with its layout filled, and the area then owns it, along with the
    // view and the spacer inside; none of them is deleted by hand.
    area.setWidget(content);
    area.resize(100, 200);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    ExpectPauseOutOfSight(*view, [&] { area.verticalScrollBar()->setValue(1500); },
                          [&] { area.verticalScrollBar()->setValue(0); });
}

TEST(GifViewSeek, JumpsShowWhatPlayingToTheFrameShowsOnTheCorpus) {
    const QString corpus = QStringLiteral(QM_CORPUS_DIR);
    // Without the corpus's manifest the test is skipped rather than failed.
    if (!QDir(corpus).exists("MANIFEST.tsv")) GTEST_SKIP() << "no corpus at " << QM_CORPUS_DIR;
    int files = 0;
    QDirIterator it(corpus, {"*.gif"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains("/_refs/")) continue;
        GifView view;
        view.setFileName(path);
        // Files that do not load or have a single frame offer nothing to seek, and the limit of 64
        // bounds the images held for each file.
        if (view.status() != LoadStatus::Ready || view.frameCount() < 2 || view.frameCount() > 64) continue;
        ++files;
        std::vector<QImage> played;
        for (int frame = 0; frame < view.frameCount(); ++frame) {
            if (frame > 0) view.jumpToNextFrame();
            // copy() makes a deep copy, so the reference stays as it was even if the view draws
            // later frames into the same buffer.
            played.push_back(view.currentImage().copy());
        }
        // Backward from the end, then every other frame forward.
        for (int frame = view.frameCount() - 1; frame >= 0; --frame) {
            // Going backward, the frame asked for comes before the one on show, so it cannot be
            // reached by drawing onward from the current picture. The loop below then skips a
            // frame at each step, so the frames between must still take effect.
            ASSERT_TRUE(view.jumpToFrame(frame));
            ASSERT_EQ(view.currentImage(), played[size_t(frame)]) << path.toStdString() << " frame " << frame;
        }
        for (int frame = 1; frame < view.frameCount(); frame += 2) {
            ASSERT_TRUE(view.jumpToFrame(frame));
            ASSERT_EQ(view.currentImage(), played[size_t(frame)]) << path.toStdString() << " frame " << frame;
        }
    }
    // The minimum keeps the test from passing when nearly all files were skipped.
    EXPECT_GT(files, 20);
}

TEST(GifViewImage, TransparencyBackgroundAndMirrorReachTheImage) {
    GifView view;
    view.setData(testing::HalfTransparent());
    EXPECT_EQ(Pixel(view, 0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(Pixel(view, 3, 1)), 0);
    // Mirroring swaps the halves: the transparent pixel from x = 3 is now at x = 0, and red is at
    // x = 3.
    view.setMirror(Qt::Horizontal);
    EXPECT_EQ(qAlpha(Pixel(view, 0, 0)), 0);
    EXPECT_EQ(Pixel(view, 3, 1), qRgb(255, 0, 0));
    // The background shows through the transparent pixels of the image itself, not just in the
    // painted widget, so (0, 0) turns from alpha 0 to blue.
    view.setBackgroundColor(Qt::blue);
    EXPECT_EQ(Pixel(view, 0, 0), qRgb(0, 0, 255));
    view.setMirror({});
    EXPECT_EQ(Pixel(view, 3, 0), qRgb(0, 0, 255));
}

TEST(GifViewImage, ColourTablesChangeTheImageAndTheCacheRestoresThem) {
    GifView view;
    view.setData(RedGreenBlue());
    const QList<QRgb> table = view.colorTable(0);
    // Three colours need at least three entries; a GIF table's size is a power of two, so it may
    // hold more. This asserts because the entry is indexed next.
    ASSERT_GE(table.size(), 3);
    EXPECT_EQ(table[0], qRgb(255, 0, 0));
    EXPECT_TRUE(view.colorTable(1).isEmpty());  // no local table
    // The tables are cached while still unchanged, because restoreColorTables below has to bring
    // back the original red.
    EXPECT_TRUE(view.cacheColorTables());
    QList<QRgb> changed = table;
    changed[0] = qRgb(1, 2, 3);
    // The whole table is passed back with one entry altered. Frame 0 is drawn with index 0, so its
    // pixels take the new colour at once, without a reload.
    EXPECT_TRUE(view.setColorTable(0, changed));
    EXPECT_EQ(Pixel(view, 1, 1), qRgb(1, 2, 3));
    EXPECT_FALSE(view.setColorTable(0, {qRgb(0, 0, 0)})) << "fewer colours than the table has";
    EXPECT_TRUE(view.restoreColorTables());
    EXPECT_EQ(Pixel(view, 1, 1), qRgb(255, 0, 0));
}

TEST(GifViewImage, TheFrameOnShowExportsAsAGifOfItsPixels) {
    GifView view;
    view.setData(RedGreenBlue());
    view.jumpToFrame(2);
    GifView exported;
    // The exported bytes go through a second view, so the comparison covers writing and reading
    // back, pixel for pixel.
    exported.setData(view.currentFrameGif());
    ASSERT_EQ(exported.frameCount(), 1);
    EXPECT_EQ(exported.currentImage(), view.currentImage());
}

TEST(GifViewPaint, AFrameIsScaledOncePerChangeHoweverOftenItIsPainted) {
    GifView view;
    view.setData(RedGreenBlue());
    view.setFitMode(FitMode::Fill);
    view.resize(40, 20);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // repaint() paints at once, whereas update() could merge three requests into one paint and
    // hide a repeated scaling.
    for (int i = 0; i < 3; ++i) view.repaint();
    EXPECT_EQ(view.scaledFrameCount(), 1);
    // A new frame makes the scaled picture stale, so the three paints that follow add one scaling,
    // not three.
    view.jumpToNextFrame();
    for (int i = 0; i < 3; ++i) view.repaint();
    EXPECT_EQ(view.scaledFrameCount(), 2);
    const QImage shown = view.grab().toImage();
    EXPECT_EQ(shown.pixelColor(20, 10), QColor(Qt::green));
    // 4x2 in the middle: no scaling at a device pixel ratio of 1, one at any other.
    view.setFitMode(FitMode::ActualSize);
    view.repaint();
    // The count goes on from 2: at a ratio of 1 the 4x2 frame is painted as it is, while at 2, for
    // example, it has to be scaled, which makes 3.
    EXPECT_EQ(view.scaledFrameCount(), view.devicePixelRatioF() == 1 ? 2 : 3);
}

TEST(GifViewPaint, PaintsAtTheDevicePixelRatio) {
    // The suite runs once more with QT_SCALE_FACTOR=2 (the widgets-hidpi test).
    GifView view;
    view.setData(SolidFrames({Qt::red, Qt::blue}, {2, 2}));
    view.setFitMode(FitMode::Fill);
    // Fast scaling together with a frame of one colour lets the loop below demand exact red.
    view.setScaling(Scaling::Fast);
    view.resize(8, 4);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const qreal ratio = view.devicePixelRatioF();
    const QImage shown = view.grab().toImage();
    // The grab is measured in device pixels: the 8x4 widget gives 16x8 at a ratio of 2.
    ASSERT_EQ(shown.size(), QSize(qRound(8 * ratio), qRound(4 * ratio)));
    // Checking each pixel catches an edge row or column left uncovered by rounding, which a sample
    // in the middle would miss.
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) ASSERT_EQ(shown.pixelColor(x, y), QColor(Qt::red)) << x << "," << y;
    }
}

// Fit scales by the smaller ratio: 10x10 in 100x50 gives min(10, 5) = 5, so 50x50 at x = (100 -
// 50) / 2 = 25. ShrinkOnly leaves a small image at its size, centred at (45, 20), and halves
// 200x50 to 100x25 at y = 12.5. None keeps the size but stays at the origin.
TEST(GifViewFit, EachModePlacesTheFrame) {
    struct Case {
        FitMode Mode;
        QSizeF Image;
        QRectF Expected;
    };
    const QRectF area(0, 0, 100, 50);
    const std::vector<Case> cases = {
        {FitMode::None, {10, 10}, {0, 0, 10, 10}},       {FitMode::ActualSize, {10, 10}, {45, 20, 10, 10}},
        {FitMode::Fill, {10, 10}, {0, 0, 100, 50}},      {FitMode::Fit, {10, 10}, {25, 0, 50, 50}},
        {FitMode::ShrinkOnly, {10, 10}, {45, 20, 10, 10}}, {FitMode::ShrinkOnly, {200, 50}, {0, 12.5, 100, 25}},
    };
    // FittedRect is called directly, so the geometry is checked without a window or a device pixel
    // ratio.
    for (const Case& c : cases) EXPECT_EQ(FittedRect(c.Mode, c.Image, area), c.Expected) << int(c.Mode);
}

}  // namespace
}  // namespace quillmere

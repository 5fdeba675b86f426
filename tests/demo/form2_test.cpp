// Tests the bouncing window: its set-up at load, the move on timer-driven frames only, the
// bounces on a narrowed window and on one narrower than the animation, minimise and restore,
// and closing it (or the whole application) while everything plays and a download is pending.
#include <QtTest>

#include "control/ucAniGIF.h"
#include "demo/form1.h"
#include "demo_fixtures.h"
#include "qt_fixtures.h"
#include "qt_test_main.h"

namespace quillmere::demo::testing {

using host::qt::testing::LoopbackServer;
using host::qt::testing::WaitFor;

class Form2Test : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loadSetsUpTheWindowAndTheAnimation();
    void movesOnTimerFramesOnly();
    void bouncesOffTheRightEdgeOfANarrowedWindow();
    void bouncesEveryFrameInAWindowNarrowerThanTheAnimation();
    void minimisePausesAndRestoreResumes();
    void closingWhilePlayingAndDownloadingReachesNoDestroyedControl();

private:
    // One timer-driven frame as the handler left it.
    struct Step {
        float Left;
        int32_t BounceStep;
        int32_t Mirrored;
    };
    // Records every timer-driven frame after the window's own handler has run.
    void Record();
    std::vector<Step> Steps_;
    std::unique_ptr<host::qt::QtTimerLoop> Loop_;
    std::unique_ptr<Form1> Main_;
    Form2* Form_ = nullptr;
};

void Form2Test::init() {
    Loop_ = std::make_unique<host::qt::QtTimerLoop>();
    Main_ = std::make_unique<Form1>(*Loop_, RemoteUrls{});
    Main_->Show();
    QTest::mouseClick(Main_->Window().Find<QPushButton>("Command3"), Qt::LeftButton);
    Form_ = Main_->Bouncing();
    QVERIFY(Form_);
    QVERIFY(QTest::qWaitForWindowExposed(&Form_->Window()));
    Steps_.clear();
}

void Form2Test::cleanup() {
    Main_.reset();
    Loop_.reset();
}

void Form2Test::Record() {
    Form_->Window().OnControlEvent("ucAniGIF1", host::EventId::FrameChanged, [this](int16_t, host::ControlEvent& event) {
        const auto& args = std::get<host::FrameChangedArgs>(event.Args);
        Form_->FrameChanged(args);
        if (args.viaTimer) Steps_.push_back({Form_->GifSite().Left(), Form_->BounceStep(), Form_->Gif().Mirrored() & 3});
    });
}

void Form2Test::loadSetsUpTheWindowAndTheAnimation() {
    host::qt::Form& w = Form_->Window();
    ucAniGIF& gif = Form_->Gif();
    QCOMPARE(w.windowTitle(), QString("Form2"));
    QCOMPARE(w.ScaleMode(), host::kScaleModePixels);
    QCOMPARE(Form_->BounceStep(), 8);
    QCOMPARE(gif.SteppedDelay(), 50);
    QCOMPARE(gif.Stretch(), 0);
    QCOMPARE(gif.OffsetX(), -18);
    QCOMPARE(gif.OffsetY(), -16);
    QCOMPARE(gif.Loops(), 1);
    QCOMPARE(gif.FrameCount(), 6);
    QCOMPARE(Form_->GifSite().Width(), 63.0f);
    QCOMPARE(Form_->GifSite().Height(), 68.0f);
    const QImage& picture = Main_->Window().Find<host::qt::PictureBox>("Picture1")->Picture();
    QCOMPARE(w.Find<host::qt::ImageBox>("Image1")->Picture(), picture);
    QVERIFY(w.Find<host::qt::ImageBox>("Image1")->Stretch());
    QVERIFY(!w.Find<QLabel>("Label2")->isVisible());
    QVERIFY(w.Find<QLabel>("Label2")->text().contains("XOffset, YOffset, & Clip"));
    QVERIFY(w.Find<QLabel>("Label1")->isVisible());
    // With Loops 1 every pass ends, and the restart keeps it going.
    QTest::qWait(800);
    QCOMPARE(gif.Action(), 1);
}

void Form2Test::movesOnTimerFramesOnly() {
    Record();
    host::qt::QtSite& site = Form_->GifSite();
    QVERIFY(WaitFor([&] { return Steps_.size() >= 2; }));
    QCOMPARE(Steps_[1].Left - Steps_[0].Left, 8.0f);
    Form_->Gif().SetAction(0);
    const float left = site.Left();
    Form_->Gif().SetAction(3);  // a step from code
    Form_->Gif().SetAction(4);  // and a restart
    QCOMPARE(site.Left(), left);
}

void Form2Test::bouncesOffTheRightEdgeOfANarrowedWindow() {
    host::qt::Form& w = Form_->Window();
    host::qt::QtSite& site = Form_->GifSite();
    Record();
    // The right edge falls inside the animation: the next timer frame bounces.
    w.resize(int(site.Left() + site.Width()) - 10, w.height());
    const float clientWidth = w.ScaleWidth();
    QVERIFY(WaitFor([&] { return !Steps_.empty(); }));
    QCOMPARE(Steps_[0].Left, clientWidth - site.Width());
    QCOMPARE(Steps_[0].BounceStep, -8);
    QCOMPARE(Steps_[0].Mirrored, 1);
    QCOMPARE(Form_->Gif().CurrentFrame(), 1);  // started again
    // Then it moves left, 8 pixels a frame, until it passes the left edge and turns round.
    QVERIFY(WaitFor([&] { return Steps_.back().BounceStep == 8; }));
    for (size_t i = 1; i < Steps_.size(); ++i) QCOMPARE(Steps_[i].Left, Steps_[i - 1].Left - 8);
    const Step turned = Steps_.back();
    QVERIFY(turned.Left < 0 && turned.Left >= -8);  // left where it passed the edge
    QCOMPARE(turned.Mirrored, 0);
    const size_t turnedAt = Steps_.size();
    QVERIFY(WaitFor([&] { return Steps_.size() > turnedAt; }));
    QCOMPARE(Steps_[turnedAt].Left, turned.Left + 8);
}

void Form2Test::bouncesEveryFrameInAWindowNarrowerThanTheAnimation() {
    host::qt::Form& w = Form_->Window();
    Record();
    w.resize(40, w.height());
    const float clientWidth = w.ScaleWidth();
    const float width = Form_->GifSite().Width();
    QVERIFY(WaitFor([&] { return Steps_.size() >= 6; }));
    // First the right-edge rule puts it at a negative left touching the right edge; from there
    // it never again passes the right edge but is left of 0 on every frame, so each frame
    // turns it round by the left-edge rule.
    QCOMPARE(Steps_[0].Left, clientWidth - width);
    QCOMPARE(Steps_[0].Mirrored, 1);
    for (size_t i = 1; i < Steps_.size(); ++i) {
        QCOMPARE(Steps_[i].BounceStep, -Steps_[i - 1].BounceStep);
        QCOMPARE(Steps_[i].Mirrored, 0);
        QVERIFY(Steps_[i].Left >= clientWidth - width - 8 && Steps_[i].Left <= clientWidth - width);
    }
}

void Form2Test::minimisePausesAndRestoreResumes() {
    host::qt::Form& w = Form_->Window();
    ucAniGIF& gif = Form_->Gif();
    w.SetWindowState(host::kWindowStateMinimized);
    QCOMPARE(gif.Action(), 2);
    w.SetWindowState(host::kWindowStateNormal);
    QCOMPARE(gif.Action(), 1);
    gif.SetAction(0);
    w.SetWindowState(host::kWindowStateMinimized);
    QCOMPARE(gif.Action(), 0);
    w.SetWindowState(host::kWindowStateNormal);
    QCOMPARE(gif.Action(), 0);
}

void Form2Test::closingWhilePlayingAndDownloadingReachesNoDestroyedControl() {
    LoopbackServer server;
    server.Stall();
    RemoteUrls urls;
    urls.Load = server.Url("/slow.gif").toStdString();
    Main_.reset();
    Main_ = std::make_unique<Form1>(*Loop_, urls);
    Main_->Show();
    BoxAnswerer yes(QMessageBox::Yes);
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(Main_->Window().Find<QPushButton>("Command3"), Qt::LeftButton);
        QVERIFY(Main_->Bouncing());
        QCOMPARE(Main_->Bouncing()->BounceStep(), 8);  // loaded anew
        QTest::qWait(120);
        Main_->Bouncing()->Window().close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Main_->Bouncing());
        QTest::qWait(120);
    }
    QTest::mouseClick(Main_->Window().Find<QPushButton>("Command3"), Qt::LeftButton);
    QTest::mouseClick(Main_->Window().Find<QPushButton>("Command2"), Qt::LeftButton);
    QVERIFY(WaitFor([&] { return server.Requests() == 1; }));
    QVERIFY(Main_->Window().Find<host::qt::QtSite>("ucAniGIF", 3)->DownloadRunning("remoteGIF"));
    Main_.reset();  // the whole application, Form2 open and the download pending
    server.ReleaseStalled();
    QTest::qWait(200);
    QCOMPARE(yes.Shown.size(), size_t(1));  // the confirmation only: no failure reached anyone
}

QM_REGISTER_QT_TEST(Form2Test);

}  // namespace quillmere::demo::testing

#include "form2_test.moc"

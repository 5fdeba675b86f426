// SPDX-License-Identifier: MIT
// Tests the bouncing window: its set-up at load, the move on timer-driven frames only, the
// bounces on a narrowed window and on one narrower than the animation (and on both edges once
// it is widened again), minimise and restore, closing it (or the whole application) while
// everything plays and a download is pending, and closing the main window while it stays open.
#include <QPointer>
#include <QtTest>
#include <gtest/gtest.h>

#include "control/ucAniGIF.h"
#include "demo/forms.h"
#include "demo_fixtures.h"
#include "qt_fixtures.h"

namespace quillmere::demo::testing {

using host::qt::testing::LoopbackServer;
using host::qt::testing::WaitFor;

class Form2Test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // One timer-driven frame as the handler left it.
    struct Step {
        float Left;
        int32_t BounceStep;
        int32_t Mirrored;
    };
    // Records every timer-driven frame after the window's own handler has run.
    void Record();
    // Starts the application again with its remote load on server, and starts that download
    // (its confirmation answered by the test).
    void StartDownloadingFrom(const LoopbackServer& server);
    std::vector<Step> Steps_;
    std::unique_ptr<host::qt::QtTimerLoop> Loop_;
    std::unique_ptr<Forms> Forms_;
    Form1* Main_ = nullptr;
    Form2* Form_ = nullptr;
};

void Form2Test::SetUp() {
    Loop_ = std::make_unique<host::qt::QtTimerLoop>();
    Forms_ = std::make_unique<Forms>(*Loop_, RemoteUrls{});
    Main_ = Forms_->Main();
    Main_->Show();
    QTest::mouseClick(Main_->Window().Find<QPushButton>("Command3"), Qt::LeftButton);
    Form_ = Forms_->Bouncing();
    ASSERT_TRUE(Form_);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form_->Window()));
    Steps_.clear();
}

void Form2Test::TearDown() {
    Forms_.reset();
    Loop_.reset();
}

void Form2Test::StartDownloadingFrom(const LoopbackServer& server) {
    RemoteUrls urls;
    urls.Load = server.Url("/slow.gif").toStdString();
    Forms_.reset();
    Forms_ = std::make_unique<Forms>(*Loop_, urls);
    Main_ = Forms_->Main();
    Main_->Show();
    QTest::mouseClick(Main_->Window().Find<QPushButton>("Command2"), Qt::LeftButton);
}

void Form2Test::Record() {
    Form_->Window().OnControlEvent("ucAniGIF1", host::EventId::FrameChanged, [this](int16_t, host::ControlEvent& event) {
        const auto& args = std::get<host::FrameChangedArgs>(event.Args);
        Form_->FrameChanged(args);
        if (args.viaTimer) Steps_.push_back({Form_->GifSite().Left(), Form_->BounceStep(), Form_->Gif().Mirrored() & 3});
    });
}

TEST_F(Form2Test, LoadSetsUpTheWindowAndTheAnimation) {
    host::qt::Form& w = Form_->Window();
    ucAniGIF& gif = Form_->Gif();
    ASSERT_EQ(w.windowTitle(), QString("Form2"));
    ASSERT_EQ(w.ScaleMode(), host::kScaleModePixels);
    ASSERT_EQ(Form_->BounceStep(), 8);
    ASSERT_EQ(gif.SteppedDelay(), 50);
    ASSERT_EQ(gif.Stretch(), 0);
    ASSERT_EQ(gif.OffsetX(), -18);
    ASSERT_EQ(gif.OffsetY(), -16);
    ASSERT_EQ(gif.Loops(), 1);
    ASSERT_EQ(gif.FrameCount(), 6);
    ASSERT_EQ(Form_->GifSite().Width(), 63.0f);
    ASSERT_EQ(Form_->GifSite().Height(), 68.0f);
    const QImage& picture = Main_->Window().Find<host::qt::PictureBox>("Picture1")->Picture();
    ASSERT_EQ(w.Find<host::qt::ImageBox>("Image1")->Picture(), picture);
    ASSERT_TRUE(w.Find<host::qt::ImageBox>("Image1")->Stretch());
    ASSERT_TRUE(!w.Find<QLabel>("Label2")->isVisible());
    ASSERT_TRUE(w.Find<QLabel>("Label2")->text().contains("XOffset, YOffset, & Clip"));
    const QLabel& label1 = *w.Find<QLabel>("Label1");
    ASSERT_TRUE(label1.isVisible());
    ASSERT_LE(label1.heightForWidth(label1.width()), label1.height());  // the whole caption shows
    // With Loops 1 every pass ends, and the restart keeps it going.
    QTest::qWait(800);
    ASSERT_EQ(gif.Action(), 1);
}

TEST_F(Form2Test, MovesOnTimerFramesOnly) {
    Record();
    host::qt::QtSite& site = Form_->GifSite();
    ASSERT_TRUE(WaitFor([&] { return Steps_.size() >= 2; }));
    ASSERT_EQ(Steps_[1].Left - Steps_[0].Left, 8.0f);
    Form_->Gif().SetAction(0);
    const float left = site.Left();
    Form_->Gif().SetAction(3);  // a step from code
    Form_->Gif().SetAction(4);  // and a restart
    ASSERT_EQ(site.Left(), left);
}

TEST_F(Form2Test, BouncesOffTheRightEdgeOfANarrowedWindow) {
    host::qt::Form& w = Form_->Window();
    host::qt::QtSite& site = Form_->GifSite();
    Record();
    // The right edge falls inside the animation: the next timer frame bounces.
    w.resize(int(site.Left() + site.Width()) - 10, w.height());
    const float clientWidth = w.ScaleWidth();
    ASSERT_TRUE(WaitFor([&] { return !Steps_.empty(); }));
    ASSERT_EQ(Steps_[0].Left, clientWidth - site.Width());
    ASSERT_EQ(Steps_[0].BounceStep, -8);
    ASSERT_EQ(Steps_[0].Mirrored, 1);
    ASSERT_EQ(Form_->Gif().CurrentFrame(), 1);  // started again
    // Then it moves left, 8 pixels a frame, until it passes the left edge and turns round.
    ASSERT_TRUE(WaitFor([&] { return Steps_.back().BounceStep == 8; }));
    for (size_t i = 1; i < Steps_.size(); ++i) ASSERT_EQ(Steps_[i].Left, Steps_[i - 1].Left - 8);
    const Step turned = Steps_.back();
    ASSERT_TRUE(turned.Left < 0 && turned.Left >= -8);  // left where it passed the edge
    ASSERT_EQ(turned.Mirrored, 0);
    const size_t turnedAt = Steps_.size();
    ASSERT_TRUE(WaitFor([&] { return Steps_.size() > turnedAt; }));
    ASSERT_EQ(Steps_[turnedAt].Left, turned.Left + 8);
}

TEST_F(Form2Test, BouncesEveryFrameInAWindowNarrowerThanTheAnimationAndBothEdgesOnceWidened) {
    host::qt::Form& w = Form_->Window();
    Record();
    w.resize(40, w.height());
    const float clientWidth = w.ScaleWidth();
    const float width = Form_->GifSite().Width();
    ASSERT_TRUE(WaitFor([&] { return Steps_.size() >= 6; }));
    // The two rules take turns: the right-edge rule puts it at a negative left touching the
    // right edge, the next step left of that brings the left-edge rule, which puts it one step
    // beyond the left edge, and the step right from there passes the right edge again.
    for (size_t i = 0; i < Steps_.size(); ++i) {
        SCOPED_TRACE(i);
        const bool rightRule = i % 2 == 0;
        ASSERT_EQ(Steps_[i].Left, rightRule ? clientWidth - width : -8.0f);
        ASSERT_EQ(Steps_[i].BounceStep, rightRule ? -8 : 8);
        ASSERT_EQ(Steps_[i].Mirrored, rightRule ? 1 : 0);
    }

    // Wide enough again: from the left edge it goes right 8 pixels a frame, bounces off the
    // right edge, and comes back to the left one.
    w.resize(int(width) + 40, w.height());
    const float wideClientWidth = w.ScaleWidth();
    ASSERT_GT(wideClientWidth, width);
    const size_t widenedAt = Steps_.size();
    const auto bouncesAfter = [&](size_t from, int32_t step) {
        for (size_t i = from; i < Steps_.size(); ++i) {
            if (Steps_[i].BounceStep == step) return i;
        }
        return size_t(0);
    };
    ASSERT_TRUE(WaitFor([&] { return bouncesAfter(widenedAt + 2, -8) != 0; }));
    const size_t right = bouncesAfter(widenedAt + 2, -8);
    ASSERT_EQ(Steps_[right].Left, wideClientWidth - width);
    ASSERT_EQ(Steps_[right].Mirrored, 1);
    for (size_t i = widenedAt + 2; i < right; ++i) ASSERT_EQ(Steps_[i].Left, Steps_[i - 1].Left + 8);
    ASSERT_TRUE(WaitFor([&] { return bouncesAfter(right + 1, 8) != 0; }));
    const size_t left = bouncesAfter(right + 1, 8);
    ASSERT_TRUE(Steps_[left].Left < 0 && Steps_[left].Left >= -8);
    ASSERT_EQ(Steps_[left].Mirrored, 0);
    for (size_t i = right + 1; i < left; ++i) ASSERT_EQ(Steps_[i].Left, Steps_[i - 1].Left - 8);
}

TEST_F(Form2Test, MinimisePausesAndRestoreResumes) {
    host::qt::Form& w = Form_->Window();
    ucAniGIF& gif = Form_->Gif();
    w.SetWindowState(host::kWindowStateMinimized);
    ASSERT_EQ(gif.Action(), 2);
    w.SetWindowState(host::kWindowStateNormal);
    ASSERT_EQ(gif.Action(), 1);
    gif.SetAction(0);
    w.SetWindowState(host::kWindowStateMinimized);
    ASSERT_EQ(gif.Action(), 0);
    w.SetWindowState(host::kWindowStateNormal);
    ASSERT_EQ(gif.Action(), 0);
}

TEST_F(Form2Test, ClosingWhilePlayingAndDownloadingReachesNoDestroyedControl) {
    LoopbackServer server;
    server.Stall();
    BoxAnswerer yes(QMessageBox::Yes);
    StartDownloadingFrom(server);
    ASSERT_TRUE(WaitFor([&] { return server.Requests() == 1; }));
    const size_t mainTimers = Loop_->ArmedTimerCount();
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(Main_->Window().Find<QPushButton>("Command3"), Qt::LeftButton);
        ASSERT_TRUE(Forms_->Bouncing());
        ASSERT_EQ(Forms_->Bouncing()->BounceStep(), 8);  // loaded anew
        ASSERT_EQ(Loop_->ArmedTimerCount(), mainTimers + 1);
        QTest::qWait(120);
        Forms_->Bouncing()->Window().close();  // while it plays and the download waits
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(!Forms_->Bouncing());
        ASSERT_EQ(Loop_->ArmedTimerCount(), mainTimers);  // its timer went with it
        QTest::qWait(120);
    }
    QTest::mouseClick(Main_->Window().Find<QPushButton>("Command3"), Qt::LeftButton);
    ASSERT_TRUE(Main_->Window().Find<host::qt::QtSite>("ucAniGIF", 3)->DownloadRunning("remoteGIF"));
    Forms_.reset();  // the whole application, Form2 open and the download pending
    server.ReleaseStalled();
    QTest::qWait(200);
    ASSERT_EQ(yes.Shown.size(), size_t(1));  // the confirmation only: no failure reached anyone
}

TEST_F(Form2Test, ClosingTheMainWindowUnloadsItAndTheBouncingOnePlaysOn) {
    LoopbackServer server;
    server.Stall();
    BoxAnswerer yes(QMessageBox::Yes);
    StartDownloadingFrom(server);
    bool lastClosed = false;
    Forms_->OnLastClosed = [&] { lastClosed = true; };
    QTest::mouseClick(Main_->Window().Find<QPushButton>("Command3"), Qt::LeftButton);
    Form_ = Forms_->Bouncing();
    ASSERT_TRUE(WaitFor([&] { return server.Requests() == 1; }));
    const QPointer<QPushButton> command1 = Main_->Window().Find<QPushButton>("Command1", 0);

    Main_->Window().close();  // while its animations play and its download waits
    ASSERT_TRUE(!Forms_->Main());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(command1.isNull());  // its window went, and with it every handler wired to it
    ASSERT_EQ(Loop_->ArmedTimerCount(), size_t(1));  // the bouncing animation's timer alone
    Record();
    ASSERT_TRUE(WaitFor([&] { return Steps_.size() >= 2; }));
    ASSERT_EQ(Steps_[1].Left - Steps_[0].Left, 8.0f);
    server.ReleaseStalled();
    QTest::qWait(150);  // under the sanitizers a late report would be a use after free
    ASSERT_EQ(yes.Shown.size(), size_t(1));
    ASSERT_FALSE(lastClosed);

    Form_->Window().close();
    ASSERT_TRUE(lastClosed);
}

}  // namespace quillmere::demo::testing

// SPDX-License-Identifier: MIT
// Tests the main window started from its saved data: each instance as saved, every button and
// check box with what it paints, minimise and restore, the colour round trips, and the message
// box of the remote-load button.
#include <QPaintEvent>
#include <QtTest>
#include <gtest/gtest.h>

#include "control/ucAniGIF.h"
#include "demo/forms.h"
#include "demo_fixtures.h"
#include "host/int32_array.h"
#include "qt_fixtures.h"

namespace quillmere::demo::testing {

using host::qt::testing::PixelOf;
using host::qt::testing::WaitFor;

// Starts the demo's forms on a Qt timer loop for each test, operates the widgets by their saved
// names, and compares the controls' state and the pixels grabbed from the window. Commands change
// a control's state within the call, so that is asserted directly; painting and playback go
// through the event loop, so many picture checks poll with WaitFor. Tests that compare pictures
// stop or pause playback first, because a moving frame would make two grabs differ. Form_ is
// borrowed from Forms_ and is valid until TearDown.
class Form1Test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<host::qt::QtTimerLoop> Loop_;
    std::unique_ptr<Forms> Forms_;
    Form1* Form_ = nullptr;
};

namespace {

constexpr uint32_t kFormColour = 0xFFE0C0;

// Asks for palettes 0 to FrameCount inclusive, so a GIF of 8 frames is asked nine times. An index
// without a table is skipped and leaves no gap, and the result is a copy that later colour changes
// cannot alter.
std::vector<std::vector<int32_t>> Tables(ucAniGIF& gif) {
    std::vector<std::vector<int32_t>> tables;
    for (int32_t k = 0; k <= gif.FrameCount(); ++k) {
        host::Int32Array entries;
        if (!gif.GetPalette(k, entries)) continue;
        tables.emplace_back(entries.Elements().begin(), entries.Elements().end());
    }
    return tables;
}

// Compares the three colour bytes and ignores alpha. Their order does not matter, so it serves for
// palette entries as well as for pixels.
bool IsGrey(QRgb p) { return qRed(p) == qGreen(p) && qGreen(p) == qBlue(p); }

}  // namespace

void Form1Test::SetUp() {
    // Created first because the forms are built on a reference to it.
    Loop_ = std::make_unique<host::qt::QtTimerLoop>();
    Forms_ = std::make_unique<Forms>(*Loop_, RemoteUrls{});
    Form_ = Forms_->Main();
    Form_->Show();
    // Clicks and grabs need a window that is really on screen; a failure here keeps the test body
    // from running.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form_->Window()));
}

// The forms go before the loop they refer to. Form_ dangles from here on.
void Form1Test::TearDown() {
    Forms_.reset();
    Loop_.reset();
}

TEST_F(Form1Test, StartsEachInstanceFromItsSavedSettings) {
    host::qt::Form& w = Form_->Window();
    ASSERT_EQ(w.windowTitle(), QString::fromUtf8("纯代码GIF动画显示控件"));
    ASSERT_EQ(w.ScaleMode(), host::kScaleModePixels);
    struct Expected {
        const char* Name;
        int16_t Index;
        int32_t Frames, Loops, Delay, Mirrored, Stretch;
        bool Enabled;
        QSize SizePx;
    };
    const Expected cases[] = {
        {"ucAniGIF", 0, 8, 1000, 45, 0, 1, true, {140, 60}},
        {"ucAniGIF", 1, 4, 1000, 50, 1, 1, true, {150, 127}},
        {"ucAniGIF", 2, 16, 25, 50, 0, 1, true, {225, 150}},
        {"ucAniGIF", 3, 0, 0, 50, 0, 1, false, {86, 50}},
        {"ucAniGIF1", host::kNoIndex, 45, 0, 50, 0, 1, true, {324, 72}},
        {"ucAniGIF2", host::kNoIndex, 2, 0, 50, 0, 1, true, {13, 15}},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + "(" + std::to_string(c.Index) + ")");
        ucAniGIF* gif = Form_->Gif(c.Name, c.Index);
        ASSERT_TRUE(gif);
        // The two low bits hold the mirroring and a higher one marks a pending decode. Asserting
        // before that bit clears would compare Mirrored with the mark still in it.
        ASSERT_TRUE(WaitFor([&] { return (gif->Mirrored() & ~3) == 0; }));  // deferred decode done
        ASSERT_EQ(gif->FrameCount(), c.Frames);
        ASSERT_EQ(gif->Loops(), c.Loops);
        ASSERT_EQ(gif->MinFrameDelay(), c.Delay);
        ASSERT_EQ(gif->Mirrored(), c.Mirrored);
        ASSERT_EQ(gif->Stretch(), c.Stretch);
        ASSERT_EQ(bool(gif->Enabled()), c.Enabled);
        // An instance with saved frames plays without being told to; the one with none stays
        // stopped.
        ASSERT_EQ(gif->Action(), c.Frames > 0 ? 1 : 0);
        ASSERT_EQ(AreaInWindow(w, c.Name, c.Index).size(), c.SizePx);
    }
    ASSERT_EQ(Form_->ArrayGif(0)->LoopsRemaining(), 1000);
    ASSERT_EQ(w.Find<host::qt::QtSite>("ucAniGIF", 3)->ToolTip, QString("Image loaded from Remote path"));
    ASSERT_EQ(w.Find<QPushButton>("Command2")->toolTip(), "Target URL is " + QString::fromStdString(kDefaultToolTipUrl));
    ASSERT_EQ(w.Find<QPushButton>("Command1", 1)->text(), QString::fromUtf8("暂停"));
    ASSERT_EQ(w.Find<QPushButton>("Command1", 1)->toolTip(), QString("Pauses animation at current frame"));
    for (const char* name : {"chkMirror", "chkModPal", "chkModClrTbl2", "chkSolidBkg"}) {
        QCheckBox* box = w.Find<QCheckBox>(name);
        ASSERT_TRUE(!box->isChecked());
        // The mask removes the alpha byte, which the constant does not carry.
        ASSERT_EQ(box->palette().color(QPalette::Window).rgb() & 0xFFFFFF, kFormColour);
    }
    for (int16_t i = 0; i < 4; ++i) ASSERT_EQ(w.Find<QLabel>("lblFrame", i)->text(), QString());

    // What the window shows: the form's colour beside the swan, the picture box's colour right
    // of the meadow bitmap, and the meadow through the beetle's transparent corner.
    const QImage shown = w.grab().toImage();
    const QRect swan = AreaInWindow(w, "ucAniGIF", 1);
    // Two pixels left of the control, so this is the form's own background.
    ASSERT_EQ(PixelOf(shown, swan.left() - 2, swan.top() + 2), kFormColour);
    const QRect beetle = AreaInWindow(w, "ucAniGIF", 2);
    ASSERT_EQ(PixelOf(shown, beetle.right() - 1, beetle.top() + 1), 0xFF8080u);
    const QImage meadow = w.Find<host::qt::PictureBox>("Picture1")->Picture();
    ASSERT_EQ(meadow.size(), QSize(256, 256));
    // Area is relative to the picture box, so the same offset of one pixel addresses the bitmap
    // directly, while the grab is addressed in window pixels.
    const QPoint inMeadow = w.Find<host::qt::QtSite>("ucAniGIF", 2)->Area().topLeft() + QPoint(1, 1);
    ASSERT_EQ(PixelOf(shown, beetle.left() + 1, beetle.top() + 1), meadow.pixel(inMeadow) & 0xFFFFFF);
}

TEST_F(Form1Test, PlaybackButtonsDriveTheArrayOnlyAndTheLabelFollows) {
    host::qt::Form& w = Form_->Window();
    ucAniGIF& beetle = *Form_->ArrayGif(2);
    QLabel& label = *w.Find<QLabel>("lblFrame", 2);
    // Waits for the first frame event to reach the label, so the checks below start from a control
    // that is known to play.
    ASSERT_TRUE(WaitFor([&] { return label.text().startsWith("Frame "); }));

    QTest::mouseClick(w.Find<QPushButton>("Command1", 1), Qt::LeftButton);  // pause
    for (int16_t i = 0; i < 3; ++i) ASSERT_EQ(Form_->ArrayGif(i)->Action(), 2);
    ASSERT_EQ(Form_->ArrayGif(3)->Action(), 0);  // empty: commands are ignored
    ASSERT_EQ(Form_->Gif("ucAniGIF1")->Action(), 1);
    ASSERT_EQ(Form_->Gif("ucAniGIF2")->Action(), 1);

    const int32_t before = beetle.CurrentFrame();
    const QImage pausedShown = ShownArea(w, "ucAniGIF", 2);
    QTest::mouseClick(w.Find<QPushButton>("Command1", 2), Qt::LeftButton);  // step
    // The step wraps: from frame 5 it goes to 6, and from 16 of 16 to 16 % 16 + 1 = 1.
    const int32_t stepped = before % beetle.FrameCount() + 1;
    ASSERT_EQ(beetle.CurrentFrame(), stepped);
    ASSERT_EQ(label.text(), QString("Frame %1").arg(stepped));
    const QImage steppedShown = ShownArea(w, "ucAniGIF", 2);
    ASSERT_TRUE(steppedShown != pausedShown);
    // Five times the control's minimum delay of 50 ms, long enough for a timer still running to
    // move the frame.
    QTest::qWait(250);  // paused: no timer moves it on
    ASSERT_EQ(beetle.CurrentFrame(), stepped);
    ASSERT_TRUE(ShownArea(w, "ucAniGIF", 2) == steppedShown);

    QTest::mouseClick(w.Find<QPushButton>("Command1", 0), Qt::LeftButton);  // stop
    for (int16_t i = 0; i < 3; ++i) ASSERT_EQ(Form_->ArrayGif(i)->Action(), 0);
    // Stopping rewinds to frame 1, unlike pausing, which holds the current frame.
    ASSERT_EQ(beetle.CurrentFrame(), 1);
    ASSERT_EQ(label.text(), QString("Frame 1"));
    const QImage stopped = ShownArea(w, "ucAniGIF", 2);
    QTest::mouseClick(w.Find<QPushButton>("Command1", 2), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return ShownArea(w, "ucAniGIF", 2) != stopped; }));  // frame 2 is painted
    QTest::mouseClick(w.Find<QPushButton>("Command1", 0), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return ShownArea(w, "ucAniGIF", 2) == stopped; }));  // and frame 1 again

    int32_t announced = 0;
    // The form's own FrameChanged runs before announced is set, so the label already shows a frame
    // when the wait below sees its number.
    w.OnControlEvent("ucAniGIF", host::EventId::FrameChanged, [&](int16_t index, host::ControlEvent& event) {
        const auto& args = std::get<host::FrameChangedArgs>(event.Args);
        Form_->FrameChanged(index, args);
        if (index == 2) announced = args.FrameIndex;
    });
    QTest::mouseClick(w.Find<QPushButton>("Command1", 3), Qt::LeftButton);  // play
    for (int16_t i = 0; i < 3; ++i) ASSERT_EQ(Form_->ArrayGif(i)->Action(), 1);
    // A single step from frame 1 would reach only frame 2, so a higher number shows that playback
    // goes on by itself.
    ASSERT_TRUE(WaitFor([&] { return announced > 2; }));
    ASSERT_EQ(label.text(), QString("Frame %1").arg(announced));
    ASSERT_EQ(w.Find<QLabel>("lblFrame", 0)->text(), QString());  // only the beetle has a label that counts
}

TEST_F(Form1Test, MirrorFlipsWhatTheArrayShows) {
    host::qt::Form& w = Form_->Window();
    // Stopped, each control holds frame 1, so the grabs before and after differ only by the flip.
    QTest::mouseClick(w.Find<QPushButton>("Command1", 0), Qt::LeftButton);
    const QImage leopard = ShownArea(w, "ucAniGIF", 0);
    const QImage swan = ShownArea(w, "ucAniGIF", 1);
    w.Find<QCheckBox>("chkMirror")->click();
    ASSERT_EQ(Form_->ArrayGif(0)->Mirrored(), 1);
    ASSERT_EQ(Form_->ArrayGif(1)->Mirrored(), 0);  // saved mirrored, so now it is not
    ASSERT_EQ(Form_->ArrayGif(2)->Mirrored(), 1);
    // An empty control takes the setting as well, although it has nothing to show.
    ASSERT_EQ(Form_->ArrayGif(3)->Mirrored(), 1);
    ASSERT_EQ(Form_->Gif("ucAniGIF1")->Mirrored() & 3, 0);  // bit 5 marks a decode still to come
    ASSERT_TRUE(WaitFor([&] { return ShownArea(w, "ucAniGIF", 0) == leopard.mirrored(true, false); }));
    // The swan's transparent pixels show one plain colour, so flipping the whole grab is a fair
    // comparison. It would not be for the beetle, where the meadow behind stays unflipped.
    ASSERT_TRUE(WaitFor([&] { return ShownArea(w, "ucAniGIF", 1) == swan.mirrored(true, false); }));
    w.Find<QCheckBox>("chkMirror")->click();  // unticking flips back: the value is not consulted
    ASSERT_EQ(Form_->ArrayGif(1)->Mirrored(), 1);
    ASSERT_TRUE(WaitFor([&] { return ShownArea(w, "ucAniGIF", 0) == leopard; }));
}

TEST_F(Form1Test, GreyTonesAndInversionRoundTripExactly) {
    host::qt::Form& w = Form_->Window();
    ucAniGIF& leopard = *Form_->ArrayGif(0);
    ucAniGIF& beetle = *Form_->ArrayGif(2);
    QTest::mouseClick(w.Find<QPushButton>("Command1", 0), Qt::LeftButton);  // stopped: repainted at once
    // Copies taken before any change; the round trips below must give back exactly these entries.
    const auto leopardTables = Tables(leopard);
    const auto beetleTables = Tables(beetle);
    ASSERT_TRUE(!leopardTables.empty() && !beetleTables.empty());
    const QImage leopardShown = ShownArea(w, "ucAniGIF", 0);
    const QImage beetleShown = ShownArea(w, "ucAniGIF", 2);

    QCheckBox& grey = *w.Find<QCheckBox>("chkModClrTbl2");
    grey.click();
    for (const auto& table : Tables(leopard)) {
        for (int32_t entry : table) ASSERT_TRUE(IsGrey(QRgb(entry)));
    }
    // Every pixel of the rectangle must be grey, so the wait ends only when no coloured remainder
    // of the old picture is left.
    ASSERT_TRUE(WaitFor([&] {
        const QImage shown = ShownArea(w, "ucAniGIF", 0);
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (!IsGrey(shown.pixel(x, y))) return false;
        return true;
    }));
    const host::qt::QtSite& leopardSite = *w.Find<host::qt::QtSite>("ucAniGIF", 0);
    // Lets paints still queued from the first click finish, so that they are not counted as the
    // second click's.
    QTest::qWait(20);
    // The wait after the second click reads only this counter, because a grab would itself make
    // the control paint.
    const int paintsBefore = leopardSite.Paints;
    grey.click();
    // Grey tones cannot be turned back into colours by calculation, so equality here depends on
    // the tables stored before the change.
    ASSERT_EQ(Tables(leopard), leopardTables);
    // Stopped, it is repainted at once, not at a next frame that never comes.
    ASSERT_TRUE(WaitFor([&] { return leopardSite.Paints > paintsBefore; }));
    ASSERT_TRUE(ShownArea(w, "ucAniGIF", 0) == leopardShown);
    host::Bool16 release = host::kTrue16;
    // Restoring fails when no stored tables are left, which shows that unticking gave them up
    // after using them.
    ASSERT_EQ(leopard.RestoreColorTables(release), host::kFalse16);  // the cache was released

    // Inversion undoes itself, since 255 - (255 - 200) is 200 again, so the second click must
    // return the exact tables.
    QCheckBox& invert = *w.Find<QCheckBox>("chkModPal");
    invert.click();
    QImage inverted;
    ASSERT_TRUE(WaitFor([&] {
        inverted = ShownArea(w, "ucAniGIF", 2);
        return inverted != beetleShown;
    }));
    int changed = 0;
    for (int y = 0; y < inverted.height(); ++y) {
        for (int x = 0; x < inverted.width(); ++x) {
            const QRgb was = beetleShown.pixel(x, y), now = inverted.pixel(x, y);
            // No byte equals its own inverse, since 127 becomes 128, so an unchanged pixel cannot
            // be an inverted one.
            if (was == now) continue;  // the meadow through a transparent pixel
            ++changed;
            ASSERT_EQ(qRgb(255 - qRed(was), 255 - qGreen(was), 255 - qBlue(was)), now);
        }
    }
    // The loop skips unchanged pixels and would pass if it skipped them all. The beetle covers 225
    // x 150 = 33750 pixels, of which more than 1000 must have been compared.
    ASSERT_TRUE(changed > 1000);
    invert.click();
    ASSERT_EQ(Tables(beetle), beetleTables);
    ASSERT_TRUE(WaitFor([&] { return ShownArea(w, "ucAniGIF", 2) == beetleShown; }));
}

TEST_F(Form1Test, SolidBackgroundFillsTheSwansTransparentPixels) {
    host::qt::Form& w = Form_->Window();
    ucAniGIF& swan = *Form_->ArrayGif(1);
    const QRect area = AreaInWindow(w, "ucAniGIF", 1);
    // Grabs the window anew at each call, so it can be polled. The sampled pixel is one in from
    // the corner, where the swan is transparent.
    const auto cornerColour = [&] { return PixelOf(w.grab().toImage(), area.left() + 1, area.top() + 1); };
    ASSERT_EQ(cornerColour(), kFormColour);
    w.Find<QCheckBox>("chkSolidBkg")->click();
    // An OleColor keeps blue in the high byte and red in the low one, so 0xFFFF00 is blue plus
    // green and appears as 0x00FFFF in the grab.
    ASSERT_EQ(swan.SolidBkgColor(), host::OleColor{0xFFFF00});
    ASSERT_EQ(swan.SolidBkgColorUsed(), host::kTrue16);
    ASSERT_TRUE(WaitFor([&] { return cornerColour() == 0x00FFFF; }));
    w.Find<QCheckBox>("chkSolidBkg")->click();
    ASSERT_EQ(swan.SolidBkgColorUsed(), host::kFalse16);
    ASSERT_EQ(swan.SolidBkgColor(), host::OleColor{0xFFFF00});  // kept for the next tick
    ASSERT_TRUE(WaitFor([&] { return cornerColour() == kFormColour; }));
}

TEST_F(Form1Test, MinimisePausesTheArrayAndRestoreResumesIt) {
    host::qt::Form& w = Form_->Window();
    ucAniGIF& leopard = *Form_->ArrayGif(0);
    ucAniGIF& swan = *Form_->ArrayGif(1);
    ucAniGIF& beetle = *Form_->ArrayGif(2);
    // Puts the array into three states before minimising: the leopard stopped, the swan paused,
    // the beetle left playing.
    leopard.SetAction(0);
    swan.SetAction(2);
    w.SetWindowState(host::kWindowStateMinimized);
    ASSERT_EQ(leopard.Action(), 0);
    ASSERT_EQ(swan.Action(), 2);
    ASSERT_EQ(beetle.Action(), 2);
    ASSERT_EQ(Form_->Gif("ucAniGIF1")->Action(), 1);
    ASSERT_EQ(Form_->Gif("ucAniGIF2")->Action(), 1);
    const int32_t frame = beetle.CurrentFrame();
    // Noted for the contrast below. At 50 ms or more per frame, 250 ms cannot take the banner once
    // round its 45 frames and back to this one.
    const int32_t bannerFrame = Form_->Gif("ucAniGIF1")->CurrentFrame();
    QTest::qWait(250);
    ASSERT_EQ(beetle.CurrentFrame(), frame);
    ASSERT_NE(Form_->Gif("ucAniGIF1")->CurrentFrame(), bannerFrame);  // outside the array: plays on

    w.SetWindowState(host::kWindowStateNormal);
    // Restoring resumes whatever is paused, without regard to who paused it, and leaves a stopped
    // control alone.
    ASSERT_EQ(leopard.Action(), 0);  // a stopped one stays stopped
    ASSERT_EQ(swan.Action(), 1);     // also one paused before minimising
    ASSERT_EQ(beetle.Action(), 1);

    beetle.SetAction(2);
    w.resize(w.width() + 10, w.height());  // any resize that does not minimise resumes
    ASSERT_EQ(beetle.Action(), 1);
}

TEST_F(Form1Test, EndedLoopsRestart) {
    ucAniGIF& beetle = *Form_->ArrayGif(2);
    beetle.SetLoops(1);
    // Shortens a pass to 16 x 10 = 160 ms, so the 400 ms wait below spans the end of the single
    // loop more than once.
    beetle.SetSteppedDelay(10);
    beetle.SetAction(4);
    // Either sign will do, because a restart may reset the counter before the poll sees it at 0.
    ASSERT_TRUE(WaitFor([&] { return beetle.LoopsRemaining() == 0 || beetle.CurrentFrame() == 16; }));
    QTest::qWait(400);  // more than two passes of 16 frames at 10 ms
    ASSERT_EQ(beetle.Action(), 1);
}

TEST_F(Form1Test, AnsweringNoChangesNothing) {
    host::qt::Form& w = Form_->Window();
    // In place before the click, because the box is answered while the click is being handled; its
    // record is there when mouseClick returns.
    BoxAnswerer no(QMessageBox::No);
    QTest::mouseClick(w.Find<QPushButton>("Command2"), Qt::LeftButton);
    // Asserted before the first element is used.
    ASSERT_EQ(no.Shown.size(), size_t(1));
    const ShownBox& box = no.Shown[0];
    ASSERT_EQ(box.Title, QString("Continue?"));
    ASSERT_EQ(box.Buttons, QMessageBox::Yes | QMessageBox::No);
    ASSERT_EQ(box.Icon, QMessageBox::Information);
    ASSERT_EQ(box.Text, QString("Two things.\r\n"
                                "1. Click Yes to retrieve the GIF, no links will be activated.\r\n"
                                "2. Notice the images disappearing? Once OCX is compiled or EXE is compiled, "
                                "this won't happen"));
    ASSERT_TRUE(w.Find<QPushButton>("Command2")->isEnabled());
    // Declining must leave no trace: the button stays usable, no transfer starts and the control
    // remains empty.
    ASSERT_TRUE(!w.Find<host::qt::QtSite>("ucAniGIF", 3)->DownloadRunning("remoteGIF"));
    ASSERT_EQ(Form_->ArrayGif(3)->FrameCount(), 0);
}

TEST_F(Form1Test, ARepaintCoversOnlyThePlayingControls) {
    host::qt::Form& w = Form_->Window();
    QTest::mouseClick(w.Find<QPushButton>("Command1", 0), Qt::LeftButton);  // only ucAniGIF1 and 2 play
    // Lets the repaints caused by the stop finish before the log starts, since they cover controls
    // outside the allowed region.
    QTest::qWait(100);
    const QRegion playing = QRegion(AreaInWindow(w, "ucAniGIF1")) + AreaInWindow(w, "ucAniGIF2");
    struct PaintLog : QObject {
        std::vector<QRegion> Painted;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) Painted.push_back(static_cast<QPaintEvent*>(event)->region());
            // False passes the event on, so the window still paints while it is watched.
            return false;
        }
    } log;
    w.installEventFilter(&log);
    QTest::qWait(600);
    w.removeEventFilter(&log);
    // Without some recorded paints the check below would pass on an empty list.
    ASSERT_TRUE(log.Painted.size() >= 3);
    // What is left after taking away the two playing rectangles must be empty, so a repaint of
    // even one pixel outside them fails.
    for (const QRegion& region : log.Painted) ASSERT_EQ(region.subtracted(playing), QRegion());
}

}  // namespace quillmere::demo::testing

// SPDX-License-Identifier: MIT
// Tests the site's downloads against a loopback HTTP server started here, its message boxes as
// answered through the test hook, and the destruction of a form while downloads and timers run.
#include <QTemporaryFile>
#include <QtTest>
#include <gtest/gtest.h>

#include "control/ucAniGIF.h"
#include "host/qt/qt_form.h"
#include "host/qt/qt_message_box.h"
#include "qt_fixtures.h"

namespace quillmere::host::qt::testing {


namespace {

// Drives a site's downloads, message boxes and teardown, and judges them by the control's log or
// events. The loop is declared before the form, which is built from it and must go first; the
// control and site pointers belong to the form's container and die with it. Client and server
// share one thread, so a download moves only while WaitFor, qWait or an open box runs the event
// loop. The message box answerer is set through a free function and outlasts the test's locals, so
// the tests that set it also clear it.
struct Placed {
    QtTimerLoop Loop;
    Form Window{Loop};
    SolidControl* Control = nullptr;
    QtSite* Site = nullptr;
    Placed() {
        Window.resize(60, 40);
        Control = &Window.Container().Place<SolidControl>(QRect(0, 0, 20, 20));
        Site = Window.Container().SiteOf(*Control);
    }
};

// A download ends with either a "Complete n" line or "Progress 0", its failure report. Other
// progress codes, such as 4 and 5, mean that it is still under way.
bool Ended(const SolidControl& control) {
    return std::any_of(control.Log.begin(), control.Log.end(), [](const std::string& line) {
        return line.rfind("Complete", 0) == 0 || line == "Progress 0";
    });
}

}  // namespace

// The refused case sends its request to a port where nothing listens, so its status 0 is never put
// on the wire; the server started for it stays unused.
TEST(QtSiteServicesTest, DownloadsEndAsTheServerAnswers) {
    struct Case {
        const char* Name;
        int Status;
        bool Refused;
        std::string LastReport;
    };
    const Case cases[] = {
        {"success", 200, false, "Complete 5000"},
        {"not found", 404, false, "Progress 0"},
        {"connection refused", 0, true, "Progress 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const int status = c.Status;
        const bool refused = c.Refused;
        LoopbackServer server;
        QByteArray body(5000, 'x');
        body[0] = 'G';
        server.Answer(status, body);
        const QString url = refused ? QString("http://127.0.0.1:%1/a.gif").arg(ClosedPort()) : server.Url("/a.gif");
        Placed placed;
        // True means only that the download was started. Even the refused connection returns true
        // here and reports its failure later, through the control.
        ASSERT_TRUE(placed.Site->AsyncRead(url.toStdString(), vbAsyncTypeByteArray, "remoteGIF",
                                       vbAsyncReadOfflineOperation));
        ASSERT_TRUE(placed.Control->Log.empty());  // nothing inside the call
        ASSERT_TRUE(WaitFor([&] { return Ended(*placed.Control); }));
        ASSERT_EQ(placed.Control->Log.back(), c.LastReport);
        // The announced length first, then downloading data.
        for (size_t i = 0; i + 1 < placed.Control->Log.size(); ++i) {
            ASSERT_EQ(placed.Control->Log[i], i == 0 ? "Progress 4" : "Progress 5");
        }
        if (status == 200) {
            ASSERT_EQ(placed.Control->Downloaded, std::vector<uint8_t>(body.begin(), body.end()));
        }
        // After the end, whether good or bad, the property name no longer counts as a running
        // download.
        ASSERT_FALSE(placed.Site->DownloadRunning("remoteGIF"));
    }
}

TEST(QtSiteServicesTest, AStalledDownloadCancelledReportsNothingMore) {
    LoopbackServer server;
    server.Stall();
    Placed placed;
    ASSERT_TRUE(placed.Site->AsyncRead(server.Url("/slow.gif").toStdString(), vbAsyncTypeByteArray,
                                   "remoteGIF", 0));
    // Waits until the request has reached the server, so the cancel hits a download in progress
    // and not one still connecting.
    ASSERT_TRUE(WaitFor([&] { return server.Requests() == 1; }));
    ASSERT_TRUE(placed.Site->DownloadRunning("remoteGIF"));
    placed.Site->CancelAsyncRead("remoteGIF");
    ASSERT_FALSE(placed.Site->DownloadRunning("remoteGIF"));
    // The answer is set before the release because the reply takes its status and body at that
    // moment. If the server still sees the connection as open it really sends one, and the
    // cancelled download must stay silent.
    server.Answer(200, QByteArray(100, 'y'));
    server.ReleaseStalled();
    QTest::qWait(100);
    ASSERT_TRUE(placed.Control->Log.empty());
}

TEST(QtSiteServicesTest, AStalledDownloadFailsAfterTheStallLimit) {
    LoopbackServer server;
    server.Stall();
    Placed placed;
    // Only the stall limit is named; the other limits keep their defaults. 150 ms is far below
    // WaitFor's 5000 ms, so the limit ends the wait and not the test's own timeout.
    placed.Window.Container().SetDownloadLimits({.StallMs = 150});
    ASSERT_TRUE(placed.Site->AsyncRead(server.Url("/slow.gif").toStdString(), vbAsyncTypeByteArray,
                                   "remoteGIF", 0));
    ASSERT_TRUE(WaitFor([&] { return Ended(*placed.Control); }));
    // The whole log is compared: without a byte from the server there is no announced length and
    // no data to report, just the one failure.
    ASSERT_EQ(placed.Control->Log, (std::vector<std::string>{"Progress 0"}));
}

TEST(QtSiteServicesTest, FileUrlsDownloadAndOtherSchemesFailAtOnce) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write("GIF89a-and-more");
    // Closing writes the buffered bytes out before the site reads the file. The file itself stays
    // on disk until the QTemporaryFile object goes.
    file.close();
    Placed placed;
    ASSERT_TRUE(placed.Site->AsyncRead(QUrl::fromLocalFile(file.fileName()).toString().toStdString(),
                                   vbAsyncTypeByteArray, "remoteGIF", 0));
    ASSERT_TRUE(WaitFor([&] { return Ended(*placed.Control); }));
    // "GIF89a" is 6 bytes and "-and-more" 9, which makes the 15 reported.
    ASSERT_EQ(placed.Control->Log.back(), std::string("Complete 15"));

    for (const char* bad : {"ftp://127.0.0.1/a.gif", "no scheme at all", ""}) {
        ASSERT_FALSE(placed.Site->AsyncRead(bad, vbAsyncTypeByteArray, "remoteGIF", 0)) << bad;
    }
    // The scheme is a supported one here, so it is the type argument that gets the call refused.
    ASSERT_FALSE(placed.Site->AsyncRead("http://127.0.0.1/a.gif", 1, "remoteGIF", 0));  // not a byte array
}

TEST(QtSiteServicesTest, RemoteLoadPlaysWhileOtherAnimationsKeepPlaying) {
    LoopbackServer server;
    // Holding the reply back keeps the remote load pending for as long as the test needs to watch
    // the other control.
    server.Stall();
    QtTimerLoop loop;
    Form form(loop);
    form.resize(100, 60);
    auto& playing = form.Container().Place<ucAniGIF>(QRect(0, 0, 10, 10));
    playing.SetDelayAnimation(0);
    ASSERT_TRUE(playing.LoadAnimatedGIF_Array(HalfTransparentAnimation(10, 10, 3, 1)));
    auto& remote = form.Container().Place<ucAniGIF>(QRect(20, 0, 10, 10));
    remote.SetStretch(4);
    std::vector<EventId> remoteEvents;
    form.Container().SiteOf(remote)->OnEvent = [&](ControlEvent& e) { remoteEvents.push_back(e.Id); };
    form.show();

    remote.LoadAnimatedGIF_Remote(server.Url("/anim.gif").toStdString());
    ASSERT_TRUE(WaitFor([&] { return server.Requests() == 1; }));
    // While the server keeps the download waiting, the other animation goes on.
    int frameChanges = 0;
    int last = playing.CurrentFrame();
    ASSERT_TRUE(WaitFor([&] {
        // Changes are found by polling, so a quick pair may count as one; the test only needs
        // three.
        if (playing.CurrentFrame() != last) ++frameChanges, last = playing.CurrentFrame();
        return frameChanges >= 3;
    }));
    server.Answer(200, QBytes(HalfTransparentAnimation(24, 16, 2, 2)));
    server.ReleaseStalled();
    ASSERT_TRUE(WaitFor([&] { return remote.FrameCount() == 2; }));
    // The completion event must come before any other event of the remote control, frame changes
    // included.
    ASSERT_EQ(remoteEvents.front(), EventId::RemoteLoadComplete);
    // The control was placed 10 pixels wide and the loaded picture is 24, so the site has taken
    // the picture's size.
    ASSERT_EQ(form.Container().SiteOf(remote)->WidthPx(), 24);  // actual size after the load
    ASSERT_TRUE(WaitFor([&] { return remote.Action() == 1; }));
}

TEST(QtSiteServicesTest, MessageBoxesShowTheButtonsAndIconOfTheirCode) {
    struct Case {
        const char* Name;
        int32_t Code;
        QMessageBox::StandardButtons Buttons;
        QMessageBox::Icon Icon;
        QMessageBox::StandardButton Press;
        int32_t Answer;
    };
    // A code is the sum of a button set and an icon: 68 is 64 for information plus 4 for Yes and
    // No, and 33 is 32 for the question icon plus 1 for OK and Cancel. NoButton plays a box closed
    // without a press, which has to come back as Cancel.
    const Case cases[] = {
        {"OK with the error icon", 16, QMessageBox::Ok, QMessageBox::Critical, QMessageBox::Ok, vbOK},
        {"Yes and No with the information icon", 68, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Information, QMessageBox::No, vbNo},
        {"OK and Cancel, closed without a button", 33, QMessageBox::Ok | QMessageBox::Cancel,
         QMessageBox::Question, QMessageBox::NoButton, vbCancel},
        {"OK with the information icon", 64, QMessageBox::Ok, QMessageBox::Information, QMessageBox::Ok, vbOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Placed placed;
        QString text, title;
        SetMessageBoxAnswerer([&](QMessageBox& box) {
            text = box.text();
            title = box.windowTitle();
            // Abort is in none of the cases' button sets, so a box with the wrong buttons or icon
            // shows up as a wrong answer from the call below.
            if (box.standardButtons() != c.Buttons || box.icon() != c.Icon) return QMessageBox::Abort;
            return c.Press;
        });
        HostServices& host = *placed.Site;
        ASSERT_EQ(host.MessageBox("继续吗?\r\nYes or no", c.Code, "Continue?"), c.Answer);
        ASSERT_EQ(text, QString::fromUtf8("继续吗?\r\nYes or no"));
        ASSERT_EQ(title, QString("Continue?"));
        host.MessageBox("untitled", c.Code, "");
        ASSERT_EQ(title, QGuiApplication::applicationDisplayName());
        // The answerer refers to this round's local strings and must not be left in place once
        // they are gone.
        SetMessageBoxAnswerer({});
    }
}

TEST(QtSiteServicesTest, AnimationsPlayOnWhileAMessageBoxIsOpen) {
    QtTimerLoop loop;
    Form form(loop);
    form.resize(60, 40);
    auto& playing = form.Container().Place<ucAniGIF>(QRect(0, 0, 10, 10));
    playing.SetDelayAnimation(0);
    ASSERT_TRUE(playing.LoadAnimatedGIF_Array(HalfTransparentAnimation(10, 10, 3, 1)));
    auto& asking = form.Container().Place<SolidControl>(QRect(20, 0, 10, 10));
    form.show();
    int frameChanges = 0;
    form.Container().SiteOf(playing)->OnEvent = [&](ControlEvent& e) {
        if (e.Id == EventId::FrameChanged) ++frameChanges;
    };
    // A person takes a while to answer; the box's own event loop keeps the timers going.
    SetMessageBoxAnswerer([&](QMessageBox&) {
        QTest::qWait(300);
        return QMessageBox::Ok;
    });
    // The call blocks until the answerer returns. The playing GIF asks for 10 ms a frame, so the
    // 300 ms spent in there have room for many changes; two are enough to show that its timer was
    // not held up.
    ASSERT_EQ(form.Container().SiteOf(asking)->MessageBox("wait", vbOKOnly, "t"), vbOK);
    SetMessageBoxAnswerer({});
    ASSERT_TRUE(frameChanges >= 2) << std::to_string(frameChanges).c_str();
}

TEST(QtSiteServicesTest, DestroyingAFormWithDownloadsAndTimersRunningReachesNoControl) {
    LoopbackServer server;
    server.Stall();
    QtTimerLoop loop;
    auto form = std::make_unique<Form>(loop);
    form->resize(80, 40);
    auto& gif = form->Container().Place<ucAniGIF>(QRect(0, 0, 10, 10));
    gif.SetDelayAnimation(0);
    ASSERT_TRUE(gif.LoadAnimatedGIF_Array(HalfTransparentAnimation(10, 10, 3, 1)));
    auto& downloader = form->Container().Place<SolidControl>(QRect(20, 0, 10, 10));
    auto destroyed = std::make_shared<bool>(false);
    downloader.Destroyed = destroyed;
    ASSERT_TRUE(form->Container().SiteOf(downloader)->AsyncRead(server.Url("/x.gif").toStdString(),
                                                           vbAsyncTypeByteArray, "remoteGIF", 0));
    gif.LoadAnimatedGIF_Remote(server.Url("/y.gif").toStdString());
    form->show();
    // Both requests have arrived and the animation has moved past its first frame, so downloads
    // and a timer really are active when the form goes.
    ASSERT_TRUE(WaitFor([&] { return server.Requests() == 2 && gif.CurrentFrame() > 1; }));

    // The handle is copied now because the form can't be asked for it after the reset.
    const platform::HWND window = form->Container().Window();
    form.reset();
    // No event loop runs between the reset and these checks, so the control, the window's
    // registration and the timers must have gone within the reset itself.
    ASSERT_TRUE(*destroyed);
    ASSERT_FALSE(loop.OwnsWindow(window));
    ASSERT_EQ(loop.ArmedTimerCount(), size_t(0));
    // Answers the two requests whose controls no longer exist, to provoke any report that is still
    // connected.
    server.Answer(200, QBytes(HalfTransparentAnimation(8, 8, 2, 1)));
    server.ReleaseStalled();
    QTest::qWait(100);  // under the sanitizers a late report would be a use after free
}

TEST(QtSiteServicesTest, AHandlerMayRemoveItsOwnControlOrDestroyItsForm) {
    QtTimerLoop loop;
    auto form = std::make_unique<Form>(loop);
    form->resize(60, 40);
    auto& removed = form->Container().Place<SolidControl>(QRect(0, 0, 10, 10));
    auto& closer = form->Container().Place<SolidControl>(QRect(20, 0, 10, 10));
    auto removedGone = std::make_shared<bool>(false);
    auto closerGone = std::make_shared<bool>(false);
    removed.Destroyed = removedGone;
    closer.Destroyed = closerGone;

    // Removed from inside its own event: terminated at once, destroyed once the call returned.
    form->Container().SiteOf(removed)->OnEvent = [&](ControlEvent&) { form->Container().Remove(removed); };
    // The handler runs inside this call, with the control's own method still on the stack, which
    // is why its destruction has to wait. The control can still be read below until WaitFor runs
    // the event loop.
    removed.RaiseClick();
    ASSERT_TRUE(removed.Terminated);
    ASSERT_FALSE(*removedGone);
    ASSERT_TRUE(WaitFor([&] { return *removedGone; }));

    // The whole form destroyed from inside an event of one of its controls.
    form->Container().SiteOf(closer)->OnEvent = [&](ControlEvent&) { form.reset(); };
    // Here the form is gone when the call returns, yet the control is still there to be read and
    // goes only once the event loop runs. Outside an event, as in the test above, destroying the
    // form takes its controls along at once.
    closer.RaiseClick();
    ASSERT_FALSE(form);
    ASSERT_TRUE(closer.Terminated);
    ASSERT_TRUE(WaitFor([&] { return *closerGone; }));
}


}  // namespace quillmere::host::qt::testing


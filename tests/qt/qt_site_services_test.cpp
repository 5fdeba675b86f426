// Tests the site's downloads against a loopback HTTP server started here, its message boxes as
// answered through the test hook, and the destruction of a form while downloads and timers run.
#include <QTemporaryFile>
#include <QtTest>

#include "control/ucAniGIF.h"
#include "host/qt/qt_form.h"
#include "host/qt/qt_message_box.h"
#include "qt_fixtures.h"
#include "qt_test_main.h"

namespace quillmere::host::qt::testing {

class QtSiteServicesTest : public QObject {
    Q_OBJECT

private slots:
    void downloadsEndAsTheServerAnswers_data();
    void downloadsEndAsTheServerAnswers();
    void aStalledDownloadCancelledReportsNothingMore();
    void aStalledDownloadFailsAfterTheStallLimit();
    void fileUrlsDownloadAndOtherSchemesFailAtOnce();
    void remoteLoadPlaysWhileOtherAnimationsKeepPlaying();
    void messageBoxesShowTheButtonsAndIconOfTheirCode_data();
    void messageBoxesShowTheButtonsAndIconOfTheirCode();
    void animationsPlayOnWhileAMessageBoxIsOpen();
    void destroyingAFormWithDownloadsAndTimersRunningReachesNoControl();
    void aHandlerMayRemoveItsOwnControlOrDestroyItsForm();
};

namespace {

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

bool Ended(const SolidControl& control) {
    return std::any_of(control.Log.begin(), control.Log.end(), [](const std::string& line) {
        return line.rfind("Complete", 0) == 0 || line == "Progress 0";
    });
}

}  // namespace

void QtSiteServicesTest::downloadsEndAsTheServerAnswers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("lastReport");
    QTest::newRow("success") << 200 << false << "Complete 5000";
    QTest::newRow("not found") << 404 << false << "Progress 0";
    QTest::newRow("connection refused") << 0 << true << "Progress 0";
}

void QtSiteServicesTest::downloadsEndAsTheServerAnswers() {
    QFETCH(int, status);
    QFETCH(bool, refused);
    QFETCH(QString, lastReport);
    LoopbackServer server;
    QByteArray body(5000, 'x');
    body[0] = 'G';
    server.Answer(status, body);
    const QString url = refused ? QString("http://127.0.0.1:%1/a.gif").arg(ClosedPort()) : server.Url("/a.gif");
    Placed placed;
    QVERIFY(placed.Site->AsyncRead(url.toStdString(), vbAsyncTypeByteArray, "remoteGIF",
                                   vbAsyncReadOfflineOperation));
    QVERIFY(placed.Control->Log.empty());  // nothing inside the call
    QVERIFY(WaitFor([&] { return Ended(*placed.Control); }));
    QCOMPARE(QString::fromStdString(placed.Control->Log.back()), lastReport);
    for (size_t i = 0; i + 1 < placed.Control->Log.size(); ++i) {
        QCOMPARE(placed.Control->Log[i].rfind("Progress 5", 0), size_t(0));  // downloading data
    }
    if (status == 200) QCOMPARE(placed.Control->Downloaded, std::vector<uint8_t>(body.begin(), body.end()));
    QVERIFY(!placed.Site->DownloadRunning("remoteGIF"));
}

void QtSiteServicesTest::aStalledDownloadCancelledReportsNothingMore() {
    LoopbackServer server;
    server.Stall();
    Placed placed;
    QVERIFY(placed.Site->AsyncRead(server.Url("/slow.gif").toStdString(), vbAsyncTypeByteArray,
                                   "remoteGIF", 0));
    QVERIFY(WaitFor([&] { return server.Requests() == 1; }));
    QVERIFY(placed.Site->DownloadRunning("remoteGIF"));
    placed.Site->CancelAsyncRead("remoteGIF");
    QVERIFY(!placed.Site->DownloadRunning("remoteGIF"));
    server.Answer(200, QByteArray(100, 'y'));
    server.ReleaseStalled();
    QTest::qWait(100);
    QVERIFY(placed.Control->Log.empty());
}

void QtSiteServicesTest::aStalledDownloadFailsAfterTheStallLimit() {
    LoopbackServer server;
    server.Stall();
    Placed placed;
    placed.Window.Container().SetDownloadStallLimitMs(150);
    QVERIFY(placed.Site->AsyncRead(server.Url("/slow.gif").toStdString(), vbAsyncTypeByteArray,
                                   "remoteGIF", 0));
    QVERIFY(WaitFor([&] { return Ended(*placed.Control); }));
    QCOMPARE(placed.Control->Log, (std::vector<std::string>{"Progress 0"}));
}

void QtSiteServicesTest::fileUrlsDownloadAndOtherSchemesFailAtOnce() {
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write("GIF89a-and-more");
    file.close();
    Placed placed;
    QVERIFY(placed.Site->AsyncRead(QUrl::fromLocalFile(file.fileName()).toString().toStdString(),
                                   vbAsyncTypeByteArray, "remoteGIF", 0));
    QVERIFY(WaitFor([&] { return Ended(*placed.Control); }));
    QCOMPARE(placed.Control->Log.back(), std::string("Complete 15"));

    for (const char* bad : {"ftp://127.0.0.1/a.gif", "no scheme at all", ""}) {
        QVERIFY2(!placed.Site->AsyncRead(bad, vbAsyncTypeByteArray, "remoteGIF", 0), bad);
    }
    QVERIFY(!placed.Site->AsyncRead("http://127.0.0.1/a.gif", 1, "remoteGIF", 0));  // not a byte array
}

void QtSiteServicesTest::remoteLoadPlaysWhileOtherAnimationsKeepPlaying() {
    LoopbackServer server;
    server.Stall();
    QtTimerLoop loop;
    Form form(loop);
    form.resize(100, 60);
    auto& playing = form.Container().Place<ucAniGIF>(QRect(0, 0, 10, 10));
    playing.SetDelayAnimation(0);
    QVERIFY(playing.LoadAnimatedGIF_Array(HalfTransparentAnimation(10, 10, 3, 1)));
    auto& remote = form.Container().Place<ucAniGIF>(QRect(20, 0, 10, 10));
    remote.SetStretch(4);
    std::vector<EventId> remoteEvents;
    form.Container().SiteOf(remote)->OnEvent = [&](ControlEvent& e) { remoteEvents.push_back(e.Id); };
    form.show();

    remote.LoadAnimatedGIF_Remote(server.Url("/anim.gif").toStdString());
    QVERIFY(WaitFor([&] { return server.Requests() == 1; }));
    // While the server keeps the download waiting, the other animation goes on.
    int frameChanges = 0;
    int last = playing.CurrentFrame();
    QVERIFY(WaitFor([&] {
        if (playing.CurrentFrame() != last) ++frameChanges, last = playing.CurrentFrame();
        return frameChanges >= 3;
    }));
    const std::vector<uint8_t> gif = HalfTransparentAnimation(24, 16, 2, 2);
    server.Answer(200, QByteArray(reinterpret_cast<const char*>(gif.data()), qsizetype(gif.size())));
    server.ReleaseStalled();
    QVERIFY(WaitFor([&] { return remote.FrameCount() == 2; }));
    QCOMPARE(remoteEvents.front(), EventId::RemoteLoadComplete);
    QCOMPARE(form.Container().SiteOf(remote)->WidthPx(), 24);  // actual size after the load
    QVERIFY(WaitFor([&] { return remote.Action() == 1; }));
}

void QtSiteServicesTest::messageBoxesShowTheButtonsAndIconOfTheirCode_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("answer");
    QTest::newRow("OK with the error icon") << 16 << int(QMessageBox::Ok) << int(QMessageBox::Critical)
                                            << int(QMessageBox::Ok) << vbOK;
    QTest::newRow("Yes and No with the information icon")
        << 68 << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::Information)
        << int(QMessageBox::No) << vbNo;
    QTest::newRow("OK and Cancel, closed without a button")
        << 33 << int(QMessageBox::Ok | QMessageBox::Cancel) << int(QMessageBox::Question)
        << int(QMessageBox::NoButton) << vbCancel;
    QTest::newRow("OK with the information icon") << 64 << int(QMessageBox::Ok)
                                                  << int(QMessageBox::Information) << int(QMessageBox::Ok) << vbOK;
}

void QtSiteServicesTest::messageBoxesShowTheButtonsAndIconOfTheirCode() {
    QFETCH(int, code);
    QFETCH(int, buttons);
    QFETCH(int, icon);
    QFETCH(int, press);
    QFETCH(int, answer);
    Placed placed;
    QString text, title;
    SetMessageBoxAnswerer([&](QMessageBox& box) {
        text = box.text();
        title = box.windowTitle();
        if (int(box.standardButtons()) != buttons || int(box.icon()) != icon) return QMessageBox::Abort;
        return static_cast<QMessageBox::StandardButton>(press);
    });
    HostServices& host = *placed.Site;
    QCOMPARE(host.MessageBox("继续吗?\r\nYes or no", code, "Continue?"), answer);
    QCOMPARE(text, QString::fromUtf8("继续吗?\r\nYes or no"));
    QCOMPARE(title, QString("Continue?"));
    host.MessageBox("untitled", code, "");
    QCOMPARE(title, QGuiApplication::applicationDisplayName());
    SetMessageBoxAnswerer({});
}

void QtSiteServicesTest::animationsPlayOnWhileAMessageBoxIsOpen() {
    QtTimerLoop loop;
    Form form(loop);
    form.resize(60, 40);
    auto& playing = form.Container().Place<ucAniGIF>(QRect(0, 0, 10, 10));
    playing.SetDelayAnimation(0);
    QVERIFY(playing.LoadAnimatedGIF_Array(HalfTransparentAnimation(10, 10, 3, 1)));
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
    QCOMPARE(form.Container().SiteOf(asking)->MessageBox("wait", vbOKOnly, "t"), vbOK);
    SetMessageBoxAnswerer({});
    QVERIFY2(frameChanges >= 2, std::to_string(frameChanges).c_str());
}

void QtSiteServicesTest::destroyingAFormWithDownloadsAndTimersRunningReachesNoControl() {
    LoopbackServer server;
    server.Stall();
    QtTimerLoop loop;
    auto form = std::make_unique<Form>(loop);
    form->resize(80, 40);
    auto& gif = form->Container().Place<ucAniGIF>(QRect(0, 0, 10, 10));
    gif.SetDelayAnimation(0);
    QVERIFY(gif.LoadAnimatedGIF_Array(HalfTransparentAnimation(10, 10, 3, 1)));
    auto& downloader = form->Container().Place<SolidControl>(QRect(20, 0, 10, 10));
    auto destroyed = std::make_shared<bool>(false);
    downloader.Destroyed = destroyed;
    QVERIFY(form->Container().SiteOf(downloader)->AsyncRead(server.Url("/x.gif").toStdString(),
                                                           vbAsyncTypeByteArray, "remoteGIF", 0));
    gif.LoadAnimatedGIF_Remote(server.Url("/y.gif").toStdString());
    form->show();
    QVERIFY(WaitFor([&] { return server.Requests() == 2 && gif.CurrentFrame() > 1; }));

    const platform::HWND window = form->Container().Window();
    form.reset();
    QVERIFY(*destroyed);
    QVERIFY(!loop.OwnsWindow(window));
    QCOMPARE(loop.ArmedTimerCount(), size_t(0));
    const std::vector<uint8_t> bytes = HalfTransparentAnimation(8, 8, 2, 1);
    server.Answer(200, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    server.ReleaseStalled();
    QTest::qWait(100);  // under the sanitizers a late report would be a use after free
}

void QtSiteServicesTest::aHandlerMayRemoveItsOwnControlOrDestroyItsForm() {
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
    removed.RaiseClick();
    QVERIFY(removed.Terminated);
    QVERIFY(!*removedGone);
    QVERIFY(WaitFor([&] { return *removedGone; }));

    // The whole form destroyed from inside an event of one of its controls.
    form->Container().SiteOf(closer)->OnEvent = [&](ControlEvent&) { form.reset(); };
    closer.RaiseClick();
    QVERIFY(!form);
    QVERIFY(closer.Terminated);
    QVERIFY(WaitFor([&] { return *closerGone; }));
}

QM_REGISTER_QT_TEST(QtSiteServicesTest);

}  // namespace quillmere::host::qt::testing

#include "qt_site_services_test.moc"

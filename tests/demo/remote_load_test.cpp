// Tests the remote load of the main window against a loopback HTTP server of the test's own:
// each way a download can end, with the failure message where it applies, and the rest of the
// window undisturbed.
#include <QBuffer>
#include <QtTest>

#include "control/ucAniGIF.h"
#include "demo/form1.h"
#include "demo_fixtures.h"
#include "qt_fixtures.h"
#include "qt_test_main.h"

namespace quillmere::demo::testing {

using host::qt::testing::ClosedPort;
using host::qt::testing::HalfTransparentAnimation;
using host::qt::testing::LoopbackServer;
using host::qt::testing::WaitFor;

class RemoteLoadTest : public QObject {
    Q_OBJECT

private slots:
    void eachOutcomeEndsAsItShould_data();
    void eachOutcomeEndsAsItShould();
};

namespace {

enum class Serve { Gif, Png, NotFound, Refused, Stall, HeaderThenGarbage, CancelledGif };

QByteArray GifBytes() {
    const std::vector<uint8_t> gif = HalfTransparentAnimation(40, 30, 3, 5);
    return QByteArray(reinterpret_cast<const char*>(gif.data()), qsizetype(gif.size()));
}

QByteArray PngBytes() {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

void RemoteLoadTest::eachOutcomeEndsAsItShould_data() {
    QTest::addColumn<int>("serve");
    QTest::addColumn<bool>("failureBox");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("a GIF") << int(Serve::Gif) << false << true;
    QTest::newRow("a PNG") << int(Serve::Png) << true << false;
    QTest::newRow("404") << int(Serve::NotFound) << true << false;
    QTest::newRow("connection refused") << int(Serve::Refused) << true << false;
    QTest::newRow("a stalling server") << int(Serve::Stall) << true << false;
    QTest::newRow("a GIF header, then garbage") << int(Serve::HeaderThenGarbage) << false << false;
    QTest::newRow("cancelled on validation") << int(Serve::CancelledGif) << false << false;
}

void RemoteLoadTest::eachOutcomeEndsAsItShould() {
    QFETCH(int, serve);
    QFETCH(bool, failureBox);
    QFETCH(bool, loaded);
    const auto how = Serve(serve);

    LoopbackServer server;
    switch (how) {
        case Serve::Png: server.Answer(200, PngBytes()); break;
        case Serve::NotFound: server.Answer(404, "<html>gone</html>"); break;
        case Serve::Stall: server.Stall(); break;
        case Serve::HeaderThenGarbage: server.Answer(200, GifBytes().left(13) + QByteArray(200, '\x5A')); break;
        default: server.Answer(200, GifBytes()); break;
    }
    RemoteUrls urls;
    urls.Load = how == Serve::Refused ? QString("http://127.0.0.1:%1/x.gif").arg(ClosedPort()).toStdString()
                                      : server.Url("/remote.gif").toStdString();

    host::qt::QtTimerLoop loop;
    Form1 form(loop, urls);
    host::qt::Form& w = form.Window();
    w.Find<host::qt::PictureBox>("Picture1")->Container().SetDownloadStallLimitMs(300);
    bool validated = false;
    w.OnControlEvent("ucAniGIF", host::EventId::RemoteLoadComplete, [&](int16_t index, host::ControlEvent& event) {
        validated = true;
        auto& args = std::get<host::RemoteLoadCompleteArgs>(event.Args);
        form.RemoteLoadComplete(index, args);
        if (how == Serve::CancelledGif) args.Cancel = host::kTrue16;
    });
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    form.ArrayGif(2)->SetMirrored(2);  // a setting of another instance that must stay
    w.Find<QCheckBox>("chkMirror")->click();  // the remote one is mirrored before it loads
    QCOMPARE(form.ArrayGif(3)->Mirrored(), 1);

    BoxAnswerer yes(QMessageBox::Yes);
    QTest::mouseClick(w.Find<QPushButton>("Command2"), Qt::LeftButton);
    QPushButton& command2 = *w.Find<QPushButton>("Command2");
    QVERIFY(WaitFor([&] { return !command2.isEnabled(); }, 8000));
    QTest::qWait(150);  // nothing more arrives

    ucAniGIF& remote = *form.ArrayGif(3);
    const size_t boxes = failureBox ? 2 : 1;
    QCOMPARE(yes.Shown.size(), boxes);
    if (failureBox) {
        const ShownBox& box = yes.Shown[1];
        QVERIFY(box.Text.startsWith("Failed to download/read the remote GIF file. Possible server is down or \r\n"
                                    "the GIF no longer exists."));
        QVERIFY(box.Text.endsWith("\r\n4. Paste the URL into the Command2_Click event. Try again."));
        QCOMPARE(box.Title, QGuiApplication::applicationDisplayName());
        QCOMPARE(box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.Icon, QMessageBox::Information);
    }
    QCOMPARE(validated, !failureBox);
    QCOMPARE(remote.FrameCount(), loaded ? 3 : 0);
    const QSize size = AreaInWindow(w, "ucAniGIF", 3).size();
    if (loaded) {
        QCOMPARE(size, QSize(40, 30));  // actual size
        QCOMPARE(remote.Mirrored(), 0);
        QCOMPARE(bool(remote.Enabled()), true);
        QVERIFY(WaitFor([&] { return remote.Action() == 1 && remote.CurrentFrame() > 1; }));
    } else {
        QCOMPARE(size, QSize(86, 50));
    }
    QCOMPARE(bool(remote.Enabled()), validated);
    QVERIFY(!w.Find<host::qt::QtSite>("ucAniGIF", 3)->DownloadRunning("remoteGIF"));
    // The others play on as they were.
    QCOMPARE(form.ArrayGif(2)->Mirrored(), 3);
    for (int16_t i = 0; i < 3; ++i) QCOMPARE(form.ArrayGif(i)->Action(), 1);
    QCOMPARE(form.Gif("ucAniGIF1")->Action(), 1);
}

QM_REGISTER_QT_TEST(RemoteLoadTest);

}  // namespace quillmere::demo::testing

#include "remote_load_test.moc"

// SPDX-License-Identifier: MIT
// Tests the remote load of the main window against a loopback HTTP server of the test's own:
// each way a download can end, with the failure message where it applies, and the rest of the
// window undisturbed.
#include <QtTest>
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "control/memory_budget.h"
#include "control/ucAniGIF.h"
#include "demo/forms.h"
#include "demo_fixtures.h"
#include "hostile_server.h"
#include "qt_fixtures.h"

namespace quillmere::demo::testing {

using host::qt::testing::ClosedPort;
using host::qt::testing::FrameColor;
using host::qt::testing::HalfTransparentAnimation;
using host::qt::testing::HostileServer;
using host::qt::testing::LoopbackServer;
using host::qt::testing::PixelOf;
using host::qt::testing::QBytes;
using host::qt::testing::SolidImageFile;
using host::qt::testing::WaitFor;

namespace {

enum class Serve {
    Gif, Png, NotFound, Refused, Stall, HeaderThenGarbage, CancelledGif,
    // From a hostile server: a GIF header, then zeros without end, at 8 bytes a second, or
    // after a length of 10 GiB.
    Endless, Trickle, TenGiBAnnounced,
};

QByteArray GifBytes() { return QBytes(HalfTransparentAnimation(40, 30, 3, 5)); }

struct Outcome {
    const char* Name;
    Serve How;
    bool FailureBox;  // the failure message is shown
    bool Loaded;      // the instance ends with the image
    host::RemoteFailure Reason;
};

using Why = host::RemoteFailure;
const Outcome kOutcomes[] = {
    {"Gif", Serve::Gif, false, true, Why::None},
    {"Png", Serve::Png, true, false, Why::NoGifSignature},
    {"NotFound", Serve::NotFound, true, false, Why::TransferFailed},
    {"ConnectionRefused", Serve::Refused, true, false, Why::TransferFailed},
    {"StallingServer", Serve::Stall, true, false, Why::Stalled},
    {"GifHeaderThenGarbage", Serve::HeaderThenGarbage, false, false, Why::None},
    {"CancelledOnValidation", Serve::CancelledGif, false, false, Why::None},
    {"EndlessBody", Serve::Endless, true, false, Why::OverMemoryBudget},
    {"Trickle", Serve::Trickle, true, false, Why::TooSlow},
    {"TenGiBAnnounced", Serve::TenGiBAnnounced, true, false, Why::OverMemoryBudget},
};

// The hostile server of a row, or none.
std::unique_ptr<HostileServer> HostileFor(Serve how) {
    const QByteArray start = GifBytes().left(13);
    switch (how) {
        case Serve::Endless: return std::make_unique<HostileServer>(HostileServer::Script{-1, false, -1, 0, start});
        case Serve::Trickle: return std::make_unique<HostileServer>(HostileServer::Script{-1, false, -1, 8, start});
        case Serve::TenGiBAnnounced:
            return std::make_unique<HostileServer>(HostileServer::Script{int64_t{10} << 30, false, -1, 4096, start});
        default: return nullptr;
    }
}

}  // namespace

class RemoteLoadTest : public ::testing::TestWithParam<Outcome> {};

TEST_P(RemoteLoadTest, EndsAsTheFailureTableSays) {
    const Serve how = GetParam().How;
    const bool failureBox = GetParam().FailureBox;
    const bool loaded = GetParam().Loaded;

    LoopbackServer server;
    switch (how) {
        case Serve::Png: server.Answer(200, SolidImageFile(Qt::green, QSize(40, 30), "PNG")); break;
        case Serve::NotFound: server.Answer(404, "<html>gone</html>"); break;
        case Serve::Stall: server.Stall(); break;
        case Serve::HeaderThenGarbage: server.Answer(200, GifBytes().left(13) + QByteArray(200, '\x5A')); break;
        default: server.Answer(200, GifBytes()); break;
    }
    const std::unique_ptr<HostileServer> hostile = HostileFor(how);
    RemoteUrls urls;
    urls.Load = how == Serve::Refused ? QString("http://127.0.0.1:%1/x.gif").arg(ClosedPort()).toStdString()
                : hostile             ? hostile->Url("/remote.gif").toStdString()
                                      : server.Url("/remote.gif").toStdString();

    host::qt::QtTimerLoop loop;
    Forms forms(loop, urls);
    Form1& form = *forms.Main();
    host::qt::Form& w = form.Window();
    // Small limits and budget, so that every hostile source is seen off quickly.
    w.Find<host::qt::PictureBox>("Picture1")->Container().SetDownloadLimits(
        {.StallMs = 300, .DeadlineMs = 3000, .RateGraceMs = 500});
    form.ArrayGif(3)->SetMemoryBudget(8 * control::kMebibyte);
    bool validated = false;
    w.OnControlEvent("ucAniGIF", host::EventId::RemoteLoadComplete, [&](int16_t index, host::ControlEvent& event) {
        validated = true;
        auto& args = std::get<host::RemoteLoadCompleteArgs>(event.Args);
        form.RemoteLoadComplete(index, args);
        if (how == Serve::CancelledGif) args.Cancel = host::kTrue16;
    });
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    form.ArrayGif(2)->SetMirrored(2);  // a setting of another instance that must stay
    w.Find<QCheckBox>("chkMirror")->click();  // the remote one is mirrored before it loads
    ASSERT_EQ(form.ArrayGif(3)->Mirrored(), 1);

    BoxAnswerer yes(QMessageBox::Yes);
    QTest::mouseClick(w.Find<QPushButton>("Command2"), Qt::LeftButton);
    QPushButton& command2 = *w.Find<QPushButton>("Command2");
    ASSERT_TRUE(WaitFor([&] { return !command2.isEnabled(); }, 8000));
    QTest::qWait(150);  // nothing more arrives

    ucAniGIF& remote = *form.ArrayGif(3);
    const size_t boxes = failureBox ? 2 : 1;
    ASSERT_EQ(yes.Shown.size(), boxes);
    if (failureBox) {
        const ShownBox& box = yes.Shown[1];
        ASSERT_EQ(box.Text, QString("Failed to download/read the remote GIF file. Possible server is down or \r\n"
                                    "the GIF no longer exists. To test this functionality...\r\n"
                                    "1. Go to any website that is displaying a GIF\r\n"
                                    "2. Right click on the GIF and select Properties from the menu\r\n"
                                    "3. Highlight the complete URL and copy it: Right click, copy\r\n"
                                    "4. Paste the URL into the Command2_Click event. Try again."));
        ASSERT_EQ(box.Title, QString("Quillmere"));  // the application's own title
        ASSERT_EQ(box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        ASSERT_EQ(box.Icon, QMessageBox::Information);
    }
    ASSERT_EQ(validated, !failureBox);
    ASSERT_EQ(remote.LastRemoteFailure(), GetParam().Reason) << host::to_string(remote.LastRemoteFailure());
    ASSERT_EQ(remote.FrameCount(), loaded ? 3 : 0);
    const QSize size = AreaInWindow(w, "ucAniGIF", 3).size();
    if (loaded) {
        ASSERT_EQ(size, QSize(40, 30));  // actual size
        ASSERT_EQ(remote.Mirrored(), 0);
        ASSERT_EQ(bool(remote.Enabled()), true);
        ASSERT_TRUE(WaitFor([&] { return remote.Action() == 1 && remote.CurrentFrame() > 1; }));
        // Painted: each frame's colour on its right half, the picture box's meadow through its
        // transparent left half.
        const QImage meadow = w.Find<host::qt::PictureBox>("Picture1")->Picture();
        const QPoint inMeadow = w.Find<host::qt::QtSite>("ucAniGIF", 3)->Area().topLeft() + QPoint(5, 5);
        std::set<uint32_t> colours;
        ASSERT_TRUE(WaitFor([&] {
            const QImage shown = ShownArea(w, "ucAniGIF", 3);
            if (PixelOf(shown, 5, 5) != (meadow.pixel(inMeadow) & 0xFFFFFF)) return false;
            if (PixelOf(shown, 30, 15) != FrameColor(remote.CurrentFrame())) return false;
            colours.insert(PixelOf(shown, 30, 15));
            return colours.size() == 3;
        }));
    } else {
        ASSERT_EQ(size, QSize(86, 50));
    }
    ASSERT_EQ(bool(remote.Enabled()), validated);
    ASSERT_TRUE(!w.Find<host::qt::QtSite>("ucAniGIF", 3)->DownloadRunning("remoteGIF"));
    // The others play on as they were.
    ASSERT_EQ(form.ArrayGif(2)->Mirrored(), 3);
    for (int16_t i = 0; i < 3; ++i) ASSERT_EQ(form.ArrayGif(i)->Action(), 1);
    ASSERT_EQ(form.Gif("ucAniGIF1")->Action(), 1);
}

INSTANTIATE_TEST_SUITE_P(EachOutcome, RemoteLoadTest, ::testing::ValuesIn(kOutcomes),
                         [](const ::testing::TestParamInfo<Outcome>& row) { return std::string(row.param.Name); });

}  // namespace quillmere::demo::testing

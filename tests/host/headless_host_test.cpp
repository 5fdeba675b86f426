// SPDX-License-Identifier: MIT
// Tests the headless host: what a site records and answers, painting over the container's
// background, resizing, visibility and the removal of controls while they are running.
#include "host/headless/headless_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/timer.h"

namespace quillmere::host::headless {
namespace {

using platform::RGB;

// A windowless control that logs every host event into a log that outlives it. Like the real
// control, it goes on after raising an event only when it was not terminated meanwhile.
class FakeControl final : public WindowlessControl, public platform::TimerCallback {
public:
    explicit FakeControl(HostServices& host) : Host(host) {}
    // The flag sits outside the control, so a test can still read it once the object is gone.
    ~FakeControl() override {
        if (DestroyedFlag) *DestroyedFlag = true;
    }

    void Initialize() override { Log->push_back("Initialize"); }
    // Terminate ends the control's work but not its lifetime. The flag it sets is what RaiseClick
    // looks at once an event has returned.
    void Terminate() override {
        Log->push_back("Terminate");
        Terminated = true;
    }
    void ReadProperties(PropertyBag&) override { Log->push_back("ReadProperties"); }
    void WriteProperties(PropertyBag&) override { Log->push_back("WriteProperties"); }
    void Resize() override {
        // The casts drop any fraction, so the log holds whole numbers such as "Resize 10x6".
        Log->push_back("Resize " + std::to_string(int(Host.ScaleWidth())) + "x" +
                       std::to_string(int(Host.ScaleHeight())));
    }
    void Paint() override {
        // Logging a missing context as a different line makes a paint outside a valid context fail
        // the tests that compare the log or count "Paint".
        Log->push_back(Host.hDC() ? "Paint" : "Paint without a context");
        if (OnPaint) OnPaint(*this);
    }
    void Show() override { Log->push_back("Show"); }
    void Hide() override { Log->push_back("Hide"); }
    void Click() override {}
    void MouseDown(int16_t, int16_t, float, float) override {}
    void MouseMove(int16_t, int16_t, float, float) override {}
    void MouseUp(int16_t, int16_t, float, float) override {}
    int32_t HitTest(float, float) override { return vbHitResultHit; }
    void AsyncReadProgress(const AsyncProperty& d) override {
        std::string line = "Progress " + std::string(d.PropertyName) + " status " + std::to_string(d.StatusCode);
        // Counts are logged once a byte has arrived or a length is known; a negative BytesTotal
        // means no length. So 0 bytes of 5 gives "0 of 5" and 1 byte of unknown length gives "1 of
        // -1", but 0 bytes of unknown length gives no counts.
        if (d.BytesRead != 0 || d.BytesTotal >= 0) {
            line += " " + std::to_string(d.BytesRead) + " of " + std::to_string(d.BytesTotal);
        }
        if (d.Failure != RemoteFailure::None) line += " (" + std::string(to_string(d.Failure)) + ")";
        Log->push_back(line);
    }
    void AsyncReadComplete(const AsyncProperty& d) override {
        Log->push_back("Complete " + std::string(d.PropertyName) + " " +
                       std::to_string(d.BytesRead) + " bytes status " + std::to_string(d.StatusCode));
    }

    // The timer tick of a control: kill, announce, then carry on only while still alive.
    uint32_t operator()(platform::HWND window, uint32_t, uintptr_t id, uint32_t) override {
        // The timer is killed before the event because a handler may remove this control. Killing
        // it first also makes the timer fire once instead of repeating.
        platform::KillTimer(window, id);
        RaiseClick();
        return 0;
    }

    // Terminated is read after the handler has run, and the handler may have removed this very
    // control. That read is valid because the container keeps a removed object alive until the
    // call into it has returned; the logged line tells the two outcomes apart.
    void RaiseClick() {
        ControlEvent event{EventId::Click, {}};
        Host.RaiseEvent(event);
        Log->push_back(Terminated ? "terminated during event" : "event returned");
    }

    HostServices& Host;
    // Shared ownership lets a test copy the pointer and go on reading the log after the control
    // has been destroyed.
    std::shared_ptr<std::vector<std::string>> Log = std::make_shared<std::vector<std::string>>();
    bool Terminated = false;
    // Not owned; when set, it must point to a bool that outlives the control, since the destructor
    // writes through it.
    bool* DestroyedFlag = nullptr;
    std::function<void(FakeControl&)> OnPaint;
};

// Turns a COLORREF, which has red in its low byte, into the opaque word PixelAt returns, which has
// blue there. RGB(0x10, 0x20, 0x30) is 0x00302010 and becomes 0xFF102030.
uint32_t BufferWord(platform::COLORREF c) {
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Coordinates are relative to the control's own corner, and right and bottom are exclusive, as
// FillRect takes them. Call it from OnPaint, because the host has no device context outside a
// paint.
void Fill(FakeControl& control, int32_t left, int32_t top, int32_t right, int32_t bottom,
          platform::COLORREF color) {
    const platform::HBRUSH brush = platform::CreateSolidBrush(color);
    const platform::RECT rect{left, top, right, bottom};
    platform::FillRect(control.Host.hDC(), &rect, brush);
    platform::DeleteObject(brush);
}

TEST(HeadlessSite, RecordsRequestsAndAnswersAsScripted) {
    VirtualClockLoop loop;
    HeadlessContainer container(loop, 40, 30, ContainerUnit::Twips);
    FakeControl& control = container.Place<FakeControl>(1, 2, 10, 8);
    HeadlessSite& site = container.SiteOf(control);
    HostServices& host = site;
    // Place has already initialized the control when it returns, and has sent it no resize, show
    // or paint.
    EXPECT_EQ(*control.Log, (std::vector<std::string>{"Initialize"}));

    host.Refresh();
    host.Refresh();
    // Both requests are counted, though they leave a single pending paint. The loop has not been
    // advanced, so nothing has been painted yet.
    EXPECT_EQ(site.RefreshRequests, 2);
    EXPECT_TRUE(site.NeedsPaint());
    EXPECT_EQ(site.Paints, 0) << "a refresh never paints inside the call";

    host.PropertyChanged("Stretch");
    EXPECT_EQ(site.PropertyChanges, (std::vector<std::string>{"Stretch"}));

    // The one scripted answer goes to the first box. The second finds none left and gets vbOK;
    // both are recorded.
    site.MessageBoxAnswers = {vbYes};
    EXPECT_EQ(host.MessageBox("Go on?", vbYesNo | vbQuestion, "Title"), vbYes);
    EXPECT_EQ(host.MessageBox("Done.", vbOKOnly, "Title"), vbOK);
    ASSERT_EQ(site.MessageBoxes.size(), 2u);
    EXPECT_EQ(site.MessageBoxes[0].Prompt, "Go on?");
    EXPECT_EQ(site.MessageBoxes[0].Buttons, vbYesNo | vbQuestion);

    EXPECT_EQ(host.ContainerWindow(), container.Window());
    site.FailContainerWindow = true;
    EXPECT_EQ(host.ContainerWindow(), std::nullopt);

    EXPECT_TRUE(host.UserMode());
    container.SetUserMode(false);
    EXPECT_FALSE(host.UserMode());

    EXPECT_TRUE(host.SetMousePointer(2));
    EXPECT_FALSE(host.SetMousePointer(42)) << "not a pointer code";
    site.RefuseMousePointer = true;
    EXPECT_FALSE(host.SetMousePointer(3));
    // The pointer is still 2: neither the invalid code 42 nor the refused 3 replaced the last
    // accepted value.
    EXPECT_EQ(host.MousePointer(), 2);
    site.RefuseMouseIcon = true;
    EXPECT_FALSE(host.SetMouseIcon(nullptr));

    EXPECT_EQ(host.ScaleWidth(), 10.0f);
    EXPECT_EQ(host.ScaleHeight(), 8.0f);
    // The container measures in twips at 15 to the pixel, so 10 pixels are 150. In the next check
    // a character is 240 twips high, so 2 of them are 480.
    EXPECT_EQ(host.ScaleX(10, ScaleCode::Pixels, ScaleCode::ContainerSize), 150.0f);
    EXPECT_EQ(host.ScaleY(2, ScaleCode::Characters, ScaleCode::Twips), 480.0f);
    EXPECT_FALSE(host.hDC()) << "no context outside a paint";
}

TEST(HeadlessSite, EventHandlersWriteByReferenceArgumentsThatAreRecorded) {
    VirtualClockLoop loop;
    HeadlessContainer container(loop, 10, 10);
    HeadlessSite& site = container.SiteOf(container.Place<FakeControl>(0, 0, 5, 5));
    // The handler gets the event by reference, so its write to Cancel reaches the caller's own
    // event, as a by-reference argument would.
    site.OnEvent = [](ControlEvent& event) {
        std::get<RemoteLoadCompleteArgs>(event.Args).Cancel = kTrue16;
    };
    ControlEvent event{EventId::RemoteLoadComplete, RemoteLoadCompleteArgs{300, 200, kFalse16}};
    site.RaiseEvent(event);
    EXPECT_EQ(std::get<RemoteLoadCompleteArgs>(event.Args).Cancel, kTrue16);
    ASSERT_EQ(site.Events.size(), 1u);
    EXPECT_EQ(site.Events[0].Id, EventId::RemoteLoadComplete);
    // The recorded copy shows the handler's value and not the kFalse16 the event was raised with,
    // so a record reflects what the handler answered.
    EXPECT_EQ(std::get<RemoteLoadCompleteArgs>(site.Events[0].Args).Cancel, kTrue16);
}

TEST(HeadlessSite, DownloadsAreRecordedAndDeliveredUnderTheLastRequestedName) {
    VirtualClockLoop loop;
    HeadlessContainer container(loop, 10, 10);
    FakeControl& control = container.Place<FakeControl>(0, 0, 5, 5);
    HeadlessSite& site = container.SiteOf(control);

    site.CompleteDownload({1, 2});  // nothing was asked for yet
    EXPECT_TRUE(site.AsyncRead("http://x/a.gif", vbAsyncTypeByteArray, "remoteGIF",
                               vbAsyncReadOfflineOperation));
    // A refused request is still recorded, and its name still becomes the last requested one. That
    // is why the deliveries below arrive as "other" and not as "remoteGIF".
    site.RefuseDownloads = true;
    EXPECT_FALSE(site.AsyncRead("http://x/b.gif", vbAsyncTypeByteArray, "other", 0));
    ASSERT_EQ(site.Downloads.size(), 2u);
    EXPECT_EQ(site.Downloads[0].Target, "http://x/a.gif");
    EXPECT_EQ(site.Downloads[0].Options, vbAsyncReadOfflineOperation);
    site.CancelAsyncRead("remoteGIF");
    EXPECT_EQ(site.CancelledDownloads, (std::vector<std::string>{"remoteGIF"}));

    site.ReportDownloadProgress(0);
    site.CompleteDownload({1, 2, 3});
    // The log has no entry for the completion attempted before any request. The progress line
    // carries no counts, as no byte had arrived and no length was known.
    EXPECT_EQ(*control.Log, (std::vector<std::string>{"Initialize", "Progress other status 0",
                                                      "Complete other 3 bytes status 1"}));
}

// A scripted completion arrives from the loop at its time, once; a site removed before then
// takes its completion with it.
TEST(HeadlessSite, ScheduledDownloadCompletesOnTheClock) {
    VirtualClockLoop loop;
    HeadlessContainer container(loop, 10, 10);
    FakeControl& control = container.Place<FakeControl>(0, 0, 5, 5);
    HeadlessSite& site = container.SiteOf(control);
    site.AsyncRead("http://x/a.gif", vbAsyncTypeByteArray, "remoteGIF", 0);
    // Remove destroys the control below, so the log is held through its own pointer and not read
    // through the control.
    const auto log = control.Log;
    site.CompleteDownloadAfter(30, {1, 2, 3, 4});
    // Matches the 4-byte completion only. The 1-byte one scheduled later would not be counted
    // here, so the end of the test looks at the last log entry instead.
    const auto completions = [&] {
        return std::count(log->begin(), log->end(), "Complete remoteGIF 4 bytes status 1");
    };
    loop.Advance(29);
    EXPECT_EQ(completions(), 0);
    // This step passes the 30 ms mark and runs well beyond it, which also shows that the
    // completion does not repeat.
    loop.Advance(100);
    EXPECT_EQ(completions(), 1);

    site.CompleteDownloadAfter(30, {1});
    container.Remove(control);
    loop.Advance(100);
    EXPECT_EQ(log->back(), "Terminate");
    // Removing the site must also disarm the timer behind the pending completion, or it would fire
    // for a control that is gone.
    EXPECT_EQ(loop.ArmedTimerCount(), 0u);
}

// A streamed download arrives a chunk a step with the count so far and the length announced,
// completes with every byte, ends at a broken limit with its reason, and stops when cancelled.
TEST(HeadlessSite, StreamedDownloadsArriveInStepsUnderTheContainersLimits) {
    using Strings = std::vector<std::string>;
    VirtualClockLoop loop;
    HeadlessContainer container(loop, 10, 10);
    // The stall limit of 25 ms lies between the step times used below: steps of 10 ms pass it,
    // steps of 30 ms break it.
    container.SetDownloadLimits({.StallMs = 25, .DeadlineMs = 1000, .RateGraceMs = 1000});
    FakeControl& control = container.Place<FakeControl>(0, 0, 5, 5);
    HeadlessSite& site = container.SiteOf(control);
    site.AsyncRead("http://x/a.gif", vbAsyncTypeByteArray, "remoteGIF", 0);
    loop.Advance(0);  // the first paint
    const auto log = control.Log;
    log->clear();

    // Five bytes in chunks of 2, one chunk every 10 ms, with a length of 5 announced: the counts
    // run 0, 2, 4, 5, the last chunk being a single byte, and then the completion follows.
    site.StreamDownload({{1, 2, 3, 4, 5}, false, 5, 2, 10});
    loop.Advance(100);
    EXPECT_EQ(*log, (Strings{"Progress remoteGIF status 4 0 of 5", "Progress remoteGIF status 5 2 of 5",
                             "Progress remoteGIF status 5 4 of 5", "Progress remoteGIF status 5 5 of 5",
                             "Complete remoteGIF 5 bytes status 1"}));
    log->clear();
    site.StreamDownload({{1}, true, -1, 1, 30});  // steps longer than the stall limit
    loop.Advance(100);
    EXPECT_EQ(*log, Strings{"Progress remoteGIF status 0 (nothing arrived within the stall limit)"});
    log->clear();
    // By 15 ms the single byte has arrived, at the 10 ms step, but the completion has not been
    // reported. Cancelling in that gap must suppress it, however far the clock then runs.
    site.StreamDownload({{1}, true, -1, 1, 10});
    loop.Advance(15);
    site.CancelAsyncRead("remoteGIF");
    loop.Advance(100);
    EXPECT_EQ(*log, Strings{"Progress remoteGIF status 5 1 of -1"});
    EXPECT_FALSE(site.Streaming());
    EXPECT_EQ(loop.ArmedTimerCount(), 0u);
}

TEST(HeadlessContainer, RepaintsItsBackgroundUnderAControlBeforeEachPaint) {
    VirtualClockLoop loop;
    HeadlessContainer container(loop, 8, 6);
    const platform::COLORREF background = RGB(0x10, 0x20, 0x30);
    container.SetBackground(background);
    // The control covers columns 2 to 4 and rows 1 to 2 of the 8 x 6 form, which is the range the
    // pixel loop below expects in red.
    FakeControl& control = container.Place<FakeControl>(2, 1, 3, 2);
    // Drawing far past its rectangle must not reach the rest of the form.
    control.OnPaint = [](FakeControl& c) { Fill(c, -5, -5, 100, 100, RGB(0xFF, 0, 0)); };

    loop.Advance(0);  // the idle work paints the newly placed control
    const HeadlessSite& site = container.SiteOf(control);
    EXPECT_EQ(site.Paints, 1);
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            EXPECT_EQ(container.PixelAt(x, y), inside ? 0xFFFF0000u : BufferWord(background))
                << "pixel " << x << "," << y;
        }
    }

    // The next paint draws one pixel at the control's own (0, 0): the rest shows background.
    control.OnPaint = [](FakeControl& c) { Fill(c, 0, 0, 1, 1, RGB(0, 0xFF, 0)); };
    control.Host.Refresh();
    loop.Advance(0);
    EXPECT_EQ(site.Paints, 2);
    EXPECT_EQ(container.PixelAt(2, 1), 0xFF00FF00u);
    // This pixel was red after the first paint and the second did not draw on it. It shows
    // background only because the container repaints that under the control first.
    EXPECT_EQ(container.PixelAt(3, 1), BufferWord(background));
    EXPECT_EQ(container.PixelAt(4, 2), BufferWord(background));
    // RgbRows gives three bytes per pixel in the order red, green, blue: here the green pixel,
    // then one of background.
    EXPECT_EQ(container.RgbRows(2, 1, 2, 1), (std::vector<uint8_t>{0, 0xFF, 0, 0x10, 0x20, 0x30}));

    loop.Advance(0);
    EXPECT_EQ(site.Paints, 2) << "nothing asked for a paint";
    EXPECT_EQ(std::count(control.Log->begin(), control.Log->end(), "Paint"), 2);
}

// The control sets up no pen or brush itself. The outline it draws must come from the pen the site
// selected for the paint, and the unfilled inside from a hollow brush.
TEST(HeadlessContainer, PaintsWithThePenOfTheSitesDrawStyleAndForeColor) {
    struct PenCase {
        const char* Name;
        int16_t DrawStyle;
        OleColor ForeColor;
        platform::COLORREF Want;
        bool Solid;
    };
    const PenCase cases[] = {
        {"solid system colour", platform::PS_SOLID, OleColor::System(platform::COLOR_WINDOWFRAME),
         platform::GetSysColor(platform::COLOR_WINDOWFRAME), true},
        {"solid plain colour", platform::PS_SOLID, OleColor{0x0000FF}, RGB(0xFF, 0, 0), true},
        {"dotted", platform::PS_DOT, OleColor{0x00FF00}, RGB(0, 0xFF, 0), false},
    };
    for (const PenCase& c : cases) {
        SCOPED_TRACE(c.Name);
        VirtualClockLoop loop;
        HeadlessContainer container(loop, 12, 12);
        container.SetBackground(RGB(0x40, 0x40, 0x40));
        FakeControl& control = container.Place<FakeControl>(1, 1, 10, 10);
        control.Host.SetDrawStyle(c.DrawStyle);
        control.Host.SetForeColor(c.ForeColor);
        control.OnPaint = [](FakeControl& f) { platform::Rectangle(f.Host.hDC(), 0, 0, 10, 10); };
        loop.Advance(0);

        int penPixels = 0;
        // The 10 x 10 rectangle starts at the control's corner, at (1, 1) on the form, so its top
        // edge is row 1, columns 1 to 10. A solid pen colours all 10 pixels; a dotted one leaves
        // gaps.
        for (int32_t x = 1; x <= 10; ++x) penPixels += container.PixelAt(x, 1) == BufferWord(c.Want);
        if (c.Solid) {
            EXPECT_EQ(penPixels, 10);
        } else {
            EXPECT_GT(penPixels, 0);
            EXPECT_LT(penPixels, 10);
        }
        EXPECT_EQ(container.PixelAt(5, 5), BufferWord(RGB(0x40, 0x40, 0x40))) << "hollow inside";
    }
}

TEST(HeadlessSite, SizeResizesToWholePixelsAndDeliversResizeInsideTheCall) {
    VirtualClockLoop loop;
    HeadlessContainer container(loop, 20, 20);
    FakeControl& control = container.Place<FakeControl>(0, 0, 12, 12);
    control.OnPaint = [](FakeControl& c) { Fill(c, 0, 0, 12, 12, RGB(0xFF, 0, 0)); };
    loop.Advance(0);
    HeadlessSite& site = container.SiteOf(control);

    control.Log->push_back("Size called");
    control.Host.Size(150, 97);  // 10 x 6.47 pixels
    control.Log->push_back("Size returned");
    const std::vector<std::string> want = {"Size called", "Resize 10x6", "Size returned"};
    // The resize entry lies between the two markers, so Resize was delivered before Size returned
    // and not later from the loop.
    EXPECT_EQ(std::vector<std::string>(control.Log->end() - 3, control.Log->end()), want);
    EXPECT_EQ(site.WidthPx(), 10);
    EXPECT_EQ(site.HeightPx(), 6);
    EXPECT_TRUE(site.NeedsPaint());
    // The first paint left this corner red, and the loop has not run since. Size itself therefore
    // has to restore the background outside the new 10 x 6 area.
    EXPECT_EQ(container.PixelAt(11, 11), BufferWord(container.Background()))
        << "the uncovered area shows the background again";

    // A negative width is taken as 0, while 30 twips still give a height of 2 pixels.
    control.Host.Size(-300, 30);
    EXPECT_EQ(site.WidthPx(), 0);
    EXPECT_EQ(site.HeightPx(), 2);
}

TEST(HeadlessSite, HiddenControlsGetHideAndAreNotPainted) {
    VirtualClockLoop loop;
    HeadlessContainer container(loop, 10, 10);
    FakeControl& control = container.Place<FakeControl>(0, 0, 4, 4);
    control.OnPaint = [](FakeControl& c) { Fill(c, 0, 0, 4, 4, RGB(0xFF, 0, 0)); };
    loop.Advance(0);
    HeadlessSite& site = container.SiteOf(control);

    site.SetVisible(false);
    // Hiding a hidden control changes nothing: the log checked at the end holds a single "Hide".
    site.SetVisible(false);
    // The background is back as soon as the control is hidden, before the loop runs again.
    EXPECT_EQ(container.PixelAt(1, 1), BufferWord(container.Background()));
    control.Host.Refresh();
    loop.Advance(0);
    // The refresh made while hidden led to no paint, so the count is still that of the first one.
    EXPECT_EQ(site.Paints, 1);

    site.SetVisible(true);
    loop.Advance(0);
    EXPECT_EQ(site.Paints, 2);
    EXPECT_EQ(*control.Log,
              (std::vector<std::string>{"Initialize", "Paint", "Hide", "Show", "Paint"}));
}

// Removing a control from inside a call into it: Terminate arrives at once, the object lives on
// until the call has returned, and the next idle step destroys it.
struct RemovalScene {
    // The loop is declared before the container that refers to it, so it is built first and
    // destroyed last.
    VirtualClockLoop Loop;
    HeadlessContainer Container{Loop, 20, 20};
    // This reference dangles once the idle step has destroyed the control. After that, checks must
    // go through Log and Destroyed.
    FakeControl& Control = Container.Place<FakeControl>(0, 0, 5, 5);
    std::shared_ptr<std::vector<std::string>> Log = Control.Log;
    bool Destroyed = false;
    // Starts as true so that the test also fails when the handler did not run at all.
    bool DestroyedWhenRemoveReturned = true;

    RemovalScene() {
        Control.DestroyedFlag = &Destroyed;
        // The handler captures the scene's address, so the scene must stay where it was built. It
        // runs inside RaiseClick, which makes the removal happen with a call into the control
        // still on the stack.
        Container.SiteOf(Control).OnEvent = [this](ControlEvent&) {
            Container.Remove(Control);
            DestroyedWhenRemoveReturned = Destroyed;
            Log->push_back("removed");
        };
    }
};

TEST(HeadlessContainer, RemovalFromInsideACallIntoTheControlIsDeferred) {
    struct RemovalCase {
        const char* Name;
        std::function<void(RemovalScene&)> Trigger;
    };
    const RemovalCase cases[] = {
        {"event raised by a direct call", [](RemovalScene& s) { s.Control.RaiseClick(); }},
        {"event raised from a timer callback",
         [](RemovalScene& s) {
             // The control itself is the timer's callback, so the tick enters it straight from the
             // loop and not through its site.
             ASSERT_NE(platform::SetTimer(s.Container.Window(), 1, 10, &s.Control), 0u);
             s.Loop.Advance(10);
         }},
        {"event raised while painting",
         [](RemovalScene& s) {
             s.Control.OnPaint = [](FakeControl& c) { c.RaiseClick(); };
             s.Loop.Advance(0);
         }},
    };
    for (const RemovalCase& c : cases) {
        SCOPED_TRACE(c.Name);
        RemovalScene scene;
        c.Trigger(scene);
        EXPECT_FALSE(scene.DestroyedWhenRemoveReturned);
        // The site leaves the container's list at once; only the destruction of the object waits.
        EXPECT_TRUE(scene.Container.Sites().empty());
        scene.Loop.Advance(0);
        EXPECT_TRUE(scene.Destroyed);
        const auto& log = *scene.Log;
        const auto terminate = std::find(log.begin(), log.end(), "Terminate");
        ASSERT_NE(terminate, log.end());
        // Makes sure two entries follow "Terminate" before they are indexed.
        ASSERT_LT(terminate + 2, log.end());
        EXPECT_EQ(terminate[1], "removed");
        // Logged by RaiseClick after the handler returned, so the control was still usable at that
        // point and saw its own Terminated flag.
        EXPECT_EQ(terminate[2], "terminated during event");
        EXPECT_EQ(std::count(log.begin(), log.end(), "Terminate"), 1);
    }
}

TEST(HeadlessContainer, RemovalOutsideACallAndDestructionEndEveryControl) {
    VirtualClockLoop loop;
    bool removedDestroyed = false;
    bool keptDestroyed = false;
    bool deferredDestroyed = false;
    std::shared_ptr<std::vector<std::string>> keptLog;
    std::shared_ptr<std::vector<std::string>> deferredLog;
    {
        // The inner scope destroys the container while the loop, the flags and the two logs live
        // on, so they can be checked afterwards.
        HeadlessContainer container(loop, 20, 20);
        FakeControl& removed = container.Place<FakeControl>(0, 0, 5, 5);
        removed.DestroyedFlag = &removedDestroyed;
        container.Remove(removed);
        EXPECT_TRUE(removedDestroyed) << "nothing of it was running";

        FakeControl& kept = container.Place<FakeControl>(5, 5, 5, 5);
        kept.DestroyedFlag = &keptDestroyed;
        keptLog = kept.Log;
        // Left armed on purpose: the container is destroyed before the 100 ms are over, with this
        // timer still pointing at the control.
        ASSERT_NE(platform::SetTimer(container.Window(), 9, 100, &kept), 0u);

        FakeControl& deferred = container.Place<FakeControl>(10, 10, 5, 5);
        deferred.DestroyedFlag = &deferredDestroyed;
        deferredLog = deferred.Log;
        container.SiteOf(deferred).OnEvent = [&](ControlEvent&) { container.Remove(deferred); };
        deferred.RaiseClick();
        // The call has returned, but the loop has not run, and the object is destroyed by the next
        // idle step. Here no such step comes, so the container's destructor has to finish the job.
        EXPECT_FALSE(deferredDestroyed);
        // The reference is still valid because the destruction is pending. The single "Terminate"
        // counted below shows that this call did not end the control twice.
        container.Remove(deferred);  // a second removal finds nothing to do
    }
    EXPECT_TRUE(keptDestroyed);
    EXPECT_TRUE(deferredDestroyed);
    EXPECT_EQ(std::count(keptLog->begin(), keptLog->end(), "Terminate"), 1);
    EXPECT_EQ(std::count(deferredLog->begin(), deferredLog->end(), "Terminate"), 1);
    EXPECT_EQ(loop.ArmedTimerCount(), 0u) << "the container's window took its timers along";
    // Runs past the 100 ms of the kept control's timer; had it survived, it would now call into a
    // destroyed object.
    loop.Advance(1000);
}

}  // namespace
}  // namespace quillmere::host::headless

// SPDX-License-Identifier: MIT
// Loading from a URL through the host's download: every way it fails and what the image on show
// keeps, the size offered in RemoteLoadComplete, the cancel, and the load that follows.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "control/control_harness.h"
#include "support/playback_fixture.h"

namespace quillmere::testing {
namespace {

using host::EventId;
using Strings = std::vector<std::string>;

// The image on show: a three-frame 2x2 animation, playing, or with frames 2 and 3 still waiting
// for their deferred decode (which needs the file's bytes).
const std::vector<uint8_t> kShown = AnimationGif({10, 10, 10});
// The image the download brings: 300 x 200 as its header says, two frames.
const std::vector<uint8_t> kRemote = SolidFramesGif(300, 200, 2);

std::vector<uint8_t> WithSignature(std::vector<uint8_t> bytes, std::string_view signature) {
    std::copy(signature.begin(), signature.end(), bytes.begin());
    return bytes;
}

Strings EventNames(const host::headless::HeadlessSite& site) {
    Strings names;
    for (const host::ControlEvent& event : site.Events) names.emplace_back(host::to_string(event.Id));
    return names;
}

struct RemoteStage {
    explicit RemoteStage(bool decodePending, int32_t widthPx = 2, int32_t heightPx = 2)
        : H(true, host::ContainerUnit::Twips, widthPx, heightPx) {
        H.Gif.SetStretch(0);
        H.Gif.SetDelayAnimation(decodePending ? 1 : 0);
        EXPECT_TRUE(H.Gif.LoadAnimatedGIF_Array(kShown));
        H.ClearRecords();
    }
    ControlHarness H;
};

// Each failure raises what its row says and leaves the image on show as it was: still playing,
// and a deferred decode still pending finds the bytes it needs.
TEST(RemoteLoading, FailuresKeepTheImageOnShow) {
    struct Case {
        const char* Name;
        std::function<void(ucAniGIF&, host::headless::HeadlessSite&)> Script;
        Strings WantEvents;
        Strings WantCancelled;
        host::RemoteFailure WantReason;
    };
    using host::RemoteFailure;
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                                      'I',  'H', 'D', 'R', 0,    0,    0,    1,    0, 0, 0, 1};
    const Case cases[] = {
        {"an empty path", [](ucAniGIF& g, auto&) { g.LoadAnimatedGIF_Remote(""); }, {}, {}, RemoteFailure::None},
        {"the download cannot start",
         [](ucAniGIF& g, auto& s) {
             s.RefuseDownloads = true;
             g.LoadAnimatedGIF_Remote("http://example.test/a.gif");
         },
         {"RemoteLoadFailure"},
         {},
         RemoteFailure::CannotStart},
        {"status 0 while downloading",
         [](ucAniGIF& g, auto& s) {
             g.LoadAnimatedGIF_Remote("http://example.test/a.gif");
             s.ReportDownloadProgress(1);
             s.ReportDownloadProgress(0);
         },
         {"RemoteLoadFailure"},
         {"remoteGIF"},
         RemoteFailure::TransferFailed},
        {"14 bytes of a GIF",
         [&](ucAniGIF& g, auto& s) {
             g.LoadAnimatedGIF_Remote("http://example.test/a.gif");
             s.CompleteDownload(host::ByteArray(kRemote.begin(), kRemote.begin() + 14));
         },
         {"RemoteLoadFailure"},
         {},
         RemoteFailure::TooShort},
        {"a PNG",
         [&](ucAniGIF& g, auto& s) {
             g.LoadAnimatedGIF_Remote("http://example.test/a.png");
             s.CompleteDownload(png);
         },
         {"RemoteLoadFailure"},
         {},
         RemoteFailure::NoGifSignature},
        {"a signature of another version",
         [&](ucAniGIF& g, auto& s) {
             g.LoadAnimatedGIF_Remote("http://example.test/a.gif");
             s.CompleteDownload(WithSignature(kRemote, "GIF88a"));
         },
         {"RemoteLoadFailure"},
         {},
         RemoteFailure::NoGifSignature},
        {"a complete download over the memory budget",
         [&](ucAniGIF& g, auto& s) {
             g.SetMemoryBudget(kRemote.size() - 1);
             g.LoadAnimatedGIF_Remote("http://example.test/a.gif");
             s.CompleteDownload(kRemote);
         },
         {"RemoteLoadFailure"},
         {},
         RemoteFailure::OverMemoryBudget},
        {"an allocation fails in the container's handler",
         [&](ucAniGIF& g, auto& s) {
             s.OnEvent = [](host::ControlEvent& e) {
                 if (e.Id == EventId::RemoteLoadComplete) throw std::bad_alloc();
             };
             g.LoadAnimatedGIF_Remote("http://example.test/a.gif");
             s.CompleteDownload(kRemote);
         },
         {"RemoteLoadFailure"},
         {},
         RemoteFailure::OutOfMemory},
        {"the container cancels",
         [&](ucAniGIF& g, auto& s) {
             s.OnEvent = [](host::ControlEvent& e) {
                 std::get<host::RemoteLoadCompleteArgs>(e.Args).Cancel = host::kTrue16;
             };
             g.LoadAnimatedGIF_Remote("http://example.test/a.gif");
             s.CompleteDownload(kRemote);
         },
         {"RemoteLoadComplete"},
         {},
         RemoteFailure::None},
    };
    for (bool decodePending : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (decodePending ? ", decode pending" : ", playing"));
            RemoteStage stage(decodePending);
            ucAniGIF& g = stage.H.Gif;
            c.Script(g, stage.H.Site);
            EXPECT_EQ(EventNames(stage.H.Site), c.WantEvents);
            EXPECT_EQ(stage.H.Site.CancelledDownloads, c.WantCancelled);
            EXPECT_EQ(g.LastRemoteFailure(), c.WantReason) << host::to_string(g.LastRemoteFailure());

            EXPECT_EQ(g.FrameCount(), 3);
            EXPECT_EQ(g.Action(), 1);
            EXPECT_EQ(g.Movie().ScreenWidth(), 2);
            EXPECT_EQ(g.Movie().GifBytes(), decodePending ? kShown : std::vector<uint8_t>{});
            stage.H.Site.OnEvent = nullptr;
            stage.H.Loop.Advance(100);
            EXPECT_TRUE(AllFramesDecoded(g));
            EXPECT_EQ(g.CurrentFrame(), decodePending ? 1 : 2) << "the animation plays on";
            EXPECT_EQ(g.Action(), 1);
        }
    }
}

// Downloads played out on the clock end at the memory budget (the bytes so far or the length
// announced), the stall limit, the deadline or the minimum rate, at the moment each is broken:
// the download is cancelled, RemoteLoadFailure names the reason, and the image on show plays on.
TEST(RemoteLoading, DownloadsEndAtTheBudgetAndTheTransferLimits) {
    using host::RemoteFailure;
    using Transfer = host::headless::HeadlessSite::ScriptedTransfer;
    constexpr uint64_t kBudget = 1 << 20;
    const host::ByteArray mebibyte(kBudget, 'G');
    const host::ByteArray twoKiB(2048, 'G');
    struct Case {
        const char* Name;
        Transfer Script;
        host::TransferLimits Limits;
        RemoteFailure WantReason;
        uint64_t WantEndMs;
    };
    const Case cases[] = {
        // 4 KiB every 10 ms: the 257th chunk takes the bytes past 1 MiB.
        {"an endless body", {twoKiB, true, -1, 4096, 10}, {}, RemoteFailure::OverMemoryBudget, 2570},
        {"a body over the budget, no length announced", {host::ByteArray(kBudget + 1, 'G'), false, -1, 4096, 10},
         {}, RemoteFailure::OverMemoryBudget, 2570},
        {"a body over the budget, its length announced", {mebibyte, false, kBudget + 1, 4096, 10}, {},
         RemoteFailure::OverMemoryBudget, 0},
        {"10 GiB announced, trickled at 4 KiB/s", {twoKiB, true, int64_t{10} << 30, 4096, 1000}, {},
         RemoteFailure::OverMemoryBudget, 0},
        {"one byte every 25 s", {twoKiB, true, -1, 1, 25'000}, {}, RemoteFailure::TooSlow, 10'000},
        {"below 1 KiB/s once 10 s have passed", {twoKiB, true, -1, 900, 1000}, {}, RemoteFailure::TooSlow, 10'000},
        // 16 KiB at 9 s keep the average up to 16 s.
        {"fast enough at first, then too slow on average", {host::ByteArray(65536, 'G'), false, -1, 16384, 9000},
         {}, RemoteFailure::TooSlow, 16'001},
        {"2 KiB/s past the 120 s deadline", {twoKiB, true, -1, 2048, 1000}, {}, RemoteFailure::PastDeadline, 120'000},
        {"a deadline of the container's", {twoKiB, true, -1, 2048, 1000}, {.DeadlineMs = 2500},
         RemoteFailure::PastDeadline, 2500},
        {"nothing after the announced length", {twoKiB, false, 2048, 1, 3'600'000}, {.StallMs = 5000},
         RemoteFailure::Stalled, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RemoteStage stage(/*decodePending=*/false);
        ucAniGIF& g = stage.H.Gif;
        auto& site = stage.H.Site;
        g.SetMemoryBudget(kBudget);
        stage.H.Container.SetDownloadLimits(c.Limits);
        uint64_t endedAt = 0;
        site.OnEvent = [&](host::ControlEvent& e) {
            if (e.Id == EventId::RemoteLoadFailure) endedAt = stage.H.Loop.NowMs();
        };
        g.LoadAnimatedGIF_Remote("http://example.test/hostile.gif");
        site.StreamDownload(c.Script);
        stage.H.Loop.Advance(130'000);
        Strings failures;
        for (const host::ControlEvent& event : site.Events) {
            if (event.Id != EventId::FrameChanged) failures.emplace_back(host::to_string(event.Id));
        }
        EXPECT_EQ(failures, Strings{"RemoteLoadFailure"});
        EXPECT_EQ(g.LastRemoteFailure(), c.WantReason) << host::to_string(g.LastRemoteFailure());
        EXPECT_EQ(endedAt, c.WantEndMs);
        EXPECT_EQ(site.CancelledDownloads, Strings{"remoteGIF"});
        EXPECT_FALSE(site.Streaming());
        EXPECT_EQ(g.FrameCount(), 3);
        EXPECT_EQ(g.Movie().ScreenWidth(), 2);
        const int32_t frame = g.CurrentFrame();
        stage.H.Loop.Advance(100);
        EXPECT_NE(g.CurrentFrame(), frame) << "the animation plays on";
        EXPECT_EQ(g.Action(), 1);
    }
}

// Within the budget and every limit, a body streamed in pieces loads as a whole one does.
TEST(RemoteLoading, AStreamedBodyWithinTheLimitsLoads) {
    RemoteStage stage(/*decodePending=*/false);
    stage.H.Gif.LoadAnimatedGIF_Remote("http://example.test/b.gif");
    stage.H.Site.StreamDownload({kRemote, false, int64_t(kRemote.size()), 64, 50});
    stage.H.Loop.Advance(50 * (kRemote.size() / 64 + 1));
    EXPECT_FALSE(stage.H.Site.Streaming());
    EXPECT_EQ(stage.H.Gif.LastRemoteFailure(), host::RemoteFailure::None);
    EXPECT_EQ(stage.H.Gif.FrameCount(), 2);
    EXPECT_EQ(stage.H.Gif.Movie().ScreenWidth(), 300);
}

// The size offered is the header's screen in container units, rounded down; the load that
// follows replaces the image on show, and only fit, shrink to fit and actual size resize.
TEST(RemoteLoading, AcceptedDownloadOffersItsSizeThenLoads) {
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int32_t Stretch;
        // The control's size after the load. It starts at 400 x 100, and setting the mode has
        // already fitted it to the 2 x 2 image on show (fit: 100 x 100, shrink to fit: 2 x 2).
        int32_t WantWidthPx;
        int32_t WantHeightPx;
    };
    const Case cases[] = {
        {"GIF89a, clip", kRemote, 0, 400, 100},
        {"gif87A passes the header check, fit", WithSignature(kRemote, "gif87A"), 1, 100, 67},
        {"fill", kRemote, 2, 400, 100},
        {"shrink to fit", kRemote, 3, 2, 1},
        {"actual size", kRemote, 4, 300, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RemoteStage stage(/*decodePending=*/false, 400, 100);
        ucAniGIF& g = stage.H.Gif;
        g.SetStretch(c.Stretch);
        stage.H.ClearRecords();
        g.LoadAnimatedGIF_Remote("http://example.test/b.gif");
        ASSERT_EQ(stage.H.Site.Downloads.size(), 1u);
        const auto& request = stage.H.Site.Downloads[0];
        EXPECT_EQ(request.Target, "http://example.test/b.gif");
        EXPECT_EQ(request.AsyncType, host::vbAsyncTypeByteArray);
        EXPECT_EQ(request.PropertyName, "remoteGIF");
        EXPECT_EQ(request.Options, host::vbAsyncReadOfflineOperation);

        stage.H.Site.CompleteDownload(c.Bytes);
        ASSERT_EQ(EventNames(stage.H.Site), Strings{"RemoteLoadComplete"});
        const auto& offered = std::get<host::RemoteLoadCompleteArgs>(stage.H.Site.Events[0].Args);
        EXPECT_EQ(offered.gifWidth, 4500.0f) << "15 twips a pixel";
        EXPECT_EQ(offered.gifHeight, 3000.0f);
        EXPECT_EQ(g.FrameCount(), 2);
        EXPECT_EQ(g.Movie().ScreenWidth(), 300);
        EXPECT_EQ(g.Action(), 1);
        EXPECT_EQ(stage.H.Site.WidthPx(), c.WantWidthPx);
        EXPECT_EQ(stage.H.Site.HeightPx(), c.WantHeightPx);
    }
}

// A header that passes with nothing loadable after it: validated, then the control is empty,
// and no failure is reported.
TEST(RemoteLoading, ValidHeaderWithGarbageEmptiesTheControlSilently) {
    std::vector<uint8_t> garbage(kRemote.begin(), kRemote.begin() + 13);
    garbage.insert(garbage.end(), {0x99, 0x98, 0x97, 0x96, 0x95, 0x94, 0x93});
    RemoteStage stage(/*decodePending=*/true);
    stage.H.Gif.LoadAnimatedGIF_Remote("http://example.test/c.gif");
    stage.H.Site.CompleteDownload(garbage);
    EXPECT_EQ(EventNames(stage.H.Site), Strings{"RemoteLoadComplete"});
    EXPECT_EQ(stage.H.Gif.CurrentFrame(), 0);
    EXPECT_EQ(stage.H.Gif.ActualWidth(), 0);
    EXPECT_TRUE(stage.H.Gif.Movie().GifBytes().empty());
    EXPECT_EQ(stage.H.Loop.ArmedTimerCount(), 0u);
}

// The host counts the bytes; a count beyond the array it hands over reads only what is there.
TEST(RemoteLoading, ByteCountBeyondTheArrayReadsOnlyTheArray) {
    RemoteStage stage(/*decodePending=*/false);
    stage.H.Gif.AsyncReadComplete(host::AsyncProperty{"remoteGIF", {'G', 'I', 'F', '8', '9', 'a'}, 5000, 1});
    EXPECT_EQ(EventNames(stage.H.Site), Strings{"RemoteLoadFailure"});
    stage.H.ClearRecords();
    stage.H.Gif.AsyncReadComplete(host::AsyncProperty{"remoteGIF", kRemote, int64_t(kRemote.size()) + 9, 1});
    EXPECT_EQ(EventNames(stage.H.Site), Strings{"RemoteLoadComplete"});
    EXPECT_EQ(stage.H.Gif.FrameCount(), 2);
}

// The download completes later on the clock: the image on show plays until then, a second
// request made meanwhile goes out under the same name, and the completion takes over.
TEST(RemoteLoading, ImageOnShowPlaysUntilTheDownloadCompletes) {
    RemoteStage stage(/*decodePending=*/false);
    ucAniGIF& g = stage.H.Gif;
    auto& site = stage.H.Site;
    g.LoadAnimatedGIF_Remote("http://example.test/first.gif");
    site.CompleteDownloadAfter(250, kRemote);
    stage.H.Loop.Advance(150);
    g.LoadAnimatedGIF_Remote("http://example.test/second.gif");
    ASSERT_EQ(site.Downloads.size(), 2u);
    EXPECT_EQ(site.Downloads[1].PropertyName, site.Downloads[0].PropertyName);
    EXPECT_EQ(g.FrameCount(), 3) << "the image on show stays while both are pending";

    stage.H.Loop.Advance(250);  // to 400 ms: ticks at 100 and 200, the completion at 250
    Strings seen;
    for (const host::ControlEvent& event : site.Events) {
        const auto* frame = std::get_if<host::FrameChangedArgs>(&event.Args);
        seen.push_back(frame ? "FrameChanged " + std::to_string(frame->FrameIndex)
                             : std::string(host::to_string(event.Id)));
    }
    EXPECT_EQ(seen, (Strings{"FrameChanged 1", "FrameChanged 2", "RemoteLoadComplete", "FrameChanged 1"}));
    EXPECT_EQ(g.FrameCount(), 2);
    EXPECT_EQ(g.Movie().ScreenWidth(), 300);
    EXPECT_EQ(g.Action(), 1);
}

}  // namespace
}  // namespace quillmere::testing

// SPDX-License-Identifier: MIT
// Remote loads from hostile loopback servers: each ends with RemoteLoadFailure and its reason
// within the container's deadline, the process holds no more than the control's memory budget
// and a few MiB meanwhile, and an animation on the same form plays on throughout.
#include <gtest/gtest.h>
#include <QtTest>

#include <fstream>
#include <string>

#include "control/memory_budget.h"
#include "control/ucAniGIF.h"
#include "host/qt/qt_form.h"
#include "hostile_server.h"
#include "qt_fixtures.h"
#include "support/sanitizer.h"

namespace quillmere::host::qt::testing {
namespace {

using quillmere::testing::kSanitized;

// Plays scripted server answers to one control while a second control animates on the same form,
// and checks how each load ends. Every case builds its own server, event loop and form, starts the
// in-memory animation, then starts the remote load and runs the loop until the first event
// arrives. Elapsed time, peak memory, failure reason and the neighbour's frame changes are then
// held against the case's limits. The peak reset and the baseline reading come just before the
// load, so form setup is not charged to it.
constexpr uint64_t kMiB = control::kMebibyte;
constexpr uint64_t kBudget = 16 * kMiB;
// What the process may grow by besides the budget: one piece of Qt's read buffer, the piece
// being gathered, heap slack.
constexpr uint64_t kSlack = 8 * kMiB;

// The process's resident set now and at its peak since ResetPeak, in bytes.
uint64_t StatusBytes(const std::string& key) {
    // A line looks like "VmRSS:   1234 kB": after the key is cut off, stoull skips the blanks and
    // stops at the unit, and 1024 turns kB into bytes. A missing file or key gives 0.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key, 0) == 0) return std::stoull(line.substr(key.size())) * 1024;
    }
    return 0;
}
// Writing 5 makes Linux lower VmHWM to the current resident size; otherwise the peak of an earlier
// case would count against this one.
bool ResetPeak() { return bool(std::ofstream("/proc/self/clear_refs") << "5"); }

// Thirteen bytes are the GIF signature and the logical screen descriptor, so a body starts as a
// GIF, and the server follows it with zeros.
const QByteArray kGifStart = QBytes(HalfTransparentAnimation(40, 30, 2, 5)).left(13);

struct Case {
    const char* Name;
    HostileServer::Script Script;
    TransferLimits Limits;
    RemoteFailure Want;
};

const TransferLimits kFast{
    .StallMs = 2000, .DeadlineMs = 3000, .RateGraceMs = 500, .MinBytesPerSecond = 1024};

}  // namespace

TEST(HostileDownloadTest, EachEndsAsAFailureWithinTheBudgetAndTheDeadline) {
    const int64_t over = int64_t(2 * kBudget);
    // Script values are the announced length, chunking, body bytes to send, bytes per second and
    // opening bytes; -1 omits the length or never ends the body, and rate 0 is unthrottled. At 4
    // KiB/s only about 12 KiB arrive in 3 s, so that case can reach OverMemoryBudget only through
    // its announced 10 GiB. The 8-byte trickle sends a byte every 125 ms, which is never silent
    // for StallMs.
    const Case cases[] = {
        {"an endless body", {-1, false, -1, 0, kGifStart}, kFast, RemoteFailure::OverMemoryBudget},
        {"an endless chunked body", {-1, true, -1, 0, kGifStart}, kFast, RemoteFailure::OverMemoryBudget},
        {"over the budget with its length",
         {over, false, over, 0, kGifStart},
         kFast,
         RemoteFailure::OverMemoryBudget},
        {"over the budget without a length",
         {-1, false, over, 0, kGifStart},
         kFast,
         RemoteFailure::OverMemoryBudget},
        {"10 GiB announced, 4 KiB/s sent",
         {int64_t{10} << 30, false, -1, 4096, kGifStart},
         kFast,
         RemoteFailure::OverMemoryBudget},
        {"a trickle of 8 bytes a second", {-1, false, -1, 8, kGifStart}, kFast, RemoteFailure::TooSlow},
        {"silence after the headers",
         {100000, false, 0, 0, {}},
         {.StallMs = 300, .DeadlineMs = 3000},
         RemoteFailure::Stalled},
        {"64 KiB/s past a deadline of 1 s",
         {-1, false, -1, 64 * 1024, kGifStart},
         {.StallMs = 2000, .DeadlineMs = 1000, .RateGraceMs = 500},
         RemoteFailure::PastDeadline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        HostileServer server(c.Script);
        QtTimerLoop loop;
        Form form(loop);
        form.resize(100, 60);
        form.Container().SetDownloadLimits(c.Limits);
        auto& playing = form.Container().Place<ucAniGIF>(QRect(0, 0, 10, 10));
        playing.SetDelayAnimation(0);
        ASSERT_TRUE(playing.LoadAnimatedGIF_Array(HalfTransparentAnimation(10, 10, 3, 1)));
        auto& remote = form.Container().Place<ucAniGIF>(QRect(20, 0, 10, 10));
        remote.SetMemoryBudget(kBudget);
        std::vector<EventId> events;
        form.Container().SiteOf(remote)->OnEvent = [&](ControlEvent& e) { events.push_back(e.Id); };
        int frameChanges = 0;
        form.Container().SiteOf(playing)->OnEvent = [&](ControlEvent& e) {
            if (e.Id == EventId::FrameChanged) ++frameChanges;
        };
        form.show();

        // Sanitizers add memory of their own, so the peak is judged only in plain builds where the
        // reset worked.
        const bool peakKnown = !kSanitized && ResetPeak();
        const uint64_t before = StatusBytes("VmRSS:");
        QElapsedTimer clock;
        clock.start();
        remote.LoadAnimatedGIF_Remote(server.Url("/hostile.gif").toStdString());
        // Waiting 3 s beyond the deadline lets a late failure still arrive and be reported by the
        // time check below.
        ASSERT_TRUE(WaitFor([&] { return !events.empty(); }, int(c.Limits.DeadlineMs) + 3000));
        const qint64 tookMs = clock.elapsed();
        const uint64_t peak = StatusBytes("VmHWM:");

        EXPECT_EQ(events, std::vector<EventId>{EventId::RemoteLoadFailure});
        EXPECT_EQ(remote.LastRemoteFailure(), c.Want) << to_string(remote.LastRemoteFailure());
        EXPECT_LE(tookMs, c.Limits.DeadlineMs + 500);
        EXPECT_FALSE(form.Container().SiteOf(remote)->DownloadRunning("remoteGIF"));
        if (peakKnown) {
            EXPECT_LE(peak, before + kBudget + kSlack) << (peak - before) / kMiB << " MiB more";
        }
        EXPECT_EQ(remote.FrameCount(), 0);
        // Counting from here, at least two more changes must follow the failure, so frames shown
        // during the load do not satisfy the check.
        const int seen = frameChanges;
        ASSERT_TRUE(WaitFor([&] { return frameChanges > seen + 1; })) << "the other animation plays on";
        EXPECT_EQ(playing.Action(), 1);
    }
}

}  // namespace quillmere::host::qt::testing

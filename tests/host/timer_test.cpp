// SPDX-License-Identifier: MIT
// Tests window timers on the virtual clock: delivery order, periodic re-firing, replacement,
// changes made from inside callbacks, refused arms and idle work between deliveries.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/headless/virtual_clock_loop.h"
#include "platform/timer.h"

namespace quillmere::host::headless {
namespace {

using platform::HWND;

// NowMs is read from the loop's clock during the call and TimeArg is what the timer passed in, so
// an expected value such as {2, 10, 10} checks that the two agree. The defaulted equality compares
// all three fields and lets whole vectors of firings be compared at once.
struct Firing {
    uintptr_t Id = 0;
    uint64_t NowMs = 0;
    uint32_t TimeArg = 0;
    friend bool operator==(const Firing&, const Firing&) = default;
};

// Being in Firing's own namespace lets GoogleTest find this operator, so a failed comparison
// prints ids and times instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Firing& f) {
    return os << "{id " << f.Id << " at " << f.NowMs << " time " << f.TimeArg << "}";
}

// A timer entry that records each call and then runs an optional action.
class RecordingProc final : public platform::TimerCallback {
public:
    explicit RecordingProc(VirtualClockLoop& loop) : Loop_(loop) {}
    // The firing is recorded before OnFire runs, and neither the loop nor any member is touched
    // afterwards. That order lets an action destroy the loop: Loop_ dangles from then on, but the
    // record is already complete.
    uint32_t operator()(HWND window, uint32_t message, uintptr_t id, uint32_t time) override {
        EXPECT_EQ(message, platform::WM_TIMER);
        Windows.push_back(window);
        Firings.push_back(Firing{id, Loop_.NowMs(), time});
        if (OnFire) OnFire(window, id);
        return 0;
    }
    std::vector<Firing> Firings;
    std::vector<HWND> Windows;
    // Empty unless a test sets it, in which case it runs inside the delivery, before control
    // returns to the loop.
    std::function<void(HWND, uintptr_t)> OnFire;

private:
    VirtualClockLoop& Loop_;
};

TEST(VirtualClockTimers, FireInDueOrderPeriodicallyWithTiesInArmingOrder) {
    VirtualClockLoop loop;
    const HWND window = loop.CreateWindow();
    RecordingProc proc(loop);
    ASSERT_EQ(platform::SetTimer(window, 1, 30, &proc), 1u);
    ASSERT_EQ(platform::SetTimer(window, 2, 10, &proc), 2u);
    ASSERT_EQ(platform::SetTimer(window, 3, 30, &proc), 3u);
    ASSERT_EQ(platform::SetTimer(window, 4, 10, &proc), 4u);

    loop.Advance(30);

    // At 30 the order is 1, 2, 3, 4 although timers 2 and 4 last fired at 20: re-firing does not
    // move a timer behind others, so ties keep the order of the first arming. Timers due exactly
    // at the end of the advance are included.
    const std::vector<Firing> want = {{2, 10, 10}, {4, 10, 10}, {2, 20, 20}, {4, 20, 20},
                                      {1, 30, 30}, {2, 30, 30}, {3, 30, 30}, {4, 30, 30}};
    EXPECT_EQ(proc.Firings, want);
    EXPECT_EQ(loop.NowMs(), 30u);
    EXPECT_EQ(loop.ArmedTimerCount(), 4u);
}

TEST(VirtualClockTimers, ArmingTheSameIdentityReplacesTheTimer) {
    VirtualClockLoop loop;
    const HWND window = loop.CreateWindow();
    const HWND other = loop.CreateWindow();
    RecordingProc proc(loop);
    platform::SetTimer(window, 7, 50, &proc);
    platform::SetTimer(other, 7, 500, &proc);  // same id, other window: a timer of its own
    loop.Advance(30);
    platform::SetTimer(window, 7, 40, &proc);  // due at 70 now, not at 50

    EXPECT_EQ(loop.ArmedTimerCount(), 2u);
    EXPECT_EQ(loop.IntervalOf(window, 7), 40u);
    // This reaches 69, past the 50 at which the replaced timer would have fired, so silence here
    // shows that the old due time is gone.
    loop.Advance(39);
    EXPECT_TRUE(proc.Firings.empty());
    loop.Advance(1);
    ASSERT_EQ(proc.Firings.size(), 1u);
    EXPECT_EQ(proc.Firings[0], (Firing{7, 70, 70}));
    EXPECT_EQ(proc.Windows[0], window);

    // The log keeps one entry for each successful arm, so the replacement adds a third entry while
    // only two timers stay armed.
    ASSERT_EQ(loop.ArmLog().size(), 3u);
    EXPECT_EQ(loop.ArmLog()[2].AtMs, 30u);
    EXPECT_EQ(loop.ArmLog()[2].IntervalMs, 40u);
}

TEST(VirtualClockTimers, CallbacksMayKillAndArmTimersIncludingTheirOwn) {
    VirtualClockLoop loop;
    const HWND window = loop.CreateWindow();
    RecordingProc proc(loop);
    // Timer 1 fires first at 10, kills timer 2 (due at the same time, armed later) and itself,
    // and arms timer 3 for 5 ms: the way a control re-arms its one timer from its tick.
    proc.OnFire = [&](HWND w, uintptr_t id) {
        // Timer 3 reports to the same proc, so without this guard its ticks would run the kills
        // and the arming again.
        if (id != 1) return;
        // Success here means timer 2 was still armed although its due time had come; it must then
        // be dropped from the current round.
        EXPECT_TRUE(platform::KillTimer(w, 2));
        // A timer still counts as armed during its own callback, so killing it succeeds and stops
        // the next period.
        EXPECT_TRUE(platform::KillTimer(w, 1));
        EXPECT_EQ(platform::SetTimer(w, 3, 5, &proc), 3u);
    };
    platform::SetTimer(window, 1, 10, &proc);
    platform::SetTimer(window, 2, 10, &proc);

    loop.Advance(100);

    // From 15 to 100 in steps of 5 makes 18 firings, plus the one of timer 1.
    ASSERT_EQ(proc.Firings.size(), 19u);  // timer 1 once, then timer 3 every 5 ms from 15 to 100
    EXPECT_EQ(proc.Firings[0], (Firing{1, 10, 10}));
    EXPECT_EQ(proc.Firings[1], (Firing{3, 15, 15}));
    for (const Firing& f : proc.Firings) EXPECT_NE(f.Id, 2u) << f;
    EXPECT_FALSE(loop.IsArmed(window, 1));
    EXPECT_TRUE(loop.IsArmed(window, 3));
}

TEST(VirtualClockTimers, ZeroIntervalFiresAfterOneMillisecondButIsRecordedAsAsked) {
    VirtualClockLoop loop;
    const HWND window = loop.CreateWindow();
    RecordingProc proc(loop);
    platform::SetTimer(window, 5, 0, &proc);
    EXPECT_EQ(loop.IntervalOf(window, 5), 0u);
    EXPECT_EQ(loop.ArmLog().back().IntervalMs, 0u);
    loop.Advance(0);
    EXPECT_TRUE(proc.Firings.empty());
    // With an effective period of 1 ms the timer fires at 1, 2 and 3.
    loop.Advance(3);
    EXPECT_EQ(proc.Firings.size(), 3u);
}

TEST(VirtualClockTimers, SetTimerAndKillTimerFailuresAreValues) {
    VirtualClockLoop loop;
    const HWND window = loop.CreateWindow();
    RecordingProc proc(loop);

    EXPECT_EQ(platform::SetTimer(HWND{}, 1, 10, &proc), 0u);
    EXPECT_EQ(platform::SetTimer(HWND{{0xDEAD}}, 1, 10, &proc), 0u) << "a window nobody owns";
    EXPECT_EQ(platform::SetTimer(window, 1, 10, nullptr), 0u);
    // The return value doubles as the success flag, so an id of 0 has to come back as something
    // other than 0.
    EXPECT_EQ(platform::SetTimer(window, 0, 10, &proc), 1u) << "id 0 still reports success";

    // Each refused call uses up one of the two, so the third attempt with the same arguments
    // succeeds.
    loop.RefuseNextArms(2);
    EXPECT_EQ(platform::SetTimer(window, 8, 10, &proc), 0u);
    EXPECT_EQ(platform::SetTimer(window, 8, 10, &proc), 0u);
    EXPECT_FALSE(loop.IsArmed(window, 8));
    EXPECT_EQ(platform::SetTimer(window, 8, 10, &proc), 8u);

    EXPECT_FALSE(platform::KillTimer(window, 99));
    EXPECT_FALSE(platform::KillTimer(HWND{{0xDEAD}}, 8));
    EXPECT_TRUE(platform::KillTimer(window, 8));
    EXPECT_FALSE(platform::KillTimer(window, 8));
    // The two entries are the arm with id 0 and the accepted one for id 8; killing a timer takes
    // nothing out of the log.
    EXPECT_EQ(loop.ArmLog().size(), 2u) << "refused arms are not logged";
}

TEST(VirtualClockTimers, WindowsOfOtherLoopsAndDestroyedWindowsTakeNoTimers) {
    VirtualClockLoop loop;
    VirtualClockLoop otherLoop;
    const HWND window = loop.CreateWindow();
    const HWND foreign = otherLoop.CreateWindow();
    EXPECT_NE(window, foreign);
    RecordingProc proc(loop);
    // Arming directly on a loop accepts only that loop's windows, while platform::SetTimer finds
    // the owning loop from the window handle.
    EXPECT_FALSE(loop.ArmTimer(foreign, 1, 10, &proc));
    EXPECT_EQ(platform::SetTimer(foreign, 1, 10, &proc), 1u) << "found through its own loop";
    EXPECT_TRUE(otherLoop.IsArmed(foreign, 1));

    platform::SetTimer(window, 1, 10, &proc);
    // Destroying the window drops its timers with it, and its handle is refused from then on.
    loop.DestroyWindow(window);
    EXPECT_EQ(loop.ArmedTimerCount(), 0u);
    EXPECT_EQ(platform::SetTimer(window, 1, 10, &proc), 0u);
}

TEST(VirtualClockTimers, ACallbackMayDestroyItsWindowOrTheLoop) {
    auto loop = std::make_unique<VirtualClockLoop>();
    const HWND doomed = loop->CreateWindow();
    const HWND survivor = loop->CreateWindow();
    RecordingProc proc(*loop);
    proc.OnFire = [&](HWND w, uintptr_t id) {
        // Timer 2 is due in the same millisecond, so destroying the window here must cancel a
        // delivery that is already due without losing the survivor's timer 3.
        if (w == doomed && id == 1) loop->DestroyWindow(doomed);
    };
    platform::SetTimer(doomed, 1, 10, &proc);
    platform::SetTimer(doomed, 2, 10, &proc);
    platform::SetTimer(survivor, 3, 10, &proc);
    loop->Advance(10);
    ASSERT_EQ(proc.Firings.size(), 2u);
    EXPECT_EQ(proc.Firings[0].Id, 1u);
    EXPECT_EQ(proc.Firings[1].Id, 3u);

    RecordingProc killer(*loop);
    // The function being run belongs to killer, not to the loop, so it outlives the reset it
    // performs.
    killer.OnFire = [&](HWND, uintptr_t) { loop.reset(); };
    // Timer 4 is due at 15, before timer 3's next turn at 20, so the loop is gone before proc
    // could be called again.
    platform::SetTimer(survivor, 4, 5, &killer);
    loop->Advance(100);  // returns without touching the destroyed loop
    EXPECT_EQ(loop, nullptr);
    EXPECT_EQ(killer.Firings.size(), 1u);
    EXPECT_EQ(platform::SetTimer(survivor, 4, 5, &killer), 0u) << "the window went with its loop";
}

TEST(VirtualClockTimers, IdleWorkRunsAfterEachDeliveryAndAtTheEnd) {
    VirtualClockLoop loop;
    const HWND window = loop.CreateWindow();
    RecordingProc proc(loop);
    std::vector<std::string> trace;
    proc.OnFire = [&](HWND, uintptr_t id) { trace.push_back("timer " + std::to_string(id)); };
    // The returned handle is kept because RemoveIdleHandler needs it later; the second handler
    // stays to the end.
    const auto first = loop.AddIdleHandler([&] { trace.push_back("paint A"); });
    loop.AddIdleHandler([&] { trace.push_back("paint B"); });
    loop.SetIdleHook([&] { trace.push_back("hook"); });
    platform::SetTimer(window, 1, 10, &proc);
    platform::SetTimer(window, 2, 10, &proc);

    loop.Advance(10);
    // Idle work runs between two timers due at the same time, not once per millisecond: two
    // deliveries with a round each, then a closing round for the advance itself. Handlers run in
    // the order they were added, and the hook comes last.
    const std::vector<std::string> want = {"timer 1", "paint A", "paint B", "hook",
                                           "timer 2", "paint A", "paint B", "hook",
                                           "paint A", "paint B", "hook"};
    EXPECT_EQ(trace, want);

    trace.clear();
    loop.RemoveIdleHandler(first);
    platform::KillTimer(window, 1);
    platform::KillTimer(window, 2);
    // With nothing armed there is no due time to move to. This call and the Advance(0) after it
    // together leave a single idle round in the trace.
    EXPECT_FALSE(loop.AdvanceToNextTimer());
    loop.Advance(0);
    EXPECT_EQ(trace, (std::vector<std::string>{"paint B", "hook"}));
}

TEST(VirtualClockTimers, AdvanceToNextTimerMovesTheClockToTheEarliestDueTime) {
    VirtualClockLoop loop;
    const HWND window = loop.CreateWindow();
    RecordingProc proc(loop);
    platform::SetTimer(window, 1, 250, &proc);
    // Armed second but due first, so the clock must stop at 70 and leave timer 1 unfired.
    platform::SetTimer(window, 2, 70, &proc);
    EXPECT_TRUE(loop.AdvanceToNextTimer());
    EXPECT_EQ(loop.NowMs(), 70u);
    EXPECT_EQ(proc.Firings, (std::vector<Firing>{{2, 70, 70}}));
}

}  // namespace
}  // namespace quillmere::host::headless

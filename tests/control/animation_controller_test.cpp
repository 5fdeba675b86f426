// SPDX-License-Identifier: MIT
// Tests the playback state machine on the virtual clock: the tick sequence, the commands from
// every state, the display-time rule, the playback setters, Show/Hide and the decode window.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/playback_fixture.h"

namespace quillmere::testing {
namespace {

using Strings = std::vector<std::string>;

// Names parameterised cases after their table rows.
struct CaseName {
    // Works for any table row with a Name member. googletest needs the names to be unique and
    // without spaces, so rows of the parameterised tables must keep to that.
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& row) const {
        return row.param.Name;
    }
};

// ---- The tick sequence

class WorkedExample : public PlaybackFixture {};

TEST_F(WorkedExample, ThreeFramesTwoLoopsGiveEveryEventAndIntervalInOrder) {
    Load(AnimationGif({10, 0, 4}), 0);  // 100, 0 and 40 ms
    // The 0 and 40 ms frames are raised to 50 and the first keeps its 100, so one pass takes 200
    // ms.
    Gif->SetMinFrameDelay(50);
    Gif->SetLoops(2);
    // Drops what the load raised and armed, so that the lists below begin with the restart.
    ClearRecords();
    // Each event with the state the handler sees: the frame now current, the countdown, Action.
    Strings seen;
    // Reads the control from inside the event. A timer event names the frame whose time has just
    // ended, while CurrentFrame is already the next one; the countdown drops in the event of the
    // last frame.
    Site->OnEvent = [&](host::ControlEvent& event) {
        seen.push_back(Describe(event) + " now " + std::to_string(Gif->CurrentFrame()) + " left " +
                       std::to_string(Gif->LoopsRemaining()) + " action " +
                       std::to_string(Gif->Action()));
    };

    Gif->SetAction(4);
    // Runs until no timer is left. It ends only because the loop count is finite.
    while (Loop.AdvanceToNextTimer()) {
    }

    EXPECT_EQ(seen, (Strings{
                        "FrameChanged(1,command) now 1 left 2 action 0",
                        "FrameChanged(1,timer) now 2 left 2 action 1",
                        "FrameChanged(2,timer) now 3 left 2 action 1",
                        "FrameChanged(3,timer) now 1 left 1 action 1",
                        "FrameChanged(1,timer) now 2 left 1 action 1",
                        "FrameChanged(2,timer) now 3 left 1 action 1",
                        "FrameChanged(3,timer) now 1 left 0 action 0",
                        "LoopsEnded now 1 left 0 action 0",
                    }));
    Strings arms;
    for (const auto& arm : Loop.ArmLog()) {
        // The probe, the start and the ticks must all use the control's one timer id.
        EXPECT_EQ(arm.Id, TimerIdOf(*Gif));
        arms.push_back(std::to_string(arm.AtMs) + ":" + std::to_string(arm.IntervalMs));
    }
    // A start probes with a long interval, kills the probe and arms the frame's time.
    EXPECT_EQ(arms, (Strings{"0:60000", "0:100", "100:50", "150:50", "200:100", "300:50", "350:50"}));
    // Two passes of 100 + 50 + 50 ms. The tick that ends the last pass arms nothing.
    EXPECT_EQ(Loop.NowMs(), 400u);
    EXPECT_EQ(Gif->Action(), 0);
    EXPECT_EQ(Gif->CurrentFrame(), 1);
    EXPECT_FALSE(Armed());
}

TEST_F(WorkedExample, OnePassEndsOnFrameOneAfterAnnouncingTheLastFrame) {
    Load(AnimationGif({10, 10, 10}), 0);
    Gif->SetLoops(1);
    Gif->SetAction(4);
    // Cleared after the start, so the frame event of the restart command is not in the list.
    ClearRecords();
    // Three frames of 100 ms: the third tick falls exactly on the last millisecond. It announces
    // frame 3, ends the loops and goes back to frame 1.
    Loop.Advance(300);
    EXPECT_EQ(Events(), (Strings{"FrameChanged(1,timer)", "FrameChanged(2,timer)",
                                 "FrameChanged(3,timer)", "LoopsEnded"}));
    EXPECT_EQ(Gif->CurrentFrame(), 1);
    EXPECT_EQ(Gif->Action(), 0);
    EXPECT_EQ(Gif->LoopsRemaining(), 0);
}

// ---- Commands from every state

enum class Command { Stop, Play, Pause, Step, Restart, Show, Hide };
// In the two pending states only frame 1 is built and a timer will decode the others. They differ
// in what follows the decode: playback, or a stop on frame 1.
enum class From { Stopped, Playing, Paused, DecodePending, DecodePendingNoStart };

struct TransitionCase {
    const char* Name;
    From State;
    Command Do;
    int32_t WantAction;
    int32_t WantFrame;
    Strings WantEvents;
    // Empty when the command must leave no timer armed.
    std::optional<uint32_t> WantArmedMs;
};

// googletest prints a failing row through this, by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const TransitionCase& c) { return os << c.Name; }

class Transitions : public PlaybackFixture, public ::testing::WithParamInterface<TransitionCase> {
protected:
    // Frames of 100, 200 and 300 ms; the state's frame is 1 for Stopped and pending, else 2.
    void Enter(From state) {
        const std::vector<uint8_t> gif = AnimationGif({10, 20, 30});
        switch (state) {
            case From::Stopped:
                Load(gif, 0);
                // A load with 0 starts playing by itself, which the next case relies on, so the
                // stopped state needs a stop.
                Gif->SetAction(0);
                break;
            case From::Playing:
            case From::Paused:
                Load(gif, 0);
                // Exactly the time of frame 1, so frame 2 has just come up with its 200 ms ahead
                // of it.
                Loop.Advance(100);
                if (state == From::Paused) Gif->SetAction(2);
                break;
            case From::DecodePending:
                Load(gif, 1);
                // No time is advanced after this load or the next, so the decode is still waiting
                // when the command comes.
                break;
            case From::DecodePendingNoStart:
                Load(gif, 2);
                break;
        }
        // The events and timers of the setup must not count as effects of the command.
        ClearRecords();
    }
    // Gives the meaning of the numbers written to Action throughout these tests: 0 stop, 1 play, 2
    // pause, 3 step, 4 restart. Read back, a step shows as 2 and a restart that plays as 1.
    void Run(Command command) {
        switch (command) {
            case Command::Stop: Gif->SetAction(0); break;
            case Command::Play: Gif->SetAction(1); break;
            case Command::Pause: Gif->SetAction(2); break;
            case Command::Step: Gif->SetAction(3); break;
            case Command::Restart: Gif->SetAction(4); break;
            case Command::Show: Gif->Show(); break;
            case Command::Hide: Gif->Hide(); break;
        }
    }
};

// Checks that a pending state really is pending, runs the command, then compares action, frame,
// events and timer with the row before any time passes.
TEST_P(Transitions, CommandLeavesStateFrameEventsAndTimer) {
    const TransitionCase& c = GetParam();
    Enter(c.State);
    if (c.State == From::DecodePending || c.State == From::DecodePendingNoStart) {
        // Reads 1 in both pending states, even in the one that will not start by itself.
        ASSERT_EQ(Gif->Action(), 1);
        ASSERT_EQ(Gif->Mirrored() & 32, 32) << "frame 1 is built alone while the decode waits";
        ASSERT_FALSE(AllFramesDecoded(*Gif));
    }

    Run(c.Do);

    EXPECT_EQ(Gif->Action(), c.WantAction);
    EXPECT_EQ(Gif->CurrentFrame(), c.WantFrame);
    EXPECT_EQ(Events(), c.WantEvents);
    EXPECT_EQ(ArmedMs(), c.WantArmedMs);
    // Whatever the command, the frames are decoded by the time its timer (if any) has fired.
    Loop.Advance(c.WantArmedMs.value_or(0));
    EXPECT_TRUE(AllFramesDecoded(*Gif));
    EXPECT_EQ(Gif->Mirrored() & 32, 0);
}

// After the state and the command, each row gives the wanted action, frame, events and timer.
// PlayingStep, for example, starts on frame 2, moves to 3, announces it and is left paused (2)
// with no timer. A stop announces frame 1 even if the control was already stopped.
const TransitionCase kTransitions[] = {
    {"StoppedStop", From::Stopped, Command::Stop, 0, 1, {"FrameChanged(1,command)"}, std::nullopt},
    {"StoppedPlay", From::Stopped, Command::Play, 1, 1, {}, 100},
    {"StoppedPause", From::Stopped, Command::Pause, 0, 1, {}, std::nullopt},
    {"StoppedStep", From::Stopped, Command::Step, 2, 2, {"FrameChanged(2,command)"}, std::nullopt},
    {"StoppedRestart", From::Stopped, Command::Restart, 1, 1, {"FrameChanged(1,command)"}, 100},
    {"StoppedShow", From::Stopped, Command::Show, 0, 1, {}, std::nullopt},
    {"StoppedHide", From::Stopped, Command::Hide, 0, 1, {}, std::nullopt},

    {"PlayingStop", From::Playing, Command::Stop, 0, 1, {"FrameChanged(1,command)"}, std::nullopt},
    {"PlayingPlay", From::Playing, Command::Play, 1, 2, {}, 200},
    {"PlayingPause", From::Playing, Command::Pause, 2, 2, {}, std::nullopt},
    {"PlayingStep", From::Playing, Command::Step, 2, 3, {"FrameChanged(3,command)"}, std::nullopt},
    {"PlayingRestart", From::Playing, Command::Restart, 1, 1, {"FrameChanged(1,command)"}, 100},
    {"PlayingShow", From::Playing, Command::Show, 1, 2, {}, 200},
    {"PlayingHide", From::Playing, Command::Hide, 2, 2, {}, std::nullopt},

    {"PausedStop", From::Paused, Command::Stop, 0, 1, {"FrameChanged(1,command)"}, std::nullopt},
    {"PausedPlayRestartsTheFrameTime", From::Paused, Command::Play, 1, 2, {}, 200},
    {"PausedPause", From::Paused, Command::Pause, 2, 2, {}, std::nullopt},
    {"PausedStep", From::Paused, Command::Step, 2, 3, {"FrameChanged(3,command)"}, std::nullopt},
    {"PausedRestart", From::Paused, Command::Restart, 1, 1, {"FrameChanged(1,command)"}, 100},
    {"PausedShowResumes", From::Paused, Command::Show, 1, 2, {}, 200},
    {"PausedHide", From::Paused, Command::Hide, 2, 2, {}, std::nullopt},

    // While frames 2..N wait for their decode, anything that would kill the decode tick runs
    // the decode first; the command then applies to the state the decode's completion leaves.
    {"PendingStop", From::DecodePending, Command::Stop, 0, 1, {"FrameChanged(1,command)"}, std::nullopt},
    {"PendingPlayWaitsForTheTick", From::DecodePending, Command::Play, 1, 1, {}, 20},
    {"PendingPause", From::DecodePending, Command::Pause, 2, 1, {}, std::nullopt},
    {"PendingStep", From::DecodePending, Command::Step, 2, 2, {"FrameChanged(2,command)"}, std::nullopt},
    {"PendingRestart", From::DecodePending, Command::Restart, 1, 1, {"FrameChanged(1,command)"}, 100},
    {"PendingShow", From::DecodePending, Command::Show, 1, 1, {}, 20},
    {"PendingHide", From::DecodePending, Command::Hide, 2, 1, {}, std::nullopt},

    // Without the automatic start the completion announces frame 1 and stays stopped, so a
    // pause finds nothing to pause.
    {"NoStartStop", From::DecodePendingNoStart, Command::Stop, 0, 1,
     {"FrameChanged(1,command)", "FrameChanged(1,command)"}, std::nullopt},
    {"NoStartPause", From::DecodePendingNoStart, Command::Pause, 0, 1, {"FrameChanged(1,command)"},
     std::nullopt},
    {"NoStartStep", From::DecodePendingNoStart, Command::Step, 2, 2,
     {"FrameChanged(1,command)", "FrameChanged(2,command)"}, std::nullopt},
    {"NoStartRestart", From::DecodePendingNoStart, Command::Restart, 1, 1,
     {"FrameChanged(1,command)", "FrameChanged(1,command)"}, 100},
    {"NoStartHide", From::DecodePendingNoStart, Command::Hide, 0, 1, {"FrameChanged(1,command)"},
     std::nullopt},
};

// The row names become part of the test names, so a single transition can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(FromEveryState, Transitions, ::testing::ValuesIn(kTransitions),
                         CaseName{});

class Commands : public PlaybackFixture {};

// With one frame, play does nothing and raises no event. A step wraps from frame 1 to frame 1 and
// leaves the control paused; a restart announces the frame and ends at 0. These two give the two
// events, and not even a probe timer is armed.
TEST_F(Commands, OneFrameNeverPlaysButStepsAndRestarts) {
    Load(AnimationGif({10}), 0);
    ClearRecords();
    Gif->SetAction(1);
    EXPECT_EQ(Gif->Action(), 0);
    Gif->SetAction(3);
    EXPECT_EQ(Gif->Action(), 2);
    Gif->SetAction(4);
    EXPECT_EQ(Gif->Action(), 0);
    EXPECT_EQ(Events(), (Strings{"FrameChanged(1,command)", "FrameChanged(1,command)"}));
    EXPECT_TRUE(Loop.ArmLog().empty());
}

TEST_F(Commands, StepWrapsWithoutTouchingTheCountdown) {
    Load(AnimationGif({10, 10, 10}), 0);
    Gif->SetLoops(3);
    Gif->SetAction(4);
    // Three steps in all go 1, 2, 3 and back to 1. Wrapping by hand is not a finished pass, so the
    // countdown stays at the 3 that the restart gave it.
    Gif->SetAction(3);
    Gif->SetAction(3);
    ASSERT_EQ(Gif->CurrentFrame(), 3);
    Gif->SetAction(3);
    EXPECT_EQ(Gif->CurrentFrame(), 1);
    EXPECT_EQ(Gif->LoopsRemaining(), 3);
    EXPECT_EQ(Gif->Action(), 2);
}

TEST_F(Commands, IgnoredWhenEmptyOrOutOfRange) {
    // Nothing is loaded yet, so even a restart must raise no event.
    Gif->SetAction(4);
    EXPECT_TRUE(Site->Events.empty());
    Load(AnimationGif({10, 10}), 0);
    Gif->SetAction(0);
    ClearRecords();
    // Just below the commands 0 to 4, just above them, and far outside.
    for (const int32_t act : {-1, 5, 100}) Gif->SetAction(act);
    EXPECT_EQ(Gif->Action(), 0);
    EXPECT_TRUE(Site->Events.empty());
    EXPECT_TRUE(Loop.ArmLog().empty());
}

TEST(DesignMode, CommandsChangeNothingAndArmNothing) {
    VirtualClockLoop loop;
    HeadlessContainer container(loop, 8, 8);
    // Set before the control is placed, which is why this test builds its own container instead of
    // using the fixture.
    container.SetUserMode(false);
    ucAniGIF& gif = container.Place<ucAniGIF>(0, 0, 2, 2);
    ASSERT_TRUE(gif.LoadAnimatedGIF_Array(AnimationGif({10, 10})));
    HeadlessSite& site = container.SiteOf(gif);
    site.Events.clear();
    // At run time the stop and the restart would each announce frame 1, even from a stopped
    // control; here they must stay silent.
    for (const int32_t act : {1, 3, 4, 0}) gif.SetAction(act);
    gif.Hide();
    gif.Show();
    EXPECT_EQ(gif.Action(), 0);
    EXPECT_EQ(gif.CurrentFrame(), 1);
    EXPECT_TRUE(site.Events.empty());
    EXPECT_TRUE(loop.ArmLog().empty());
}

// ---- Starts that cannot arm a timer

// Stands in for the container's loop and refuses one chosen arm (1 = the next), passing the
// rest through.
class RefusingLoop final : public platform::MessageLoop {
public:
    RefusingLoop(VirtualClockLoop& inner, int refusedArm) : Inner(inner), RefusedArm(refusedArm) {}
    bool ArmTimer(platform::HWND window, uintptr_t id, uint32_t intervalMs,
                  platform::TIMERPROC proc) override {
        // Counts before it compares, so the first arm is number 1 and a RefusedArm of 0 refuses
        // none.
        if (++Arms == RefusedArm) return false;
        return Inner.ArmTimer(window, id, intervalMs, proc);
    }
    // Goes straight to the inner loop, so a timer armed before the swap can still be killed
    // through this one.
    bool DisarmTimer(platform::HWND window, uintptr_t id) override { return Inner.DisarmTimer(window, id); }

private:
    // Not owned: the inner loop has to outlive this one.
    VirtualClockLoop& Inner;
    int RefusedArm;
    int Arms = 0;
};

class FailedStarts : public PlaybackFixture {};

TEST_F(FailedStarts, LeaveActionZeroNoTimerAndTheFrameShown) {
    struct Case {
        const char* Name;
        // A start arms twice, first the probe and then the frame's time, so 1 and 2 make it fail
        // at either step.
        int RefusedArm;            // 0: none
        bool NoContainerWindow;
        std::vector<uint16_t> DelaysCs;
    };
    const Case cases[] = {
        {"ProbeRefused", 1, false, {10, 10, 10}},
        {"FinalArmRefused", 2, false, {10, 10, 10}},
        {"NoContainerWindow", 0, true, {10, 10, 10}},
        {"OneFrame", 0, false, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        VirtualClockLoop loop;
        HeadlessContainer container(loop, 8, 8);
        ucAniGIF& gif = container.Place<ucAniGIF>(0, 0, 2, 2);
        HeadlessSite& site = container.SiteOf(gif);
        // Set before the load, so the control has no window for its timers from the start.
        site.FailContainerWindow = c.NoContainerWindow;
        gif.SetDelayAnimation(0);
        ASSERT_TRUE(gif.LoadAnimatedGIF_Array(AnimationGif(c.DelaysCs)));
        gif.SetAction(3);  // paused: a failed start leaves 0 whatever came before
        ASSERT_EQ(gif.Action(), 2);
        // Taken after the step, since the failed start must leave this very frame on show.
        const int32_t frame = gif.CurrentFrame();

        RefusingLoop refusing(loop, c.RefusedArm);
        // Puts the refusing loop behind the container's window for a single play command; the real
        // one is back before the checks.
        platform::RegisterWindow(container.Window(), &refusing);
        gif.SetAction(1);
        platform::RegisterWindow(container.Window(), &loop);

        EXPECT_EQ(gif.Action(), 0);
        EXPECT_EQ(gif.CurrentFrame(), frame);
        // Asked of the inner loop: when the second arm is refused, the probe that did succeed must
        // be gone too.
        EXPECT_EQ(loop.ArmedTimerCount(), 0u);
        EXPECT_TRUE(site.MessageBoxes.empty());
        gif.SetAction(1);  // play recovers once the platform takes timers again
        // Only the two rows with refused arms can play now. A missing container window and a
        // single frame still prevent it.
        EXPECT_EQ(gif.Action(), c.DelaysCs.size() > 1 && !c.NoContainerWindow ? 1 : 0);
    }
}

// ---- Display time

struct DisplayTimeCase {
    const char* Name;
    // In hundredths of a second, as a GIF stores it, while the other times of the row are in
    // milliseconds.
    uint16_t DelayCs;
    int32_t MinFrameDelayMs;
    int32_t SteppedDelayMs;
    uint32_t WantMs;
};

class DisplayTime : public PlaybackFixture, public ::testing::WithParamInterface<DisplayTimeCase> {};

// Both frames have the same delay, so the start and the first tick, which arm the timer at
// different moments, must arrive at the same interval.
TEST_P(DisplayTime, StartAndTickArmTheRuleOfTheFrameShown) {
    const DisplayTimeCase& c = GetParam();
    Load(AnimationGif({c.DelayCs, c.DelayCs}), 0);
    Gif->SetMinFrameDelay(c.MinFrameDelayMs);
    Gif->SetSteppedDelay(c.SteppedDelayMs);
    Gif->SetAction(4);
    EXPECT_EQ(ArmedMs(), c.WantMs) << "start";
    Loop.Advance(c.WantMs);
    EXPECT_EQ(Gif->CurrentFrame(), 2);
    EXPECT_EQ(ArmedMs(), c.WantMs) << "tick";
}

// A stepped delay above 0 wins outright, even at 5 ms under a minimum of 50. Otherwise the larger
// of the frame's own delay and the minimum counts: a delay of 4 is 40 ms and becomes 50, one of 10
// is 100 ms and stays.
const DisplayTimeCase kDisplayTimes[] = {
    {"OwnDelayAboveMinimum", 10, 50, 0, 100},
    {"ZeroDelayTakesTheMinimum", 0, 50, 0, 50},
    {"ShortDelayRaisedToMinimum", 4, 50, 0, 50},
    {"RaisedMinimum", 10, 150, 0, 150},
    {"SteppedBelowMinimumWins", 10, 50, 5, 5},
    {"SteppedAboveOwnDelay", 10, 50, 300, 300},
};

INSTANTIATE_TEST_SUITE_P(Rule, DisplayTime, ::testing::ValuesIn(kDisplayTimes),
                         CaseName{});

// ---- Playback setters

struct SetterCase {
    const char* Name;
    // Setter and getter are passed as functions, so one loop can test four properties.
    std::function<void(ucAniGIF&, int32_t)> Set;
    std::function<int32_t(const ucAniGIF&)> Get;
    std::optional<int32_t> Before;  // written first, its notification not counted
    int32_t Write;
    int32_t Want;
    const char* WantNotification;  // "" for none
};

TEST(PlaybackSetters, ClampIgnoreAndNotifyAsTheirRulesSay) {
    const auto minDelay = [](ucAniGIF& g, int32_t v) { g.SetMinFrameDelay(v); };
    const auto getMinDelay = [](const ucAniGIF& g) { return g.MinFrameDelay(); };
    const auto loops = [](ucAniGIF& g, int32_t v) { g.SetLoops(v); };
    const auto getLoops = [](const ucAniGIF& g) { return g.Loops(); };
    const auto stepped = [](ucAniGIF& g, int32_t v) { g.SetSteppedDelay(v); };
    const auto getStepped = [](const ucAniGIF& g) { return g.SteppedDelay(); };
    const auto delayAnim = [](ucAniGIF& g, int32_t v) { g.SetDelayAnimation(v); };
    const auto getDelayAnim = [](const ucAniGIF& g) { return g.DelayAnimation(); };
    // The minimum delay is held between 10 and 32700. A negative loop count loses its sign, except
    // the most negative value, which has no positive counterpart and is refused. A negative
    // stepped delay becomes 0, and a DelayAnimation of -1 or 4 leaves the old value. Where a row
    // expects a notification the stored value has changed: -7 clamped to an existing 10 gives
    // none.
    const SetterCase cases[] = {
        {"MinFrameDelay0", minDelay, getMinDelay, {}, 0, 10, "MinFrameDelay"},
        {"MinFrameDelay5", minDelay, getMinDelay, {}, 5, 10, "MinFrameDelay"},
        {"MinFrameDelay40000", minDelay, getMinDelay, {}, 40000, 32700, "MinFrameDelay"},
        {"MinFrameDelaySame", minDelay, getMinDelay, {}, 50, 50, ""},
        {"MinFrameDelayClampsToSame", minDelay, getMinDelay, 10, -7, 10, ""},
        {"LoopsNegative", loops, getLoops, {}, -3, 3, "Loops"},
        {"LoopsNegativeOfCurrent", loops, getLoops, 3, -3, 3, "Loops"},
        {"LoopsSame", loops, getLoops, 3, 3, 3, ""},
        {"LoopsMostNegativeRefused", loops, getLoops, 4, std::numeric_limits<int32_t>::min(), 4, ""},
        {"SteppedNegative", stepped, getStepped, {}, -1, 0, ""},
        {"SteppedClearsOld", stepped, getStepped, 30, -20, 0, ""},
        {"SteppedKept", stepped, getStepped, {}, 5, 5, ""},
        {"DelayAnimation4", delayAnim, getDelayAnim, {}, 4, 1, ""},
        {"DelayAnimationNegative", delayAnim, getDelayAnim, {}, -1, 1, ""},
        {"DelayAnimationSame", delayAnim, getDelayAnim, {}, 1, 1, ""},
        {"DelayAnimation3", delayAnim, getDelayAnim, {}, 3, 3, "DelayAnimation"},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new control for each row, so a row without a Before value starts from the defaults,
        // such as 50 for the minimum delay.
        VirtualClockLoop loop;
        HeadlessContainer container(loop, 8, 8);
        ucAniGIF& gif = container.Place<ucAniGIF>(0, 0, 2, 2);
        HeadlessSite& site = container.SiteOf(gif);
        if (c.Before) c.Set(gif, *c.Before);
        // Forgets the notification of the Before value, so only the write under test is counted.
        site.PropertyChanges.clear();
        c.Set(gif, c.Write);
        EXPECT_EQ(c.Get(gif), c.Want);
        EXPECT_EQ(site.PropertyChanges,
                  *c.WantNotification ? Strings{c.WantNotification} : Strings{});
    }
}

class Countdown : public PlaybackFixture {};

TEST_F(Countdown, ReadsZeroEmptyAndMaximumForEver) {
    Gif->SetLoops(5);
    EXPECT_EQ(Gif->LoopsRemaining(), 0) << "nothing loaded";
    Load(AnimationGif({10, 10}), 0);
    // 0 means endless, so the countdown reads as the largest number instead of 0, which would look
    // like finished.
    Gif->SetLoops(0);
    EXPECT_EQ(Gif->LoopsRemaining(), std::numeric_limits<int32_t>::max());
}

TEST_F(Countdown, CountAboveSixteenBitsPlaysInFull) {
    // Above 32767, the largest signed 16-bit number, so a countdown cut to that size would go
    // wrong.
    constexpr int32_t kLoops = 40000;
    Load(AnimationGif({10, 10}), 0);
    Gif->SetSteppedDelay(1);  // two frames: one pass every 2 ms
    Gif->SetLoops(kLoops);
    Gif->SetAction(4);
    EXPECT_EQ(Gif->LoopsRemaining(), kLoops);
    ClearRecords();
    // The passes take 2 x 40000 = 80000 ms. One millisecond earlier the last frame is still on
    // show and one pass is left.
    Loop.Advance(2 * kLoops - 1);
    EXPECT_EQ(Gif->LoopsRemaining(), 1);
    EXPECT_EQ(Gif->Action(), 1);
    ASSERT_NE(Site->Events.back().Id, host::EventId::LoopsEnded);
    Loop.Advance(1);
    EXPECT_EQ(Site->Events.back().Id, host::EventId::LoopsEnded);
    EXPECT_EQ(Gif->Action(), 0);
    EXPECT_FALSE(Armed());
}

TEST_F(Countdown, WritingLoopsLeavesARunningCountdownAlone) {
    Load(AnimationGif({10, 10}), 0);
    Gif->SetLoops(3);
    Gif->SetAction(4);
    // Stored as 7 for the next start, while the passes now running keep their 3.
    Gif->SetLoops(-7);
    EXPECT_EQ(Gif->Loops(), 7);
    EXPECT_EQ(Gif->LoopsRemaining(), 3);

    // Raised from 0 while playing, the countdown starts from 0 and counts on below it: the
    // animation goes on and the count reads negative.
    Gif->SetLoops(0);
    // Restarts under the endless setting, so that the 3 written next meets a countdown that began
    // at 0.
    Gif->SetAction(4);
    Gif->SetLoops(3);
    Loop.Advance(400);  // two passes
    EXPECT_EQ(Gif->LoopsRemaining(), -2);
    EXPECT_EQ(Gif->Action(), 1);
}

// Once the passes have ended, every way of playing again plays them again and ends again,
// instead of counting on below zero for ever.
TEST_F(Countdown, PlayAfterTheLoopsEndedPlaysThemAgain) {
    struct Case {
        const char* Name;
        // Gets the site as well, because the last case plays again by hiding and showing the
        // control there.
        std::function<void(ucAniGIF&, HeadlessSite&)> PlayAgain;
    };
    const Case cases[] = {
        {"play", [](ucAniGIF& g, HeadlessSite&) { g.SetAction(1); }},
        {"step, then play",
         [](ucAniGIF& g, HeadlessSite&) {
             g.SetAction(3);
             g.SetAction(1);
         }},
        {"step, hide, show",
         [](ucAniGIF& g, HeadlessSite& s) {
             g.SetAction(3);
             // The step left the control paused, so hiding changes nothing and showing resumes it.
             s.SetVisible(false);
             s.SetVisible(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Load(AnimationGif({10, 10}), 0);
        Gif->SetLoops(3);
        Gif->SetAction(4);
        Loop.Advance(600);  // three passes of two 100 ms frames
        ASSERT_EQ(Site->Events.back().Id, host::EventId::LoopsEnded);
        ASSERT_EQ(Gif->Action(), 0);

        c.PlayAgain(*Gif, *Site);
        // Clears the first LoopsEnded, so the count below sees only the replay.
        ClearRecords();
        EXPECT_EQ(Gif->Action(), 1);
        EXPECT_EQ(Gif->LoopsRemaining(), 3);
        // Longer than the 600 ms that three passes need, so a replay that ran on or ended twice
        // would show.
        Loop.Advance(1000);
        const Strings events = Events();
        EXPECT_EQ(std::count(events.begin(), events.end(), "LoopsEnded"), 1);
        EXPECT_EQ(Gif->Action(), 0);
        EXPECT_EQ(Gif->LoopsRemaining(), 0);
        EXPECT_FALSE(Armed());
    }
}

// ---- Show and Hide through the site

class Visibility : public PlaybackFixture {};

TEST_F(Visibility, HidingPausesAndShowingResumesWithTheFullFrameTime) {
    Load(AnimationGif({10, 20}), 0);
    Loop.Advance(150);  // frame 2, 50 of its 200 ms gone
    Site->SetVisible(false);
    EXPECT_EQ(Gif->Action(), 2);
    EXPECT_FALSE(Armed());
    // Far longer than the 150 ms that frame 2 had left, so a timer still running would have
    // changed the frame.
    Loop.Advance(1000);
    EXPECT_EQ(Gif->CurrentFrame(), 2);
    Site->SetVisible(true);
    EXPECT_EQ(Gif->Action(), 1);
    // The full 200 ms again, not the 150 that remained when the control was hidden.
    EXPECT_EQ(ArmedMs(), 200u);
}

// ---- Event handlers that change playback inside a tick

struct HandlerCase {
    const char* Name;
    std::vector<int32_t> Commands;  // written to Action inside the first timer FrameChanged
    int32_t WantAction;
    std::optional<uint32_t> WantArmedMs;
};

class TickHandlers : public PlaybackFixture {};

// Runs commands from inside the first tick's event, when CurrentFrame is already 2. The tick must
// respect what the handler did: it may not arm a timer after a stop, nor add a second one after a
// replay.
TEST_F(TickHandlers, StopOrPauseInsideATickReallyStopsAndReplayKeepsOneTimer) {
    const HandlerCase cases[] = {
        {"Stop", {0}, 0, std::nullopt},
        {"Pause", {2}, 2, std::nullopt},
        {"Step", {3}, 2, std::nullopt},
        {"StopThenPlay", {0, 1}, 1, 100},      // back on frame 1
        {"PauseThenPlay", {2, 1}, 1, 200},     // frame 2 again from its start
        {"Restart", {4}, 1, 100},
    };
    for (const HandlerCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Load(AnimationGif({10, 20, 30}), 0);
        bool done = false;
        Site->OnEvent = [&](host::ControlEvent& event) {
            const auto* args = std::get_if<host::FrameChangedArgs>(&event.Args);
            // Passes over LoopsEnded and over the events that the commands themselves raise.
            if (done || !args || !args->viaTimer) return;
            // Set before the commands run, since they raise events that enter this handler again.
            done = true;
            for (const int32_t act : c.Commands) Gif->SetAction(act);
        };
        Loop.Advance(100);
        // The handler refers to locals of this turn of the loop, so it must be removed before they
        // go out of scope.
        Site->OnEvent = nullptr;
        EXPECT_EQ(Gif->Action(), c.WantAction);
        EXPECT_EQ(ArmedMs(), c.WantArmedMs);
        // Counts the timers of the whole loop, so a second one left by the tick would show.
        EXPECT_EQ(Loop.ArmedTimerCount(), c.WantArmedMs ? 1u : 0u);
        const int32_t frame = Gif->CurrentFrame();
        Loop.Advance(1000);
        // The rows that end up playing move on during this second, so only the others can be held
        // to their frame.
        if (c.WantAction != 1) {
            EXPECT_EQ(Gif->CurrentFrame(), frame) << "no tick may follow";
        }
    }
}

// ---- The decode window under setters that pause, and resets

class DecodeWindow : public PlaybackFixture {};

TEST_F(DecodeWindow, MirroringWhilePendingMirrorsEveryFrameOnce) {
    Load(AnimationGif({10, 10, 10}), 1);
    // 32 alone: the decode is waiting and no mirroring is set.
    ASSERT_EQ(Gif->Mirrored(), 32);
    Gif->SetMirrored(2);
    EXPECT_EQ(Gif->Mirrored(), 2);
    for (int32_t k = 1; k <= 3; ++k) {
        // The frame's digit moves from the upper left to the lower left, \"00/10\" for frame 1.
        // Frame 1 was built before the setter ran, so mirroring it a second time would bring it
        // back to the top.
        EXPECT_EQ(FramePicture(*Gif, k), "00/" + std::string(1, char('0' + k)) + "0") << "frame " << k;
    }
    EXPECT_EQ(Gif->Action(), 1);
    // The 100 ms of frame 1, not the 20 ms of the decode tick: the setter has finished the decode
    // and playback has begun.
    EXPECT_EQ(ArmedMs(), 100u);
}

TEST_F(DecodeWindow, StretchWhilePendingDecodesAndKeepsPlaying) {
    Load(AnimationGif({10, 20, 30}), 1);
    // Changing the stretch completes the waiting decode first, and the automatic start that
    // follows it must survive the setter.
    Gif->SetStretch(2);
    EXPECT_TRUE(AllFramesDecoded(*Gif));
    EXPECT_EQ(Gif->Action(), 1);
    EXPECT_EQ(ArmedMs(), 100u);
}

TEST_F(DecodeWindow, StretchWhilePendingWithoutAutomaticStartStaysStopped) {
    Load(AnimationGif({10, 20, 30}), 2);
    Gif->SetStretch(2);
    EXPECT_TRUE(AllFramesDecoded(*Gif));
    // The same setter after a load with 2 must decode the frames without starting them.
    EXPECT_EQ(Gif->Action(), 0);
    EXPECT_FALSE(Armed());
}

TEST_F(DecodeWindow, ADecodeWhoseTickWasRefusedRunsAtTheNextCommand) {
    struct Case {
        const char* Name;
        int32_t DelayAnimation;
        int32_t Act;
        int32_t WantAction;
        int32_t WantFrame;
    };
    const Case cases[] = {
        {"PlayStartsAfterTheDecode", 1, 1, 1, 1},
        {"StepWithoutAutomaticStart", 2, 3, 2, 2},
        {"PlayWithoutAutomaticStart", 3, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Loop.RefuseNextArms(1);  // the probe of the 20 ms tick
        Load(AnimationGif({10, 10}), c.DelayAnimation);
        // The refused timer leaves the control stopped with its decode still owed.
        ASSERT_EQ(Gif->Action(), 0);
        ASSERT_FALSE(AllFramesDecoded(*Gif));
        // No time is advanced here: the command itself has to run the decode before it takes
        // effect, so a step can reach frame 2.
        Gif->SetAction(c.Act);
        EXPECT_TRUE(AllFramesDecoded(*Gif));
        EXPECT_EQ(Gif->Action(), c.WantAction);
        EXPECT_EQ(Gif->CurrentFrame(), c.WantFrame);
    }
}

TEST_F(DecodeWindow, AResetDuringTheWindowKeepsOnlyTheStyle) {
    Gif->SetMirrored(3);
    Load(AnimationGif({10, 10}), 1);
    // 32 for the waiting decode plus the mirror style 3.
    ASSERT_EQ(Gif->Mirrored(), 35);
    // These bytes are not a GIF. The failed load still clears the old picture: the waiting bit and
    // the decode timer go, and the style 3 stays.
    EXPECT_FALSE(Gif->LoadAnimatedGIF_Array(std::vector<uint8_t>{'n', 'o', 't', 'G', 'I', 'F'}));
    EXPECT_EQ(Gif->Mirrored(), 3);
    EXPECT_FALSE(Armed());
}

TEST_F(DecodeWindow, ALoadDuringTheWindowMirrorsTheNewFirstFrame) {
    Gif->SetMirrored(1);
    Load(AnimationGif({10, 10}), 1);
    ASSERT_EQ(Gif->Mirrored(), 33);
    // Replaces the first picture while its decode is still waiting, so the new one must begin a
    // window of its own.
    Load(AnimationGif({10, 10}), 1);
    // The decode tick comes after 20 ms.
    Loop.Advance(20);
    EXPECT_EQ(Gif->Mirrored(), 1);
    // Style 1 moves the digit from the upper left to the upper right. Mirrored twice, it would
    // read \"10/00\" again.
    EXPECT_EQ(FramePicture(*Gif, 1), "01/00");
    EXPECT_EQ(FramePicture(*Gif, 2), "02/00");
}

}  // namespace
}  // namespace quillmere::testing

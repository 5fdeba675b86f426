// SPDX-License-Identifier: MIT
// Tests the per-instance timer entry: binding by callback number, its two error messages, a
// stable address across retargeting, release on reset, and no timer outliving its control.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "control/timer_binding.h"
#include "support/playback_fixture.h"

namespace quillmere::testing {
namespace {

using Strings = std::vector<std::string>;

// Checks the timer entry of a control from both sides: by binding it directly and calling the
// returned address as a timer would, and by loading, commanding and removing controls while a
// virtual clock runs. A timer is identified by the container's window and the control's id, and
// that pair must be disarmed once the control is gone. With a delay the entry first serves the
// deferred decode and then playback; without one, playback starts at the load.
class Binding : public PlaybackFixture {};

TEST_F(Binding, RefusesUnknownThunksTargetsAndSignaturesWithTheirMessage) {
    struct Case {
        const char* Name;
        int32_t CallbackNumber;
        int32_t ArgumentCount;
        int32_t nThunkNo;
        const char* WantPrompt;
    };
    // Each row breaks one argument and keeps the others valid, so the order of the checks is left
    // open. Valid are callback 1 or 2, four arguments as a TIMERPROC takes, and thunk number 0.
    const Case cases[] = {
        {"ThunkNumberOne", 1, 4, 1, "nThunkNo doesn't exist."},
        {"ThunkNumberNegative", 2, 4, -1, "nThunkNo doesn't exist."},
        {"CallbackZero", 0, 4, 0, "Callback address not found."},
        {"CallbackThree", 3, 4, 0, "Callback address not found."},
        {"ThreeArguments", 1, 3, 0, "Callback address not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The site is shared by all rows, so earlier boxes would spoil the count of one.
        Site->MessageBoxes.clear();
        std::unique_ptr<TimerCallbackEntry> entry;
        EXPECT_EQ(BindCallbackEntry(entry, *Gif, *Site, c.CallbackNumber, c.ArgumentCount, c.nThunkNo),
                  nullptr);
        EXPECT_FALSE(entry) << "nothing is allocated for a refused binding";
        ASSERT_EQ(Site->MessageBoxes.size(), 1u);
        EXPECT_EQ(Site->MessageBoxes[0].Prompt, c.WantPrompt);
        EXPECT_EQ(Site->MessageBoxes[0].Title, "Error in ucAniGIF.cb_Callback");
        EXPECT_EQ(Site->MessageBoxes[0].Buttons, host::vbCritical | host::vbOKOnly);
    }
}

TEST_F(Binding, RetargetingKeepsTheAddressAndForwardsToTheChosenTarget) {
    Load(AnimationGif({10, 10, 10}), 1);  // frame 1 shown, the decode waiting
    // Starts empty: the first binding allocates the entry and the second one reuses it.
    std::unique_ptr<TimerCallbackEntry> entry;
    const platform::TIMERPROC asBuild = BindCallbackEntry(entry, *Gif, *Site, 2, 4, 0);
    ASSERT_NE(asBuild, nullptr);
    (*asBuild)(Container.Window(), platform::WM_TIMER, TimerIdOf(*Gif), 0);
    EXPECT_TRUE(AllFramesDecoded(*Gif)) << "callback 2 runs the deferred decode";
    ASSERT_EQ(Gif->Action(), 1);

    const platform::TIMERPROC asTick = BindCallbackEntry(entry, *Gif, *Site, 1, 4, 0);
    // The address is unchanged though the target is not, so a timer already armed with it reaches
    // the new target.
    EXPECT_EQ(asTick, asBuild);
    ClearRecords();
    (*asTick)(Container.Window(), platform::WM_TIMER, TimerIdOf(*Gif), 0);
    EXPECT_EQ(Events(), Strings{"FrameChanged(1,timer)"}) << "callback 1 is the playback tick";
    EXPECT_TRUE(Site->MessageBoxes.empty());
}

TEST_F(Binding, OneEntryServesStartPausePlayAndTheDecodeToPlaybackSwitch) {
    Load(AnimationGif({10, 10, 10}), 1);
    const platform::TIMERPROC pending = Gif->TimerProc();
    ASSERT_NE(pending, nullptr);
    Loop.Advance(20);  // the decode runs and playback starts on the same entry
    ASSERT_EQ(Gif->Action(), 1);
    EXPECT_EQ(Gif->TimerProc(), pending);
    // Pausing, playing and restarting must all keep the address that was bound while the decode
    // was pending.
    Gif->SetAction(2);
    Gif->SetAction(1);
    EXPECT_EQ(Gif->TimerProc(), pending);
    Gif->SetAction(4);
    EXPECT_EQ(Gif->TimerProc(), pending);
}

TEST_F(Binding, ANewLoadReleasesTheEntryAndItsTimer) {
    Load(AnimationGif({10, 10}), 0);
    ASSERT_TRUE(Armed());
    // Since a single frame starts no playback, nothing binds a new entry here, and the null
    // address below shows that the load released the old one.
    Load(AnimationGif({10}), 0);  // one frame: nothing starts
    EXPECT_EQ(Gif->TimerProc(), nullptr);
    EXPECT_FALSE(Armed());
    Load(AnimationGif({10, 10}), 0);
    EXPECT_NE(Gif->TimerProc(), nullptr);
    ClearRecords();
    Loop.Advance(100);
    // One tick in 100 ms: the earlier loads contribute none of their own.
    EXPECT_EQ(Events(), Strings{"FrameChanged(1,timer)"});
}

// ---- Termination

TEST_F(Binding, RemovingAPlayingControlLeavesNoTimer) {
    Load(AnimationGif({10, 10}), 0);
    // Read before the removal, after which the control may no longer be used.
    const uintptr_t id = TimerIdOf(*Gif);
    ASSERT_TRUE(Armed());
    Container.Remove(*Gif);
    EXPECT_FALSE(Loop.IsArmed(Container.Window(), id));
    // Gives a leftover timer ample virtual time to fire into the removed control.
    Loop.Advance(1000);
    EXPECT_EQ(Loop.ArmedTimerCount(), 0u);
}

TEST(TerminationInsideEvents, NothingIsArmedOrTouchedAfterAHandlerRemovesTheControl) {
    struct Case {
        const char* Name;
        int32_t DelayAnimation;
        int32_t Loops;
        host::EventId RemoveOn;
        bool RemoveOnTimerEvent;  // only a FrameChanged raised by the tick
        std::function<void(ucAniGIF&, VirtualClockLoop&)> Drive;
    };
    const auto run = [](ucAniGIF&, VirtualClockLoop& loop) { loop.Advance(2000); };
    const Case cases[] = {
        {"TickFrameChanged", 0, 0, host::EventId::FrameChanged, true, run},
        {"LoopsEnded", 0, 1, host::EventId::LoopsEnded, false, run},
        {"DecodeCompletionFrameChanged", 2, 0, host::EventId::FrameChanged, false, run},
        {"StopCommandDuringTheDecodeWindow", 2, 0, host::EventId::FrameChanged, false,
         [](ucAniGIF& gif, VirtualClockLoop& loop) {
             // The handler may remove the control during this call, so the next line uses only the
             // loop. The same holds for the restart case below.
             gif.SetAction(0);
             loop.Advance(2000);
         }},
        {"RestartCommand", 0, 0, host::EventId::FrameChanged, false,
         [](ucAniGIF& gif, VirtualClockLoop& loop) {
             gif.SetAction(4);
             loop.Advance(2000);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        VirtualClockLoop loop;
        HeadlessContainer container(loop, 8, 8);
        ucAniGIF& gif = container.Place<ucAniGIF>(0, 0, 2, 2);
        HeadlessSite& site = container.SiteOf(gif);
        const uintptr_t id = TimerIdOf(gif);
        // Set before the load, which depends on it for whether playback starts at once or the
        // decode waits.
        gif.SetDelayAnimation(c.DelayAnimation);
        ASSERT_TRUE(gif.LoadAnimatedGIF_Array(AnimationGif({10, 10})));
        gif.SetLoops(c.Loops);
        // The handler is not installed yet, so events raised by this start cannot cause the
        // removal.
        if (c.DelayAnimation == 0) gif.SetAction(4);
        // The site and control are destroyed once the handler's call has unwound: after Drive
        // only the loop and the container may be looked at.
        int removals = 0;
        bool terminated = false;
        site.OnEvent = [&](host::ControlEvent& event) {
            if (event.Id != c.RemoveOn) return;
            // Null for events that carry other arguments, which the timer condition then rejects.
            const auto* args = std::get_if<host::FrameChangedArgs>(&event.Args);
            if (c.RemoveOnTimerEvent && !(args && args->viaTimer)) return;
            ++removals;
            container.Remove(gif);
            // Read inside the handler, while the site still exists.
            terminated = site.Terminated();
        };
        c.Drive(gif, loop);
        // Exactly one removal shows both that the expected event came and that no matching one
        // followed it.
        EXPECT_EQ(removals, 1);
        EXPECT_TRUE(terminated);
        EXPECT_FALSE(loop.IsArmed(container.Window(), id));
        EXPECT_EQ(loop.ArmedTimerCount(), 0u);
        EXPECT_TRUE(container.Sites().empty());
    }
}

}  // namespace
}  // namespace quillmere::testing

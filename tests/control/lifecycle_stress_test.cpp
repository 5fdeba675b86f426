// SPDX-License-Identifier: MIT
// Drives many controls on one container and loop through seeded random loads, commands,
// setters and removals (some from inside their own events, some while their decode waits) and
// checks after every step that each timer belongs to a live, playing control.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/playback_fixture.h"

namespace quillmere::testing {
namespace {

// What a control's event handler does, chosen when it is placed.
enum class Fate {
    Nothing,
    RemoveOnTimerFrame,    // removes itself at its first timer-driven FrameChanged
    RemoveOnLoopsEnded,
    RemoveOnCommandFrame,  // at a FrameChanged raised by a command or the decode's completion
    ReplayOnTimerFrame,    // stops and plays again inside every timer-driven FrameChanged
    PauseOnTimerFrame,
    ReloadOnTimerFrame,    // loads another animation inside its first timer-driven FrameChanged
};
constexpr int kFateCount = 7;

class Stress {
public:
    explicit Stress(uint32_t seed) : Rng(seed) {
        const std::vector<std::vector<uint16_t>> delays = {
            {10}, {0, 0}, {5, 0, 12}, {3, 3, 3, 3}, {20, 1}, {0, 7, 0}};
        for (const auto& d : delays) Gifs.push_back(AnimationGif(d));
    }

    void Run(int steps, size_t maxControls) {
        while (Live.size() < maxControls) PlaceAndLoad(Pick(10) == 0);
        CheckTimers();
        for (int step = 0; step < steps; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const int op = Pick(100);
            if (op < 12 && Live.size() < maxControls) {
                PlaceAndLoad(op < 3);
            } else if (op < 60 && !Live.empty()) {
                Poke(RandomLive());
            } else if (op < 66 && !Live.empty()) {
                Remove(RandomLive());
            } else {
                Loop.Advance(uint64_t(Pick(60)));
            }
            CheckTimers();
            if (::testing::Test::HasFailure()) return;
        }
        // Let every animation run out or go on for a while more, then close.
        Loop.Advance(5000);
        CheckTimers();
    }

    size_t Removals() const { return Removed.size(); }

private:
    std::mt19937 Rng;
    std::vector<std::vector<uint8_t>> Gifs;
    VirtualClockLoop Loop;
    HeadlessContainer Container{Loop, 64, 64};
    std::map<uintptr_t, ucAniGIF*> Live;
    std::set<uintptr_t> Removed;

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(Rng); }
    ucAniGIF& RandomLive() {
        auto it = Live.begin();
        std::advance(it, Pick(int(Live.size())));
        return *it->second;
    }
    const std::vector<uint8_t>& RandomGif() { return Gifs[size_t(Pick(int(Gifs.size())))]; }

    void Remove(ucAniGIF& gif) {
        const uintptr_t id = TimerIdOf(gif);
        Live.erase(id);
        Removed.insert(id);
        Container.Remove(gif);
    }

    void PlaceAndLoad(bool removeWhilePending) {
        ucAniGIF& gif = Container.Place<ucAniGIF>(Pick(62), Pick(62), 2, 2);
        const uintptr_t id = TimerIdOf(gif);
        Live[id] = &gif;
        Removed.erase(id);  // a destroyed control's address may come back
        const Fate fate = removeWhilePending ? Fate::Nothing : Fate(Pick(kFateCount));
        HeadlessSite& site = Container.SiteOf(gif);
        bool fired = false;
        site.OnEvent = [this, &gif, fate, fired](host::ControlEvent& event) mutable {
            const auto* frame = std::get_if<host::FrameChangedArgs>(&event.Args);
            const bool timerFrame = frame && frame->viaTimer;
            const bool commandFrame = frame && !frame->viaTimer;
            switch (fate) {
                case Fate::Nothing:
                    return;
                case Fate::RemoveOnTimerFrame:
                    if (timerFrame) Remove(gif);
                    return;
                case Fate::RemoveOnLoopsEnded:
                    if (event.Id == host::EventId::LoopsEnded) Remove(gif);
                    return;
                case Fate::RemoveOnCommandFrame:
                    if (commandFrame) Remove(gif);
                    return;
                case Fate::ReplayOnTimerFrame:
                    if (timerFrame) {
                        gif.SetAction(0);
                        gif.SetAction(1);
                    }
                    return;
                case Fate::PauseOnTimerFrame:
                    if (timerFrame) gif.SetAction(2);
                    return;
                case Fate::ReloadOnTimerFrame:
                    if (timerFrame && !fired) {
                        fired = true;
                        gif.SetDelayAnimation(Pick(4));
                        gif.LoadAnimatedGIF_Array(RandomGif());
                    }
                    return;
            }
        };
        gif.SetDelayAnimation(removeWhilePending ? 1 + Pick(3) : Pick(4));
        gif.SetLoops(Pick(4));
        gif.LoadAnimatedGIF_Array(RandomGif());
        if (removeWhilePending && Live.count(id)) Remove(gif);
    }

    // A command, a host event or a setter that pauses around its change. A handler may remove
    // the control during any call, after which the host calls it no more.
    void Poke(ucAniGIF& gif) {
        const uintptr_t id = TimerIdOf(gif);
        const auto live = [&] { return Live.count(id) != 0; };
        HeadlessSite& site = Container.SiteOf(gif);
        switch (Pick(9)) {
            case 0: case 1: case 2:
                gif.SetAction(Pick(5));
                break;
            case 3:
                site.SetVisible(!site.Visible());
                break;
            case 4:
                gif.SetStretch(Pick(5));
                break;
            case 5:
                gif.SetMirrored(Pick(4));
                break;
            case 6:
                gif.SetSteppedDelay(Pick(3) == 0 ? Pick(30) : 0);
                gif.SetMinFrameDelay(10 + Pick(60));
                if (live()) gif.SetAction(Pick(5));
                break;
            case 7:
                gif.SetDelayAnimation(Pick(4));
                gif.LoadAnimatedGIF_Array(RandomGif());
                break;
            case 8:
                gif.SetLoops(Pick(3));
                break;
        }
    }

    // Every live control has a timer exactly while it reads playing (a waiting decode reads
    // playing too), and no removed control has one.
    void CheckTimers() {
        const platform::HWND window = Container.Window();
        size_t playing = 0;
        for (const auto& [id, gif] : Live) {
            const int32_t action = gif->Action();
            ASSERT_TRUE(action >= 0 && action <= 2) << action;
            ASSERT_LE(gif->CurrentFrame(), gif->FrameCount());
            ASSERT_EQ(Loop.IsArmed(window, id), action == 1) << "action " << action;
            if (action == 1) ++playing;
        }
        for (const uintptr_t id : Removed) ASSERT_FALSE(Loop.IsArmed(window, id));
        ASSERT_EQ(Loop.ArmedTimerCount(), playing);
    }
};

TEST(LifecycleStress, ManyControlsNeverLeaveATimerBehind) {
    for (const uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Stress stress(seed);
        stress.Run(3000, 200);
        EXPECT_GT(stress.Removals(), 0u);
    }
}

}  // namespace
}  // namespace quillmere::testing

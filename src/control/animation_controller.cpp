// SPDX-License-Identifier: MIT
// The playback state machine: the playback properties, the commands, Show/Hide, and the one
// window timer per control that carries both the playback tick and the deferred decode.
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

#include "control/playback_codes.h"
#include "control/timer_binding.h"
#include "control/ucAniGIF.h"

namespace quillmere {
namespace {

using control::kActionPause;
using control::kActionPlay;
using control::kActionRestart;
using control::kActionStep;
using control::kActionStop;
using control::Playback;
using control::kTimerArgumentCount;
using control::kTimerDeferredBuild;
using control::kTimerPlayback;
using control::kTimerStop;

constexpr uint32_t kProbeIntervalMs = 60000;
constexpr uint32_t kDeferredBuildIntervalMs = 20;
constexpr int32_t kMinFrameDelayLowMs = 10;
constexpr int32_t kMinFrameDelayHighMs = 32700;

}  // namespace

// ---- Timer

Bool16 ucAniGIF::SetAnimationTimer(int32_t TimerMode) {
    const uintptr_t id = TimerIdOf(this);
    if (TimerMode == kTimerStop) {
        // Killing a timer that does not exist is harmless, so no mode check is needed here.
        platform::KillTimer(Rec.TimerWindow, id);
        SetPlayback(Playback::Stopped);
        return host::kFalse16;
    }
    if (Rec.Playback == Playback::Playing) return host::kFalse16;  // playing already, or a decode pending
    SetPlayback(Playback::Stopped);
    // A terminated control is past its last reset: nothing may aim a timer at it again.
    if (Terminated || Engine.CurrentFrame() == 0 || !Host.UserMode() ||
        (FrameTotal() < 2 && TimerMode != kTimerDeferredBuild)) {
        return host::kFalse16;
    }

    Rec.TimerProc = CreateCallbackThunk(TimerMode, kTimerArgumentCount, 0);
    if (!Rec.TimerProc) return host::kFalse16;
    if (const std::optional<platform::HWND> window = Host.ContainerWindow()) Rec.TimerWindow = *window;
    if (!Rec.TimerWindow) {
        Rec.TimerProc = nullptr;
        return host::kFalse16;
    }
    if (platform::SetTimer(Rec.TimerWindow, id, kProbeIntervalMs, Rec.TimerProc) == 0) {
        Rec.TimerProc = nullptr;
        return host::kFalse16;
    }
    platform::KillTimer(Rec.TimerWindow, id);

    const uint32_t intervalMs =
        TimerMode == kTimerDeferredBuild ? kDeferredBuildIntervalMs : Engine.DisplayTimeMs(Engine.CurrentFrame());
    // A refused arm must not leave the control reading "playing" with no timer behind it.
    if (platform::SetTimer(Rec.TimerWindow, id, intervalMs, Rec.TimerProc) == 0) {
        Rec.TimerProc = nullptr;
        return host::kFalse16;
    }
    // Play after the last pass has ended plays the passes again: a spent countdown would only
    // go on down and never end.
    if (TimerMode == kTimerPlayback) Engine.RenewSpentLoops();
    SetPlayback(Playback::Playing);
    return host::kTrue16;
}

bool ucAniGIF::DeferredDecodePending() const {
    return Rec.Playback == Playback::Playing && CallbackEntry && CallbackEntry->CallbackNumber == kTimerDeferredBuild;
}

bool ucAniGIF::CompleteDeferredDecode() {
    // The load's phase, not the timer, tells that the decode is still owed: it is owed too when
    // the 20 ms tick could not be armed.
    if (Engine.Phase() != movie::LoadPhase::FirstFrameBuilt) return true;
    SetAnimationTimer(kTimerStop);
    Bool16 firstPass = host::kFalse16;
    BuildFrames(firstPass);
    return !Terminated;
}

int32_t ucAniGIF::OnDeferredBuildTimer(platform::HWND, uint32_t, uintptr_t, uint32_t) {
    // The decode runs once: a tick that finds nothing pending only removes its timer.
    if (!DeferredDecodePending()) {
        platform::KillTimer(Rec.TimerWindow, TimerIdOf(this));
        return 0;
    }
    CompleteDeferredDecode();
    return 0;
}

int32_t ucAniGIF::OnAnimationTimer(platform::HWND, uint32_t, uintptr_t, uint32_t) {
    const uintptr_t id = TimerIdOf(this);
    // Each armed timer fires once; the next one is armed below with the new frame's time.
    platform::KillTimer(Rec.TimerWindow, id);
    if (Rec.Playback != Playback::Playing || Engine.CurrentFrame() < 1 || Engine.CurrentFrame() > FrameTotal()) {
        return 0;
    }

    const movie::FrameStep step = Engine.Advance();
    if (step.LoopsEnded) SetPlayback(Playback::Stopped);
    RefreshChanged(step.Changed);
    if (!RaiseFrameChanged(step.ShownFrame, true)) return 0;

    if (step.LoopsEnded) {
        RaiseLoopsEnded();
        return 0;
    }
    // The handler may have paused or stopped (no timer then), played again (its timer is
    // replaced by this arm, the same identity), or loaded another image whose deferred decode
    // now owns the timer.
    if (Rec.Playback != Playback::Playing || DeferredDecodePending() || Engine.CurrentFrame() < 1 ||
        Engine.CurrentFrame() > FrameTotal()) {
        return 0;
    }
    if (platform::SetTimer(Rec.TimerWindow, id, Engine.DisplayTimeMs(Engine.CurrentFrame()), Rec.TimerProc) == 0) {
        SetPlayback(Playback::Stopped);
    }
    return 0;
}

// ---- Commands

int32_t ucAniGIF::Action() const { return static_cast<int32_t>(Rec.Playback); }

void ucAniGIF::SetAction(int32_t Act) {
    // A terminated control is past its last reset: nothing may aim a timer at it again.
    if (Terminated || Engine.CurrentFrame() == 0 || !Host.UserMode() || Act < kActionStop || Act > kActionRestart) {
        return;
    }
    // Anything but play would kill the decode's tick: the decode runs first and the command
    // then applies to the state its completion leaves. Play waits for an armed tick, and runs a
    // decode that has none.
    if (Act != kActionPlay || !DeferredDecodePending()) {
        if (!CompleteDeferredDecode()) return;
        if (Engine.CurrentFrame() == 0) return;  // a handler emptied the control meanwhile
    }

    switch (Act) {
        case kActionPlay:
            SetAnimationTimer(kTimerPlayback);
            return;
        case kActionPause:
            if (Rec.Playback != Playback::Stopped) {
                SetAnimationTimer(kTimerStop);
                SetPlayback(Playback::Paused);
            }
            return;
        case kActionStep: {
            SetAnimationTimer(kTimerStop);
            const movie::FrameStep step = Engine.Step();
            SetPlayback(Playback::Paused);
            RefreshChanged(step.Changed);
            RaiseFrameChanged(Engine.CurrentFrame(), false);
            return;
        }
        case kActionStop:
        case kActionRestart:
            SetAnimationTimer(kTimerStop);
            RefreshChanged(Engine.Rewind().Changed);
            if (!RaiseFrameChanged(1, false)) return;
            if (Act == kActionRestart) SetAnimationTimer(kTimerPlayback);
            return;
    }
}

void ucAniGIF::Show() {
    if (Rec.Playback == Playback::Paused) SetAnimationTimer(kTimerPlayback);
}

void ucAniGIF::Hide() { SetAction(kActionPause); }

// ---- Playback properties

int32_t ucAniGIF::MinFrameDelay() const { return Engine.MinFrameDelay(); }

void ucAniGIF::SetMinFrameDelay(int32_t Delay) {
    const int32_t clampedMs = std::clamp(Delay, kMinFrameDelayLowMs, kMinFrameDelayHighMs);
    if (clampedMs == Engine.MinFrameDelay()) return;
    Engine.SetMinFrameDelay(static_cast<int16_t>(clampedMs));
    Host.PropertyChanged("MinFrameDelay");
}

int32_t ucAniGIF::Loops() const { return Engine.Loops(); }

void ucAniGIF::SetLoops(int32_t Count) {
    // The most negative count has no positive counterpart: the write is refused and Loops stays.
    if (Count == Engine.Loops() || Count == std::numeric_limits<int32_t>::min()) return;
    Engine.SetLoops(std::abs(Count));
    Host.PropertyChanged("Loops");
}

int32_t ucAniGIF::LoopsRemaining() const {
    if (Engine.CurrentFrame() == 0) return 0;
    if (Engine.Loops() == 0) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp<int64_t>(Engine.LoopsRemaining(), std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t ucAniGIF::SteppedDelay() const { return Engine.SteppedDelay(); }

void ucAniGIF::SetSteppedDelay(int32_t newDelay) { Engine.SetSteppedDelay(newDelay < 1 ? 0 : newDelay); }

int32_t ucAniGIF::DelayAnimation() const { return Rec.DelayAnimation; }

void ucAniGIF::SetDelayAnimation(int32_t Mode) {
    if (Mode < 0 || Mode > 3 || Mode == Rec.DelayAnimation) return;
    Rec.DelayAnimation = Mode;
    Host.PropertyChanged("DelayAnimation");
}

}  // namespace quillmere

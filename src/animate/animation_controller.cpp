// The playback state machine: the playback properties, the commands, Show/Hide, and the one
// window timer per control that carries both the playback tick and the deferred decode.
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

#include "animate/mirroring.h"
#include "animate/playback_codes.h"
#include "animate/timer_binding.h"
#include "control/ucAniGIF.h"

namespace quillmere {
namespace {

using animate::kActionPause;
using animate::kActionPlay;
using animate::kActionRestart;
using animate::kActionStep;
using animate::kActionStop;
using animate::kPaused;
using animate::kPlaying;
using animate::kStopped;
using animate::kTimerArgumentCount;
using animate::kTimerDeferredBuild;
using animate::kTimerPlayback;
using animate::kTimerStop;

constexpr uint32_t kProbeIntervalMs = 60000;
constexpr uint32_t kDeferredBuildIntervalMs = 20;
constexpr int32_t kMinFrameDelayLowMs = 10;
constexpr int32_t kMinFrameDelayHighMs = 32700;

}  // namespace

// ---- Timer

uint32_t ucAniGIF::DisplayTimeMs(int32_t frameNumber) const {
    // A fixed step time wins even when it is below the minimum.
    if (Rec.SteppedDelay != 0) return static_cast<uint32_t>(Rec.SteppedDelay);
    return static_cast<uint32_t>(std::max<int32_t>(Frame(frameNumber).Delay, Rec.MinFrameDelay));
}

Bool16 ucAniGIF::SetAnimationTimer(int32_t TimerMode) {
    const uintptr_t id = TimerIdOf(this);
    if (TimerMode == kTimerStop) {
        // Killing a timer that does not exist is harmless, so no mode check is needed here.
        platform::KillTimer(Rec.TimerWindow, id);
        Rec.Action = kStopped;
        return host::kFalse16;
    }
    if (Rec.Action == kPlaying) return host::kFalse16;  // playing already, or a decode pending
    Rec.Action = kStopped;
    // A terminated control is past its last reset: nothing may aim a timer at it again.
    if (Terminated || Rec.CurrentFrame == 0 || !Host.UserMode() ||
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
        TimerMode == kTimerDeferredBuild ? kDeferredBuildIntervalMs : DisplayTimeMs(Rec.CurrentFrame);
    // A refused arm must not leave the control reading "playing" with no timer behind it.
    if (platform::SetTimer(Rec.TimerWindow, id, intervalMs, Rec.TimerProc) == 0) {
        Rec.TimerProc = nullptr;
        return host::kFalse16;
    }
    // Play after the last pass has ended plays the passes again: a spent countdown would only
    // go on down and never end.
    if (TimerMode == kTimerPlayback && Rec.Loops != 0 && Rec.LoopsRemaining <= 0) {
        Rec.LoopsRemaining = Rec.Loops;
    }
    Rec.Action = kPlaying;
    return host::kTrue16;
}

bool ucAniGIF::DeferredDecodePending() const {
    return Rec.Action == kPlaying && CallbackEntry && CallbackEntry->CallbackNumber == kTimerDeferredBuild;
}

bool ucAniGIF::CompleteDeferredDecode() {
    // Between the builder's two passes only frame 1 is decoded, and the builder marks it as
    // mirrored ahead of the rest. That mark, not the timer, tells that the decode is still owed:
    // it is owed too when the 20 ms tick could not be armed.
    if (Rec.CurrentFrame == 0 || (Rec.Mirrored & animate::kFirstFrameMirrored) == 0) return true;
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
    if (Rec.Action != kPlaying || Rec.CurrentFrame < 1 || Rec.CurrentFrame > FrameTotal()) return 0;

    const int32_t shownFrame = Rec.CurrentFrame;
    const bool wrapped = shownFrame >= FrameTotal();
    Rec.CurrentFrame = wrapped ? 1 : shownFrame + 1;
    ComposeShownFrame();
    bool keepPlaying = true;
    if (wrapped && Rec.Loops != 0) {
        // Below zero the count only goes on down (Loops was raised from 0 while playing); it
        // stops at the floor instead of wrapping round.
        if (Rec.LoopsRemaining > std::numeric_limits<int64_t>::min()) --Rec.LoopsRemaining;
        if (Rec.LoopsRemaining == 0) {
            keepPlaying = false;
            Rec.Action = kStopped;
        }
    }
    Host.Refresh();
    if (!RaiseFrameChanged(shownFrame, true)) return 0;

    if (!keepPlaying) {
        RaiseLoopsEnded();
        return 0;
    }
    // The handler may have paused or stopped (no timer then), played again (its timer is
    // replaced by this arm, the same identity), or loaded another image whose deferred decode
    // now owns the timer.
    if (Rec.Action != kPlaying || DeferredDecodePending() || Rec.CurrentFrame < 1 ||
        Rec.CurrentFrame > FrameTotal()) {
        return 0;
    }
    if (platform::SetTimer(Rec.TimerWindow, id, DisplayTimeMs(Rec.CurrentFrame), Rec.TimerProc) == 0) {
        Rec.Action = kStopped;
    }
    return 0;
}

// ---- Commands

int32_t ucAniGIF::Action() const { return Rec.Action; }

void ucAniGIF::SetAction(int32_t Act) {
    // A terminated control is past its last reset: nothing may aim a timer at it again.
    if (Terminated || Rec.CurrentFrame == 0 || !Host.UserMode() || Act < kActionStop || Act > kActionRestart) return;
    // Anything but play would kill the decode's tick: the decode runs first and the command
    // then applies to the state its completion leaves. Play waits for an armed tick, and runs a
    // decode that has none.
    if (Act != kActionPlay || !DeferredDecodePending()) {
        if (!CompleteDeferredDecode()) return;
        if (Rec.CurrentFrame == 0) return;  // a handler emptied the control meanwhile
    }

    switch (Act) {
        case kActionPlay:
            SetAnimationTimer(kTimerPlayback);
            return;
        case kActionPause:
            if (Rec.Action != kStopped) {
                SetAnimationTimer(kTimerStop);
                Rec.Action = kPaused;
            }
            return;
        case kActionStep:
            SetAnimationTimer(kTimerStop);
            Rec.CurrentFrame = Rec.CurrentFrame >= FrameTotal() ? 1 : Rec.CurrentFrame + 1;
            ComposeShownFrame();
            Rec.Action = kPaused;
            Host.Refresh();
            RaiseFrameChanged(Rec.CurrentFrame, false);
            return;
        case kActionStop:
        case kActionRestart:
            SetAnimationTimer(kTimerStop);
            Rec.LoopsRemaining = Rec.Loops;
            Rec.CurrentFrame = 1;
            ComposeShownFrame();
            Host.Refresh();
            if (!RaiseFrameChanged(1, false)) return;
            if (Act == kActionRestart) SetAnimationTimer(kTimerPlayback);
            return;
    }
}

void ucAniGIF::Show() {
    if (Rec.Action == kPaused) SetAnimationTimer(kTimerPlayback);
}

void ucAniGIF::Hide() { SetAction(kActionPause); }

// ---- Playback properties

int32_t ucAniGIF::MinFrameDelay() const { return Rec.MinFrameDelay; }

void ucAniGIF::SetMinFrameDelay(int32_t Delay) {
    const int32_t clampedMs = std::clamp(Delay, kMinFrameDelayLowMs, kMinFrameDelayHighMs);
    if (clampedMs == Rec.MinFrameDelay) return;
    Rec.MinFrameDelay = static_cast<int16_t>(clampedMs);
    Host.PropertyChanged("MinFrameDelay");
}

int32_t ucAniGIF::Loops() const { return Rec.Loops; }

void ucAniGIF::SetLoops(int32_t Count) {
    // The most negative count has no positive counterpart: the write is refused and Loops stays.
    if (Count == Rec.Loops || Count == std::numeric_limits<int32_t>::min()) return;
    Rec.Loops = std::abs(Count);
    Host.PropertyChanged("Loops");
}

int32_t ucAniGIF::LoopsRemaining() const {
    if (Rec.CurrentFrame == 0) return 0;
    if (Rec.Loops == 0) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp<int64_t>(Rec.LoopsRemaining, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t ucAniGIF::SteppedDelay() const { return Rec.SteppedDelay; }

void ucAniGIF::SetSteppedDelay(int32_t newDelay) { Rec.SteppedDelay = newDelay < 1 ? 0 : newDelay; }

int32_t ucAniGIF::DelayAnimation() const { return Rec.DelayAnimation; }

void ucAniGIF::SetDelayAnimation(int32_t Mode) {
    if (Mode < 0 || Mode > 3 || Mode == Rec.DelayAnimation) return;
    Rec.DelayAnimation = Mode;
    Host.PropertyChanged("DelayAnimation");
}

}  // namespace quillmere

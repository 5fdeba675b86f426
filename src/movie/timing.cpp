// SPDX-License-Identifier: MIT
// How long each frame stays on show, which frame comes next, and the countdown of passes.
#include <algorithm>
#include <limits>

#include "movie/movie.h"

namespace quillmere::movie {

uint32_t Movie::DisplayTimeMs(int32_t frameNumber) const {
    // A fixed step time wins even when it is below the minimum.
    if (SteppedDelay_ != 0) return static_cast<uint32_t>(SteppedDelay_);
    return static_cast<uint32_t>(std::max<int32_t>(Frame(frameNumber).Delay, MinFrameDelay_));
}

ScreenRect Movie::ChangedBetween(int32_t shown, int32_t next) const {
    const ScreenRect screen{0, 0, ScreenWidth_, ScreenHeight_};
    if (next != shown + 1 || shown < 1 || next > FrameTotal()) return screen;
    const FrameRecord& a = Frame(shown);
    const FrameRecord& b = Frame(next);
    const int32_t left = std::max(std::min(a.Left, b.Left), 0);
    const int32_t top = std::max(std::min(a.Top, b.Top), 0);
    const int32_t right = std::min(std::max(a.Left + a.Width, b.Left + b.Width), ScreenWidth_);
    const int32_t bottom = std::min(std::max(a.Top + a.Height, b.Top + b.Height), ScreenHeight_);
    return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

FrameStep Movie::ShowFrame(int32_t frameNumber) {
    FrameStep step;
    step.ShownFrame = CurrentFrame_;
    step.Changed = ChangedBetween(CurrentFrame_, frameNumber);
    CurrentFrame_ = frameNumber;
    ComposeShownFrame();
    return step;
}

FrameStep Movie::Advance() {
    const bool wrapped = CurrentFrame_ >= FrameTotal();
    FrameStep step = ShowFrame(wrapped ? 1 : CurrentFrame_ + 1);
    if (wrapped && Loops_ != 0) {
        // Below zero the count only goes on down (Loops was raised from 0 while playing); it
        // stops at the floor instead of wrapping round.
        if (LoopsRemaining_ > std::numeric_limits<int64_t>::min()) --LoopsRemaining_;
        step.LoopsEnded = LoopsRemaining_ == 0;
    }
    return step;
}

FrameStep Movie::Step() { return ShowFrame(CurrentFrame_ >= FrameTotal() ? 1 : CurrentFrame_ + 1); }

FrameStep Movie::Rewind() {
    LoopsRemaining_ = Loops_;
    return ShowFrame(1);
}

void Movie::RenewSpentLoops() {
    if (Loops_ != 0 && LoopsRemaining_ <= 0) LoopsRemaining_ = Loops_;
}

}  // namespace quillmere::movie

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

FrameStep Movie::ShowFrame(int32_t frameNumber) {
    FrameStep step;
    step.ShownFrame = CurrentFrame_;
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

// SPDX-License-Identifier: MIT
// Pausing on any frame exactly, for tools and front ends that show one frame of a loaded file.
#include "control/playback_codes.h"
#include "control/timer_binding.h"
#include "control/ucAniGIF.h"

namespace quillmere {

bool ucAniGIF::SeekTo(int32_t frameNumber) {
    if (Terminated || Engine.CurrentFrame() == 0 || frameNumber < 1 || frameNumber > FrameTotal())
        return false;
    // The frames to seek among are all built first.
    if (!CompleteDeferredDecode() || Engine.CurrentFrame() == 0) return false;
    SetAnimationTimer(control::kTimerStop);
    Engine.SeekTo(frameNumber);
    SetPlayback(control::Playback::Paused);
    Host.Refresh();
    return true;
}

}  // namespace quillmere

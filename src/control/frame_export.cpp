// SPDX-License-Identifier: MIT
// The AnimatedGIF property: the frame on show as a one-image GIF picture of the movie's.
#include "control/ucAniGIF.h"

namespace quillmere {

PictureRef ucAniGIF::AnimatedGIF() const {
    // Read once: nothing can change the frame during the export.
    const int32_t frameNumber = Engine.CurrentFrame();
    if (frameNumber == 0) return nullptr;
    return Engine.FrameToPicture(frameNumber);
}

}  // namespace quillmere

// PLACEHOLDER (owner: rendering): the frame compositor.
#include "control/ucAniGIF.h"

namespace quillmere {

void ucAniGIF::ComposeFrame(int32_t, bool, SaveAreas&) {}

}  // namespace quillmere

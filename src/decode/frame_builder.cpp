// PLACEHOLDER (owner: rendering): the frame builder.
#include "control/ucAniGIF.h"

namespace quillmere {

Bool16 ucAniGIF::BuildFrames(Bool16&) { Rec.CurrentFrame = 1; return host::kTrue16; }
Bool16 ucAniGIF::CreateCanvas(Bool16) { return host::kFalse16; }

}  // namespace quillmere

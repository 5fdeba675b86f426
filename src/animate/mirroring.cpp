// PLACEHOLDER (owner: rendering): mirroring.
#include "control/ucAniGIF.h"

namespace quillmere {

void ucAniGIF::MirrorFrames(int32_t, bool, bool) {}
int32_t ucAniGIF::Mirrored() const { return Rec.Mirrored; }
void ucAniGIF::SetMirrored(int32_t MirrorStyle) { Rec.Mirrored = MirrorStyle; }

}  // namespace quillmere

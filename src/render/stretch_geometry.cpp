// PLACEHOLDER (owner: control core): display geometry and stretch modes.
#include "control/ucAniGIF.h"

namespace quillmere {

void ucAniGIF::ComputeScale(int32_t&, int32_t&, float&, float&) const {}
void ucAniGIF::HandleResize() {}
void ucAniGIF::Resize() {}
int32_t ucAniGIF::Stretch() const { return Rec.Stretch; }
void ucAniGIF::SetStretch(int32_t) {}
int32_t ucAniGIF::ActualWidth() const { return Rec.ScreenWidth; }
int32_t ucAniGIF::ActualHeight() const { return Rec.ScreenHeight; }

}  // namespace quillmere

// PLACEHOLDER (owner: animation): the animation controller.
#include "control/ucAniGIF.h"

namespace quillmere {

Bool16 ucAniGIF::SetAnimationTimer(int32_t) { Rec.Action = 0; return host::kFalse16; }
uint32_t ucAniGIF::DisplayTimeMs(int32_t) const { return 0; }
int32_t ucAniGIF::Action() const { return Rec.Action; }
void ucAniGIF::SetAction(int32_t) {}
int32_t ucAniGIF::MinFrameDelay() const { return Rec.MinFrameDelay; }
void ucAniGIF::SetMinFrameDelay(int32_t) {}
int32_t ucAniGIF::Loops() const { return Rec.Loops; }
void ucAniGIF::SetLoops(int32_t) {}
int32_t ucAniGIF::LoopsRemaining() const { return 0; }
int32_t ucAniGIF::SteppedDelay() const { return Rec.SteppedDelay; }
void ucAniGIF::SetSteppedDelay(int32_t) {}
int32_t ucAniGIF::DelayAnimation() const { return Rec.DelayAnimation; }
void ucAniGIF::SetDelayAnimation(int32_t) {}
void ucAniGIF::Show() {}
void ucAniGIF::Hide() {}
int32_t ucAniGIF::OnAnimationTimer(platform::HWND, uint32_t, uintptr_t, uint32_t) { return 0; }
int32_t ucAniGIF::OnDeferredBuildTimer(platform::HWND, uint32_t, uintptr_t, uint32_t) { return 0; }

}  // namespace quillmere

// PLACEHOLDER (owner: rendering): the painter and its properties.
#include "control/ucAniGIF.h"

namespace quillmere {

void ucAniGIF::Paint() {}
Bool16 ucAniGIF::RenderFrame(int32_t, platform::HDC) { return host::kFalse16; }
void ucAniGIF::BlitToTarget(int32_t, platform::HDC, bool, const TargetRect&) {}
void ucAniGIF::Refresh() { Host.Refresh(); }
int32_t ucAniGIF::OffsetX() const { return Rec.OffsetX; }
void ucAniGIF::SetOffsetX(int32_t NewOffset) { Rec.OffsetX = NewOffset; }
int32_t ucAniGIF::OffsetY() const { return Rec.OffsetY; }
void ucAniGIF::SetOffsetY(int32_t NewOffset) { Rec.OffsetY = NewOffset; }
host::OleColor ucAniGIF::SolidBkgColor() const { return Rec.SolidBkgColor; }
void ucAniGIF::SetSolidBkgColor(host::OleColor Color) { Rec.SolidBkgColor = Color; }
Bool16 ucAniGIF::SolidBkgColorUsed() const { return Rec.SolidBkgColorUsed; }
void ucAniGIF::SetSolidBkgColorUsed(Bool16 IgnoreTransparency) { Rec.SolidBkgColorUsed = IgnoreTransparency; }

}  // namespace quillmere

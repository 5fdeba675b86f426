// PLACEHOLDER (owner: control core): construction, simple properties, mouse forwarding.
#include "control/ucAniGIF.h"

#include "animate/timer_binding.h"

namespace quillmere {

ucAniGIF::ucAniGIF(host::HostServices& host) : Host(host) {}
ucAniGIF::~ucAniGIF() = default;
PictureRef ucAniGIF::AnimatedGIF() const { return nullptr; }
int32_t ucAniGIF::CurrentFrame() const { return Rec.CurrentFrame; }
Bool16 ucAniGIF::Enabled() const { return Bool16::From(Host.Enabled()); }
void ucAniGIF::SetEnabled(Bool16 Enable) { Host.SetEnabled(bool(Enable)); }
int32_t ucAniGIF::FrameCount() const { return Rec.CurrentFrame ? FrameTotal() : 0; }
void ucAniGIF::SetFrameCount(int32_t) {}
PictureRef ucAniGIF::MouseIcon() const { return Host.MouseIcon(); }
void ucAniGIF::SetMouseIcon(const PictureRef& MousePic) { Host.SetMouseIcon(MousePic); }
int32_t ucAniGIF::MousePointer() const { return Host.MousePointer(); }
void ucAniGIF::SetMousePointer(int32_t Pointer) { Host.SetMousePointer(int16_t(Pointer)); }
void ucAniGIF::LoadAnimatedGIF_Remote(std::string) {}
Bool16 ucAniGIF::GetPalette(int32_t, std::vector<int32_t>&) { return host::kFalse16; }
Bool16 ucAniGIF::SetPalette(int32_t, std::vector<int32_t>&) { return host::kFalse16; }
Bool16 ucAniGIF::CacheColorTables() { return host::kFalse16; }
Bool16 ucAniGIF::RestoreColorTables(Bool16&) { return host::kFalse16; }
void ucAniGIF::Initialize() {}
void ucAniGIF::Terminate() { Terminated = true; }
void ucAniGIF::ReadProperties(host::PropertyBag&) {}
void ucAniGIF::WriteProperties(host::PropertyBag&) {}
void ucAniGIF::Click() {}
void ucAniGIF::MouseDown(int16_t, int16_t, float, float) {}
void ucAniGIF::MouseMove(int16_t, int16_t, float, float) {}
void ucAniGIF::MouseUp(int16_t, int16_t, float, float) {}
int32_t ucAniGIF::HitTest(float, float) { return host::vbHitResultHit; }
void ucAniGIF::AsyncReadProgress(const host::AsyncProperty&) {}
void ucAniGIF::AsyncReadComplete(const host::AsyncProperty&) {}
bool ucAniGIF::RaiseFrameChanged(int32_t, bool) { return !Terminated; }
bool ucAniGIF::RaiseLoopsEnded() { return !Terminated; }
bool ucAniGIF::Raise(host::ControlEvent& event) { Host.RaiseEvent(event); return !Terminated; }

}  // namespace quillmere

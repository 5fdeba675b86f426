// SPDX-License-Identifier: MIT
// Creation and destruction of the control, its simple host-backed properties, mouse forwarding
// and the raising of events.
#include "control/ucAniGIF.h"

#include <cmath>
#include <limits>

#include "control/property_defaults.h"
#include "control/timer_binding.h"

namespace quillmere {

ucAniGIF::ucAniGIF(host::HostServices& host) : Host(host) {}

ucAniGIF::~ucAniGIF() {
    // A host that destroys the control without Terminate must not leave a timer aimed at it.
    if (!Terminated) platform::KillTimer(Rec.TimerWindow, TimerIdOf(this));
}

void ucAniGIF::Initialize() {
    Engine.SetMinFrameDelay(control::kDefaultMinFrameDelay);
    Rec.Stretch = control::kDefaultStretch;
    Rec.DelayAnimation = control::kDefaultDelayAnimation;
    Host.SetDrawStyle(platform::PS_DOT);
    Host.SetForeColor(host::OleColor::System(platform::COLOR_WINDOWFRAME));
}

void ucAniGIF::Terminate() {
    ResetGIF();  // releases the timer entry too
    Terminated = true;
}

// ---- Properties held by the host

Bool16 ucAniGIF::Enabled() const { return Bool16::From(Host.Enabled()); }

void ucAniGIF::SetEnabled(Bool16 Enable) {
    Host.SetEnabled(bool(Enable));
    Host.PropertyChanged("Enabled");
}

PictureRef ucAniGIF::MouseIcon() const { return Host.MouseIcon(); }

void ucAniGIF::SetMouseIcon(const PictureRef& MousePic) {
    // A refused icon leaves the old one; no error reaches the caller.
    Host.SetMouseIcon(MousePic);
    if (!MousePic) Host.SetMousePointer(0);
    Host.PropertyChanged("MouseIcon");
}

int32_t ucAniGIF::MousePointer() const { return Host.MousePointer(); }

void ucAniGIF::SetMousePointer(int32_t Pointer) {
    // The host keeps a 16-bit code: a value that does not fit is refused like any other the host
    // does not take, leaving the old pointer.
    if (Pointer < std::numeric_limits<int16_t>::min() || Pointer > std::numeric_limits<int16_t>::max()) {
        return;
    }
    Host.SetMousePointer(static_cast<int16_t>(Pointer));
}

// ---- Frame counts

int32_t ucAniGIF::CurrentFrame() const { return Engine.CurrentFrame(); }
int32_t ucAniGIF::FrameCount() const { return Engine.CurrentFrame() != 0 ? FrameTotal() : 0; }
void ucAniGIF::SetFrameCount(int32_t) {}

// ---- Mouse input

namespace {

// Converts a point from the control's pixels to the container's position units and rounds it
// down, keeping single precision.
host::MouseArgs ContainerPoint(const host::HostServices& host, int16_t button, int16_t shift,
                               float x, float y) {
    const float cx = host.ScaleX(x, host::ScaleCode::Pixels, host::ScaleCode::ContainerPosition);
    const float cy = host.ScaleY(y, host::ScaleCode::Pixels, host::ScaleCode::ContainerPosition);
    return host::MouseArgs{button, shift, std::floor(cx), std::floor(cy)};
}

}  // namespace

void ucAniGIF::Click() {
    host::ControlEvent event{host::EventId::Click, std::monostate{}};
    Raise(event);
}

void ucAniGIF::MouseDown(int16_t button, int16_t shift, float x, float y) {
    host::ControlEvent event{host::EventId::MouseDown, ContainerPoint(Host, button, shift, x, y)};
    Raise(event);
}

void ucAniGIF::MouseMove(int16_t button, int16_t shift, float x, float y) {
    host::ControlEvent event{host::EventId::MouseMove, ContainerPoint(Host, button, shift, x, y)};
    Raise(event);
}

void ucAniGIF::MouseUp(int16_t button, int16_t shift, float x, float y) {
    host::ControlEvent event{host::EventId::MouseUp, ContainerPoint(Host, button, shift, x, y)};
    Raise(event);
}

// Transparent pixels take mouse input too: the whole rectangle is the control.
int32_t ucAniGIF::HitTest(float, float) { return host::vbHitResultHit; }

// ---- Events

bool ucAniGIF::Raise(host::ControlEvent& event) {
    Host.RaiseEvent(event);
    return !Terminated;
}

bool ucAniGIF::RaiseFrameChanged(int32_t FrameIndex, bool viaTimer) {
    host::ControlEvent event{host::EventId::FrameChanged,
                             host::FrameChangedArgs{FrameIndex, Bool16::From(viaTimer)}};
    return Raise(event);
}

bool ucAniGIF::RaiseLoopsEnded() {
    host::ControlEvent event{host::EventId::LoopsEnded, std::monostate{}};
    return Raise(event);
}

}  // namespace quillmere

// SPDX-License-Identifier: MIT
// The backend-independent half of a control's site: owning and calling the control, stored
// settings, geometry and the paint context lent for one paint.
#include "host/control_site.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/color_translation.h"
#include "platform/picture.h"

namespace quillmere::host {

// Calls into the control run under a CallScope, which Deliver opens itself, so CallDepth_ stays
// above zero while the control or an event handler is running. Until Attach has stored a control,
// and again once Terminate has begun, changes of geometry and visibility still update the site,
// but Deliver drops the matching calls. Those setters store the new state first, then tell the
// backend through a virtual hook and the control last, so both read current values. PaintOver
// makes hDC() valid just for the length of one Paint call.
int32_t TwipsToWholePixels(float twips) {
    const double px = std::round(double(twips) / kTwipsPerPixel);
    if (!(px > 0)) return 0;  // negative sizes and NaN
    // Converting a double outside int32_t's range is undefined, so huge sizes and infinity stop at
    // the maximum instead.
    return px >= double(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                              : static_cast<int32_t>(px);
}

ControlSite::ControlSite(int32_t leftPx, int32_t topPx, int32_t widthPx, int32_t heightPx)
    : LeftPx_(leftPx), TopPx_(topPx), WidthPx_(std::max(widthPx, 0)), HeightPx_(std::max(heightPx, 0)) {}

// Members are destroyed in reverse order of declaration, so without this reset Control_ would go
// after the private members declared below it, such as MouseIcon_.
ControlSite::~ControlSite() { Control_.reset(); }

float ControlSite::ScaleX(float value, ScaleCode from, ScaleCode to) const {
    return static_cast<float>(ConvertScale(value, from, to, Unit(), ScaleAxis::Horizontal));
}

float ControlSite::ScaleY(float value, ScaleCode from, ScaleCode to) const {
    return static_cast<float>(ConvertScale(value, from, to, Unit(), ScaleAxis::Vertical));
}

void ControlSite::Size(float widthTwips, float heightTwips) {
    ResizePx(TwipsToWholePixels(widthTwips), TwipsToWholePixels(heightTwips));
}

bool ControlSite::SetMouseIcon(PictureRef icon) {
    // A null icon skips the check and is stored, which clears the current one. A side of 1024
    // passes, 1025 is refused and leaves the old icon in place.
    if (icon && std::max({icon->WidthPx(), icon->HeightPx(), icon->ImageWidthPx(), icon->ImageHeightPx()}) >
                    kMaxMouseIconSidePx) {
        return false;
    }
    MouseIcon_ = std::move(icon);
    PointerChanged();
    return true;
}

bool ControlSite::SetMousePointer(int16_t pointer) {
    const bool known =
        (pointer >= 0 && pointer <= vbLastStandardPointer) || pointer == vbCustom;
    if (!known) return false;
    MousePointer_ = pointer;
    PointerChanged();
    return true;
}

void ControlSite::RaiseEvent(ControlEvent& event) {
    // The handler may remove this control or replace OnEvent itself; both must survive the call.
    CallScope scope(*this);
    if (OnEvent) {
        const auto handler = OnEvent;
        handler(event);
    }
    // Receives the same object the handler was given, so a by-reference answer such as Cancel is
    // visible here and to the caller. Runs even with no handler set.
    EventRaised(event);
}

void ControlSite::Attach(std::unique_ptr<WindowlessControl> control, PropertyBag* savedSettings) {
    Control_ = std::move(control);
    Deliver([](WindowlessControl& c) { c.Initialize(); });
    // Deliver checks again, so a control terminated during Initialize is not sent its settings.
    if (savedSettings) Deliver([&](WindowlessControl& c) { c.ReadProperties(*savedSettings); });
}

void ControlSite::DeliverAsyncRead(bool complete, const AsyncProperty& download) {
    if (complete) {
        Deliver([&](WindowlessControl& c) { c.AsyncReadComplete(download); });
    } else {
        Deliver([&](WindowlessControl& c) { c.AsyncReadProgress(download); });
    }
}

void ControlSite::Terminate() {
    if (!Control_ || Terminated_) return;
    CallScope scope(*this);
    // Set before the call, so a nested Terminate returns at once and Deliver refuses whatever the
    // control sets off while it shuts down.
    Terminated_ = true;
    Control_->Terminate();
}

void ControlSite::Move(int32_t leftPx, int32_t topPx) {
    // Taken before the fields change, since AreaChanged needs the old rectangle while Rect()
    // already gives the new one.
    const platform::RECT old = Rect();
    LeftPx_ = leftPx;
    TopPx_ = topPx;
    AreaChanged(old);
}

void ControlSite::ResizePx(int32_t widthPx, int32_t heightPx) {
    const platform::RECT old = Rect();
    WidthPx_ = std::max(widthPx, 0);
    HeightPx_ = std::max(heightPx, 0);
    AreaChanged(old);
    Deliver([](WindowlessControl& c) { c.Resize(); });
}

void ControlSite::SetVisible(bool visible) {
    // Visible_ starts true, so a first SetVisible(true) delivers no Show.
    if (visible == Visible_) return;
    Visible_ = visible;
    VisibilityChanged();
    if (visible) {
        Deliver([](WindowlessControl& c) { c.Show(); });
    } else {
        Deliver([](WindowlessControl& c) { c.Hide(); });
    }
}

void ControlSite::PaintOver(const platform::ExternalSurface& surface) {
    const platform::HDC dc = platform::CreateSurfaceDC(surface);
    if (!dc) return;
    const platform::HPEN pen = platform::CreatePen(DrawStyle_, 1, TranslateOleColor(ForeColor_));
    platform::HGDIOBJ previousPen;
    // Without a pen the paint still goes ahead, with the one the context already holds.
    if (pen) previousPen = platform::SelectObject(dc, pen);

    // The context is lent for this paint only.
    PaintDC_ = dc;
    ++Paints;
    Deliver([](WindowlessControl& c) { c.Paint(); });
    PaintDC_ = platform::HDC{};

    // GDI objects must not be deleted while selected into a context, so the earlier pen goes back
    // before ours is freed.
    if (pen && previousPen) platform::SelectObject(dc, previousPen);
    platform::DeleteDC(dc);
    if (pen) platform::DeleteObject(pen);
}

}  // namespace quillmere::host

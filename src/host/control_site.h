// SPDX-License-Identifier: MIT
// What every host backend's site of one windowless control shares: the control it owns and the
// calls into it, the settings the host stores for it, its rectangle and the lent paint context.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "host/host_services.h"
#include "platform/gdi.h"
#include "platform/win_types.h"

namespace quillmere::host {

// The largest mouse icon a site takes: a cursor is drawn from its whole image, at most 1 MiB of
// colour indices, and shown far smaller.
constexpr int32_t kMaxMouseIconSidePx = 1024;

// Calls into the control go through the site, which knows while one is on the stack, so that a
// container that removes the control from inside such a call can terminate it at once and leave
// its destruction until the call has returned (see PlacedSites).
class ControlSite : public HostServices {
public:
    ControlSite(int32_t leftPx, int32_t topPx, int32_t widthPx, int32_t heightPx);
    // The control goes first, while everything it might still call on the site exists.
    ~ControlSite() override;
    ControlSite(const ControlSite&) = delete;
    ControlSite& operator=(const ControlSite&) = delete;

    // ---- HostServices members that do not depend on the backend
    // The context lent for the paint in progress; HDC{} outside a paint.
    platform::HDC hDC() override { return PaintDC_; }
    float ScaleWidth() const override { return static_cast<float>(WidthPx_); }
    float ScaleHeight() const override { return static_cast<float>(HeightPx_); }
    // In the unit of the container (Unit()).
    float ScaleX(float value, ScaleCode from, ScaleCode to) const override;
    float ScaleY(float value, ScaleCode from, ScaleCode to) const override;
    // Twips rounded to whole pixels; Resize is delivered before the call returns.
    void Size(float widthTwips, float heightTwips) override;
    bool Enabled() const override { return Enabled_; }
    void SetEnabled(bool enabled) override { Enabled_ = enabled; }
    PictureRef MouseIcon() const override { return MouseIcon_; }
    // Refuses an icon wider or taller than kMaxMouseIconSidePx, as its logical screen or its image.
    bool SetMouseIcon(PictureRef icon) override;
    int16_t MousePointer() const override { return MousePointer_; }
    // Accepts the host's pointer codes 0 to 15 and 99 (custom icon).
    bool SetMousePointer(int16_t pointer) override;
    void SetDrawStyle(int16_t style) override { DrawStyle_ = style; }
    void SetForeColor(OleColor color) override { ForeColor_ = color; }
    // Runs OnEvent (a copy, so a handler may replace it), then EventRaised.
    void RaiseEvent(ControlEvent& event) override;

    // The container's handler of the control's events.
    std::function<void(ControlEvent&)> OnEvent;

    // ---- The control placed here (owned by the site)
    // Takes the control, delivers Initialize and, with saved settings, ReadProperties: the start
    // of every placed control's life, whatever the host.
    void Attach(std::unique_ptr<WindowlessControl> control, PropertyBag* savedSettings = nullptr);
    WindowlessControl* Control() const { return Control_.get(); }
    bool Terminated() const { return Terminated_; }
    // True while a call into the control (or a handler run for it) is on the stack.
    bool InCall() const { return CallDepth_ > 0; }
    // Delivers Terminate once; afterwards nothing more reaches the control.
    void Terminate();
    // Runs fn on the control unless it is missing or terminated; false when it did not run.
    template <class Fn>
    bool Deliver(Fn&& fn) {
        if (!Control_ || Terminated_) return false;
        CallScope scope(*this);
        fn(*Control_);
        return true;
    }

    // ---- Geometry (pixels of the container)
    int32_t LeftPx() const { return LeftPx_; }
    int32_t TopPx() const { return TopPx_; }
    int32_t WidthPx() const { return WidthPx_; }
    int32_t HeightPx() const { return HeightPx_; }
    platform::RECT Rect() const { return {LeftPx_, TopPx_, LeftPx_ + WidthPx_, TopPx_ + HeightPx_}; }
    void Move(int32_t leftPx, int32_t topPx);
    // Resizes as the host would (negative sizes become 0) and delivers Resize.
    void ResizePx(int32_t widthPx, int32_t heightPx);
    bool Visible() const { return Visible_; }
    // Delivers Show or Hide when the visibility changes.
    void SetVisible(bool visible);

    int16_t DrawStyle() const { return DrawStyle_; }
    OleColor ForeColor() const { return ForeColor_; }
    // Paints delivered to the control so far.
    int Paints = 0;

protected:
    // The unit the container measures in.
    virtual ContainerUnit Unit() const = 0;
    // The site's rectangle moved or changed size (old is where it was).
    virtual void AreaChanged(const platform::RECT& old) { (void)old; }
    // Called before Show and after the area is given up for Hide.
    virtual void VisibilityChanged() {}
    // A new pointer or icon took effect.
    virtual void PointerChanged() {}
    // The event as the handler left it.
    virtual void EventRaised(const ControlEvent& event) { (void)event; }

    // Delivers a download's completion or its progress to the control.
    void DeliverAsyncRead(bool complete, const AsyncProperty& download);

    // Lends the control a context over surface (origin and clip as the surface says) with the
    // site's pen selected (DrawStyle, ForeColor), delivers Paint and takes the context back.
    void PaintOver(const platform::ExternalSurface& surface);

    // Marks a call into the control (or a handler run for it) as being on the stack.
    class CallScope {
    public:
        explicit CallScope(ControlSite& site) : Site_(site) { ++Site_.CallDepth_; }
        ~CallScope() { --Site_.CallDepth_; }
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        ControlSite& Site_;
    };

private:
    std::unique_ptr<WindowlessControl> Control_;
    int32_t LeftPx_, TopPx_, WidthPx_, HeightPx_;
    bool Enabled_ = true;
    bool Visible_ = true;
    bool Terminated_ = false;
    int CallDepth_ = 0;
    PictureRef MouseIcon_;
    int16_t MousePointer_ = 0;
    int16_t DrawStyle_ = 0;
    OleColor ForeColor_{0};
    platform::HDC PaintDC_;
};

// Twips to whole pixels for a size: rounded, negative and NaN sizes are 0.
int32_t TwipsToWholePixels(float twips);

}  // namespace quillmere::host

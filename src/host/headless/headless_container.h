// SPDX-License-Identifier: MIT
// A form without a screen: a 32-bit back-buffer, its background and the controls placed on it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/headless/headless_site.h"
#include "host/headless/virtual_clock_loop.h"
#include "host/placed_sites.h"
#include "host/property_bag.h"
#include "host/scale.h"
#include "host/transfer_limits.h"
#include "platform/win_types.h"

namespace quillmere::host::headless {

// The back-buffer holds 0xFFRRGGBB words (blue in the low byte), rows top-down. The container
// fills its background under a control before each paint of that control, and paints the
// controls that asked for it from the loop's idle work. The loop must outlive the container.
class HeadlessContainer {
public:
    HeadlessContainer(VirtualClockLoop& loop, int32_t widthPx, int32_t heightPx,
                      ContainerUnit unit = ContainerUnit::Pixels);
    // Terminates and destroys every control still placed (or awaiting destruction), then drops
    // the container's window and with it any timer left on it.
    ~HeadlessContainer();
    HeadlessContainer(const HeadlessContainer&) = delete;
    HeadlessContainer& operator=(const HeadlessContainer&) = delete;

    VirtualClockLoop& Loop() const { return Loop_; }
    platform::HWND Window() const { return Window_; }
    ContainerUnit Unit() const { return Unit_; }

    bool UserMode() const { return UserMode_; }
    void SetUserMode(bool runMode) { UserMode_ = runMode; }
    // A new background repaints the whole buffer and marks every control for paint.
    void SetBackground(platform::COLORREF color);
    platform::COLORREF Background() const { return Background_; }
    // The limits of its controls' streamed downloads (HeadlessSite::StreamDownload).
    const TransferLimits& DownloadLimits() const { return DownloadLimits_; }
    void SetDownloadLimits(const TransferLimits& limits) { DownloadLimits_ = limits; }

    // Places a control: creates its site, constructs it with the site as its host services and
    // delivers Initialize. With a bag, ReadProperties follows. The site is marked for paint.
    template <class Control>
    Control& Place(int32_t leftPx, int32_t topPx, int32_t widthPx, int32_t heightPx,
                   PropertyBag* savedSettings = nullptr) {
        HeadlessSite& site = AddSite(leftPx, topPx, widthPx, heightPx);
        auto control = std::make_unique<Control>(site);
        Control& ref = *control;
        site.NeedsPaint_ = true;
        site.Attach(std::move(control), savedSettings);
        return ref;
    }
    // The site of a placed control (also of one removed but not yet destroyed). Throws
    // std::out_of_range for a control this container does not hold.
    HeadlessSite& SiteOf(const WindowlessControl& control);
    // Delivers Terminate and destroys the control and its site. Called while a call into that
    // control is on the stack (an event handler, a paint, a timer callback), the destruction
    // waits until the next idle step of the loop, PaintPending or the container's destruction.
    // Harmless for a control already removed.
    void Remove(const WindowlessControl& control);
    const std::vector<std::unique_ptr<HeadlessSite>>& Sites() const { return Sites_.All(); }

    // Destroys removed controls that are no longer on the stack, then paints every visible
    // control that asked for a repaint, in placing order (the loop's idle work calls this).
    void PaintPending();

    // The form takes a new size: the whole buffer shows the background again and every control
    // is marked for paint.
    void Resize(int32_t widthPx, int32_t heightPx);
    int32_t WidthPx() const { return WidthPx_; }
    int32_t HeightPx() const { return HeightPx_; }
    const std::vector<uint32_t>& Pixels() const { return Pixels_; }
    uint32_t PixelAt(int32_t x, int32_t y) const { return Pixels_[size_t(y) * size_t(WidthPx_) + size_t(x)]; }
    // The rectangle as RGB bytes, rows top-down; pixels outside the buffer read as black.
    std::vector<uint8_t> RgbRows(int32_t left, int32_t top, int32_t width, int32_t height) const;

private:
    HeadlessSite& AddSite(int32_t leftPx, int32_t topPx, int32_t widthPx, int32_t heightPx);
    // The part of rect inside the buffer (empty when none is).
    platform::RECT ClipToBuffer(const platform::RECT& rect) const;
    void FillBackground(const platform::RECT& rect);
    // An area no longer covered by a site: background again, and sites over it repaint.
    void Expose(const platform::RECT& rect);

    VirtualClockLoop& Loop_;
    platform::HWND Window_;
    int32_t WidthPx_, HeightPx_;
    ContainerUnit Unit_;
    bool UserMode_ = true;
    platform::COLORREF Background_ = 0x808080;
    TransferLimits DownloadLimits_;
    std::vector<uint32_t> Pixels_;
    PlacedSites<HeadlessSite> Sites_;
    VirtualClockLoop::IdleHandlerId IdleHandler_ = 0;
    friend class HeadlessSite;
};

}  // namespace quillmere::host::headless

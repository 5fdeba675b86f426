// SPDX-License-Identifier: MIT
// The headless form: back-buffer and background, the placed controls, their paints and removal.
#include "host/headless/headless_container.h"

#include <algorithm>
#include <stdexcept>

namespace quillmere::host::headless {
namespace {

// Holds a form's pixels in memory and decides when the sites on it are drawn. Changes of
// background, size or coverage alter the buffer at once but only flag the sites concerned.
// PaintPending, run by the loop's idle handler or called directly, then has each flagged, visible
// site draw itself through PaintNow, which comes back here for clipping and background. Rectangles
// exclude their right and bottom edges.
bool IsEmpty(const platform::RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Areas that miss each other become all zeros: x ranges 0..10 and 20..30 give left 20 and right
// 10, which counts as empty.
platform::RECT Intersect(const platform::RECT& a, const platform::RECT& b) {
    const platform::RECT r{std::max(a.left, b.left), std::max(a.top, b.top),
                           std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return IsEmpty(r) ? platform::RECT{} : r;
}

// COLORREF (red low) to a back-buffer word (blue low, top byte 0xFF).
uint32_t BufferWord(platform::COLORREF color) {
    const uint32_t red = color & 0xFF;
    const uint32_t green = (color >> 8) & 0xFF;
    const uint32_t blue = (color >> 16) & 0xFF;
    // For example 0x123456 has red 0x56, green 0x34 and blue 0x12, and becomes 0xFF563412.
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

}  // namespace

HeadlessContainer::HeadlessContainer(VirtualClockLoop& loop, int32_t widthPx, int32_t heightPx,
                                     ContainerUnit unit)
    : Loop_(loop),
      Window_(loop.CreateWindow()),
      WidthPx_(std::max(widthPx, 0)),
      HeightPx_(std::max(heightPx, 0)),
      Unit_(unit),
      Pixels_(size_t(WidthPx_) * size_t(HeightPx_), BufferWord(Background_)) {
    IdleHandler_ = Loop_.AddIdleHandler([this] { PaintPending(); });
}

HeadlessContainer::~HeadlessContainer() {
    // The handler captures this, so it goes first. The sites go before the window because each
    // site's destructor still kills a timer on that window.
    Loop_.RemoveIdleHandler(IdleHandler_);
    Sites_.Clear();
    Loop_.DestroyWindow(Window_);
}

void HeadlessContainer::SetBackground(platform::COLORREF color) {
    Background_ = color;
    // The fill uses Background_, so the colour must be stored first. It also wipes what the
    // controls had drawn, hence the flag on every site.
    FillBackground(platform::RECT{0, 0, WidthPx_, HeightPx_});
    for (const auto& site : Sites_.All()) site->NeedsPaint_ = true;
}

void HeadlessContainer::Resize(int32_t widthPx, int32_t heightPx) {
    // A negative size counts as zero; cast to size_t it would ask for an enormous buffer.
    WidthPx_ = std::max(widthPx, 0);
    HeightPx_ = std::max(heightPx, 0);
    // A fresh buffer, so that a smaller form also gives the larger one's memory back.
    Pixels_ = std::vector<uint32_t>(size_t(WidthPx_) * size_t(HeightPx_), BufferWord(Background_));
    for (const auto& site : Sites_.All()) site->NeedsPaint_ = true;
}

HeadlessSite& HeadlessContainer::AddSite(int32_t leftPx, int32_t topPx, int32_t widthPx,
                                         int32_t heightPx) {
    return Sites_.Add(std::make_unique<HeadlessSite>(*this, leftPx, topPx, widthPx, heightPx));
}

HeadlessSite& HeadlessContainer::SiteOf(const WindowlessControl& control) {
    if (HeadlessSite* site = Sites_.Find(control)) return *site;
    throw std::out_of_range("the control is not placed on this container");
}

void HeadlessContainer::Remove(const WindowlessControl& control) {
    Sites_.Remove(control, Loop_.Dispatching(), [&](HeadlessSite& site) {
        // A hidden site already gave its area back in VisibilityChanged.
        if (site.Visible()) Expose(site.Rect());
    });
}

void HeadlessContainer::PaintPending() {
    Sites_.Sweep(Loop_.Dispatching());
    // A paint may place or remove controls, so the list is walked from a snapshot and each site
    // is checked to be still placed before it paints.
    std::vector<HeadlessSite*> snapshot;
    snapshot.reserve(Sites_.All().size());
    for (const auto& site : Sites_.All()) snapshot.push_back(site.get());
    for (HeadlessSite* site : snapshot) {
        // Check the pointer before reading through it, since an earlier paint in this loop may
        // have removed the site.
        if (!Sites_.IsPlaced(site)) continue;
        // The flag is read only now, so a site flagged by an earlier paint in this pass is still
        // drawn in it. A hidden site keeps its flag until it is shown.
        if (site->NeedsPaint_ && site->Visible()) site->PaintNow();
    }
    Sites_.Sweep(Loop_.Dispatching());
}

platform::RECT HeadlessContainer::ClipToBuffer(const platform::RECT& rect) const {
    return Intersect(rect, platform::RECT{0, 0, WidthPx_, HeightPx_});
}

void HeadlessContainer::FillBackground(const platform::RECT& rect) {
    const platform::RECT clip = ClipToBuffer(rect);
    const uint32_t word = BufferWord(Background_);
    for (int32_t y = clip.top; y < clip.bottom; ++y) {
        uint32_t* row = Pixels_.data() + size_t(y) * size_t(WidthPx_);
        std::fill(row + clip.left, row + clip.right, word);
    }
}

void HeadlessContainer::Expose(const platform::RECT& rect) {
    FillBackground(rect);
    for (const auto& site : Sites_.All()) {
        // Sites that merely touch are left alone: x ranges 0..10 and 10..20 intersect in 10..10,
        // which is empty.
        if (!IsEmpty(Intersect(site->Rect(), rect))) site->NeedsPaint_ = true;
    }
}

std::vector<uint8_t> HeadlessContainer::RgbRows(int32_t left, int32_t top, int32_t width,
                                                int32_t height) const {
    if (width <= 0 || height <= 0) return {};
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3, 0);
    for (int32_t row = 0; row < height; ++row) {
        // The sum is 64-bit so that a large offset cannot overflow. Skipped pixels keep the zeros
        // the vector was filled with.
        const int64_t y = int64_t(top) + row;
        if (y < 0 || y >= HeightPx_) continue;
        for (int32_t column = 0; column < width; ++column) {
            const int64_t x = int64_t(left) + column;
            if (x < 0 || x >= WidthPx_) continue;
            const uint32_t word = Pixels_[size_t(y) * size_t(WidthPx_) + size_t(x)];
            // With width 4, row 1 and column 2 start at byte (1 * 4 + 2) * 3 = 18.
            uint8_t* out = rgb.data() + (size_t(row) * size_t(width) + size_t(column)) * 3;
            out[0] = uint8_t(word >> 16);
            out[1] = uint8_t(word >> 8);
            out[2] = uint8_t(word);
        }
    }
    return rgb;
}

}  // namespace quillmere::host::headless

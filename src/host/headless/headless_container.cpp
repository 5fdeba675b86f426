// The headless form: back-buffer and background, the placed controls, their paints and removal.
#include "host/headless/headless_container.h"

#include <algorithm>
#include <stdexcept>

namespace quillmere::host::headless {
namespace {

bool IsEmpty(const platform::RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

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
    Loop_.RemoveIdleHandler(IdleHandler_);
    for (const auto& site : Sites_) site->Terminate();
    Sites_.clear();
    Graveyard_.clear();
    Loop_.DestroyWindow(Window_);
}

void HeadlessContainer::SetBackground(platform::COLORREF color) {
    Background_ = color;
    FillBackground(platform::RECT{0, 0, WidthPx_, HeightPx_});
    for (const auto& site : Sites_) site->NeedsPaint_ = true;
}

HeadlessSite& HeadlessContainer::AddSite(int32_t leftPx, int32_t topPx, int32_t widthPx,
                                         int32_t heightPx) {
    Sites_.push_back(std::make_unique<HeadlessSite>(*this, leftPx, topPx, widthPx, heightPx));
    return *Sites_.back();
}

HeadlessSite& HeadlessContainer::SiteOf(const WindowlessControl& control) {
    for (const auto* sites : {&Sites_, &Graveyard_}) {
        for (const auto& site : *sites) {
            if (site->Control() == &control) return *site;
        }
    }
    throw std::out_of_range("the control is not placed on this container");
}

bool HeadlessContainer::Busy(const HeadlessSite& site) const {
    // A timer callback cannot be traced to its control, so while any callback runs every removed
    // control is kept.
    return site.CallDepth_ > 0 || Loop_.Dispatching();
}

void HeadlessContainer::Remove(const WindowlessControl& control) {
    const auto it = std::find_if(Sites_.begin(), Sites_.end(),
                                 [&](const auto& site) { return site->Control() == &control; });
    if (it == Sites_.end()) return;
    // Out of the list first, so that a Remove re-entered from Terminate finds nothing to do.
    std::unique_ptr<HeadlessSite> site = std::move(*it);
    Sites_.erase(it);
    site->Terminate();
    if (site->Visible()) Expose(site->Rect());
    if (Busy(*site)) {
        Graveyard_.push_back(std::move(site));
    }
}

void HeadlessContainer::EmptyGraveyard() {
    std::vector<std::unique_ptr<HeadlessSite>> done;
    for (auto& site : Graveyard_) {
        if (!Busy(*site)) done.push_back(std::move(site));
    }
    std::erase_if(Graveyard_, [](const auto& site) { return !site; });
    // Destroyed outside the graveyard, in case a destructor reaches back into the container.
    done.clear();
}

void HeadlessContainer::PaintPending() {
    EmptyGraveyard();
    // A paint may place or remove controls, so the list is walked from a snapshot and each site
    // is checked to be still placed before it paints.
    std::vector<const HeadlessSite*> snapshot;
    snapshot.reserve(Sites_.size());
    for (const auto& site : Sites_) snapshot.push_back(site.get());
    for (const HeadlessSite* wanted : snapshot) {
        const auto it = std::find_if(Sites_.begin(), Sites_.end(),
                                     [&](const auto& site) { return site.get() == wanted; });
        if (it == Sites_.end()) continue;
        HeadlessSite& site = **it;
        if (site.NeedsPaint_ && site.Visible_) site.PaintNow();
    }
    EmptyGraveyard();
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
    for (const auto& site : Sites_) {
        if (!IsEmpty(Intersect(site->Rect(), rect))) site->NeedsPaint_ = true;
    }
}

std::vector<uint8_t> HeadlessContainer::RgbRows(int32_t left, int32_t top, int32_t width,
                                                int32_t height) const {
    if (width <= 0 || height <= 0) return {};
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3, 0);
    for (int32_t row = 0; row < height; ++row) {
        const int64_t y = int64_t(top) + row;
        if (y < 0 || y >= HeightPx_) continue;
        for (int32_t column = 0; column < width; ++column) {
            const int64_t x = int64_t(left) + column;
            if (x < 0 || x >= WidthPx_) continue;
            const uint32_t word = Pixels_[size_t(y) * size_t(WidthPx_) + size_t(x)];
            uint8_t* out = rgb.data() + (size_t(row) * size_t(width) + size_t(column)) * 3;
            out[0] = uint8_t(word >> 16);
            out[1] = uint8_t(word >> 8);
            out[2] = uint8_t(word);
        }
    }
    return rgb;
}

}  // namespace quillmere::host::headless

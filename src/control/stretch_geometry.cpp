// SPDX-License-Identifier: MIT
// Reconciles the logical screen with the control's size for each stretch mode, resizes the
// control through the host, and reports the image's own size in container units.
#include "control/stretch_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "control/playback_codes.h"
#include "control/ucAniGIF.h"

namespace quillmere {
namespace control {

int32_t RoundHalfEven(double value) {
    if (std::isnan(value)) return 0;
    // nearbyint rounds in the current mode, which the program never changes from
    // round-to-nearest-even.
    const double rounded = std::nearbyint(value);
    constexpr double kMin = std::numeric_limits<int32_t>::min();
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(rounded, kMin, kMax));
}

namespace {

// An axis of zero extent cannot be scaled to fit anything; it keeps factor 1.
float Quotient(int32_t availablePx, int32_t screenPx) {
    if (screenPx == 0) return 1.0f;
    return static_cast<float>(static_cast<double>(availablePx) / static_cast<double>(screenPx));
}

}  // namespace

bool SizesToImage(int32_t stretch) {
    return stretch == kStretchFit || stretch == kStretchShrinkToFit || stretch == kStretchActualSize;
}

StretchResult ComputeStretch(int32_t stretch, int32_t screenWidthPx, int32_t screenHeightPx,
                             int32_t availableWidthPx, int32_t availableHeightPx) {
    StretchResult r{availableWidthPx, availableHeightPx, 1.0f, 1.0f};
    switch (stretch) {
        case kStretchClip:
            r.WidthPx = std::min(availableWidthPx, screenWidthPx);
            r.HeightPx = std::min(availableHeightPx, screenHeightPx);
            return r;
        case kStretchActualSize:
            r.WidthPx = screenWidthPx;
            r.HeightPx = screenHeightPx;
            return r;
        default:
            break;
    }
    r.ScaleX = Quotient(availableWidthPx, screenWidthPx);
    r.ScaleY = Quotient(availableHeightPx, screenHeightPx);
    if (stretch == kStretchFill) return r;
    if (stretch == kStretchShrinkToFit && r.ScaleX > 1.0f && r.ScaleY > 1.0f) {
        r.ScaleX = r.ScaleY = 1.0f;
    } else if (r.ScaleX <= r.ScaleY) {
        r.ScaleY = r.ScaleX;
    } else {
        r.ScaleX = r.ScaleY;
    }
    r.WidthPx = RoundHalfEven(static_cast<double>(r.ScaleX) * screenWidthPx);
    r.HeightPx = RoundHalfEven(static_cast<double>(r.ScaleY) * screenHeightPx);
    return r;
}

}  // namespace control

void ucAniGIF::ComputeScale(int32_t& width, int32_t& height, float& scaleX, float& scaleY) const {
    if (Engine.CurrentFrame() == 0) return;
    const control::StretchResult r =
        control::ComputeStretch(Rec.Stretch, Engine.ScreenWidth(), Engine.ScreenHeight(), width, height);
    width = r.WidthPx;
    height = r.HeightPx;
    scaleX = r.ScaleX;
    scaleY = r.ScaleY;
}

void ucAniGIF::HandleResize() {
    // The host delivers the resize that our own Size call causes inside that call, and it must
    // change nothing. An image of no height has nothing to fit, so it is left alone too.
    if (Engine.CurrentFrame() == 0 || Engine.ScreenHeight() <= 0 || SizingItself) return;
    int32_t width = control::RoundHalfEven(Host.ScaleWidth());
    int32_t height = control::RoundHalfEven(Host.ScaleHeight());
    ComputeScale(width, height, Rec.ScaleFactorX, Rec.ScaleFactorY);
    SizingItself = true;
    Host.Size(Host.ScaleX(static_cast<float>(width), host::ScaleCode::Pixels, host::ScaleCode::Twips),
              Host.ScaleY(static_cast<float>(height), host::ScaleCode::Pixels, host::ScaleCode::Twips));
    SizingItself = false;
}

void ucAniGIF::Resize() { HandleResize(); }

int32_t ucAniGIF::Stretch() const { return Rec.Stretch; }

void ucAniGIF::SetStretch(int32_t newScale) {
    if (newScale < control::kStretchClip || newScale > control::kStretchActualSize ||
        newScale == Rec.Stretch) {
        return;
    }
    // A decode still owed for frames 2..N runs first, so that the pause below cannot lose it
    // and Action tells whether playback runs.
    if (!CompleteDeferredDecode()) return;
    const int32_t previous = Action();
    Rec.Stretch = newScale;
    SetAction(control::kActionPause);
    if (Terminated) return;
    HandleResize();
    SetAction(previous);
    if (Terminated) return;
    if (previous != static_cast<int32_t>(control::Playback::Playing)) Host.Refresh();
    Host.PropertyChanged("Stretch");
}

int32_t ucAniGIF::ActualWidth() const {
    const float w = Host.ScaleX(static_cast<float>(Engine.ScreenWidth()), host::ScaleCode::Pixels,
                                host::ScaleCode::ContainerSize);
    return control::RoundHalfEven(std::floor(w));
}

int32_t ucAniGIF::ActualHeight() const {
    const float h = Host.ScaleY(static_cast<float>(Engine.ScreenHeight()), host::ScaleCode::Pixels,
                                host::ScaleCode::ContainerSize);
    return control::RoundHalfEven(std::floor(h));
}

}  // namespace quillmere

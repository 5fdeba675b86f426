// SPDX-License-Identifier: MIT
// Mirrors the decoded frames, their positions, and at run time the canvas and mask, in place.
#include "movie/mirror_style.h"

#include <algorithm>

#include "movie/movie.h"
#include "platform/gdi.h"

namespace quillmere::movie {
namespace {

// A rectangle's source for an in-place flip: described from its far edge, with a negative
// extent, on each axis that is reversed.
struct FlipSource {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
};
FlipSource FlipOf(int32_t x, int32_t widthPx, int32_t heightPx, bool flipX, bool flipY) {
    return {flipX ? x + widthPx - 1 : x, flipY ? heightPx - 1 : 0, flipX ? -widthPx : widthPx,
            flipY ? -heightPx : heightPx};
}

}  // namespace

void Movie::MirrorFrames(int32_t TargetMirror, bool FirstFrameOnly, bool CanvasToo) {
    int32_t first = 1;
    if (FirstFrameMirroredAhead_) {
        FirstFrameMirroredAhead_ = false;
        first = 2;
    }
    if (MirrorStyle_ == TargetMirror) return;
    ++Generation_;
    // The save areas of a shown frame of disposal 3 describe the canvas in its present
    // orientation: that frame comes off before the flip and is composed again after it.
    if (CanvasToo) WithdrawRestorableFrame();
    const int32_t last = std::min(FirstFrameOnly ? 1 : FrameTotal(), FrameTotal());
    // Flipping is its own inverse: only the axes on which the two orientations differ flip.
    const int32_t difference = MirrorStyle_ ^ TargetMirror;
    const bool flipX = (difference & kMirrorLeftRight) != 0;
    const bool flipY = (difference & kMirrorTopBottom) != 0;

    for (int32_t frameNumber = first; frameNumber <= last; ++frameNumber) {
        FrameRecord& frame = MutableFrame(frameNumber);
        if (flipX) frame.Left = ScreenWidth_ - frame.Width - frame.Left;
        if (flipY) frame.Top = ScreenHeight_ - frame.Height - frame.Top;
        const FlipSource from = FlipOf(frame.StripColumn, frame.Width, frame.Height, flipX, flipY);
        platform::StretchBlt(FramesDC_, frame.StripColumn, 0, frame.Width, frame.Height, FramesDC_,
                             from.X, from.Y, from.Width, from.Height, platform::SRCCOPY);
    }

    // A lagging canvas is drawn from the frame, which the strip holds flipped now.
    if (CanvasToo && CanvasBitmap_ && !CanvasLagging_) {
        const FlipSource from = FlipOf(0, ScreenWidth_, ScreenHeight_, flipX, flipY);
        platform::StretchBlt(CanvasDC_, 0, 0, ScreenWidth_, ScreenHeight_, CanvasDC_, from.X,
                             from.Y, from.Width, from.Height, platform::SRCCOPY);
        if (MaskBitmap_) {
            platform::SelectObject(CanvasDC_, MaskBitmap_);
            platform::StretchBlt(CanvasDC_, 0, 0, ScreenWidth_, ScreenHeight_, CanvasDC_,
                                 from.X, from.Y, from.Width, from.Height, platform::SRCCOPY);
            platform::SelectObject(CanvasDC_, CanvasBitmap_);
        }
        ComposeShownFrame();
    }
    MirrorStyle_ = TargetMirror;
}

}  // namespace quillmere::movie

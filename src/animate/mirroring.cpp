// Mirrors the decoded frames, their positions, and at run time the canvas and mask, in place;
// and the Mirrored property.
#include "animate/mirroring.h"

#include <algorithm>

#include "animate/playback_codes.h"
#include "control/ucAniGIF.h"
#include "platform/gdi.h"

namespace quillmere {
namespace {

using animate::kFirstFrameMirrored;
using animate::kMirrorLeftRight;
using animate::kMirrorTopBottom;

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

void ucAniGIF::MirrorFrames(int32_t TargetMirror, bool FirstFrameOnly, bool CanvasToo) {
    int32_t first = 1;
    if ((Rec.Mirrored & kFirstFrameMirrored) != 0) {
        Rec.Mirrored &= ~kFirstFrameMirrored;
        first = 2;
    }
    if (Rec.Mirrored == TargetMirror) return;
    // The save areas of a shown frame of disposal 3 describe the canvas in its present
    // orientation: that frame comes off before the flip and is composed again after it.
    if (CanvasToo) WithdrawRestorableFrame();
    const int32_t last = std::min(FirstFrameOnly ? 1 : FrameTotal(), FrameTotal());
    // Flipping is its own inverse: only the axes on which the two orientations differ flip.
    const int32_t difference = Rec.Mirrored ^ TargetMirror;
    const bool flipX = (difference & kMirrorLeftRight) != 0;
    const bool flipY = (difference & kMirrorTopBottom) != 0;

    for (int32_t frameNumber = first; frameNumber <= last; ++frameNumber) {
        FrameRecord& frame = Frame(frameNumber);
        if (flipX) frame.Left = Rec.ScreenWidth - frame.Width - frame.Left;
        if (flipY) frame.Top = Rec.ScreenHeight - frame.Height - frame.Top;
        const FlipSource from = FlipOf(frame.DataPos, frame.Width, frame.Height, flipX, flipY);
        platform::StretchBlt(Rec.FramesDC, frame.DataPos, 0, frame.Width, frame.Height, Rec.FramesDC,
                             from.X, from.Y, from.Width, from.Height, platform::SRCCOPY);
    }

    // A lagging canvas is drawn from the frame, which the strip holds flipped now.
    if (CanvasToo && Rec.CanvasBitmap && !Rec.CanvasLagging) {
        const FlipSource from = FlipOf(0, Rec.ScreenWidth, Rec.ScreenHeight, flipX, flipY);
        platform::StretchBlt(Rec.CanvasDC, 0, 0, Rec.ScreenWidth, Rec.ScreenHeight, Rec.CanvasDC, from.X,
                             from.Y, from.Width, from.Height, platform::SRCCOPY);
        if (Rec.MaskBitmap) {
            platform::SelectObject(Rec.CanvasDC, Rec.MaskBitmap);
            platform::StretchBlt(Rec.CanvasDC, 0, 0, Rec.ScreenWidth, Rec.ScreenHeight, Rec.CanvasDC,
                                 from.X, from.Y, from.Width, from.Height, platform::SRCCOPY);
            platform::SelectObject(Rec.CanvasDC, Rec.CanvasBitmap);
        }
        ComposeShownFrame();
    }
}

int32_t ucAniGIF::Mirrored() const { return Rec.Mirrored; }

void ucAniGIF::SetMirrored(int32_t MirrorStyle) {
    if (MirrorStyle < 0 || MirrorStyle > animate::kMirrorStyleBits) return;
    // Frames 2..N waiting for their deferred decode are decoded first, so that every frame is
    // flipped from a known orientation and Action tells whether playback runs.
    if (!CompleteDeferredDecode()) return;
    if (Rec.CurrentFrame == 0) {
        // Applied by the frame builder at the next load.
        Rec.Mirrored = MirrorStyle;
        Host.PropertyChanged("Mirrored");
        return;
    }
    if (MirrorStyle == Rec.Mirrored) return;

    const bool runMode = Host.UserMode();
    const int32_t previousAction = Rec.Action;
    SetAction(animate::kActionPause);
    MirrorFrames(MirrorStyle, !runMode, runMode);
    Rec.Mirrored = MirrorStyle;
    if (previousAction == animate::kPlaying) {
        SetAction(animate::kActionPlay);
    } else {
        Host.Refresh();
    }
    Host.PropertyChanged("Mirrored");
}

}  // namespace quillmere

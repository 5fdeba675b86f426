// SPDX-License-Identifier: MIT
// The Mirrored property: the style the movie's frames take, applied at once to a loaded image.
#include "control/playback_codes.h"
#include "control/ucAniGIF.h"
#include "movie/mirror_style.h"

namespace quillmere {

int32_t ucAniGIF::Mirrored() const {
    // Between a deferred decode's passes the value carries the mark that frame 1 is mirrored
    // ahead of the others.
    return Rec.Mirrored | (Engine.FirstFrameMirroredAhead() ? movie::kFirstFrameMirrored : 0);
}

void ucAniGIF::SetMirrored(int32_t MirrorStyle) {
    if (MirrorStyle < 0 || MirrorStyle > movie::kMirrorStyleBits) return;
    // Frames 2..N waiting for their deferred decode are decoded first, so that every frame is
    // flipped from a known orientation and Action tells whether playback runs.
    if (!CompleteDeferredDecode()) return;
    if (Engine.CurrentFrame() == 0) {
        // Applied by the frame builder at the next load.
        Rec.Mirrored = MirrorStyle;
        Host.PropertyChanged("Mirrored");
        return;
    }
    if (MirrorStyle == Rec.Mirrored) return;

    const bool runMode = Host.UserMode();
    const control::Playback previous = Rec.Playback;
    SetAction(control::kActionPause);
    Engine.MirrorFrames(MirrorStyle, !runMode, runMode);
    Rec.Mirrored = MirrorStyle;
    if (previous == control::Playback::Playing) {
        SetAction(control::kActionPlay);
    } else {
        Host.Refresh();
    }
    Host.PropertyChanged("Mirrored");
}

}  // namespace quillmere

// SPDX-License-Identifier: MIT
// The palette calls: a playing animation pauses around each read or write of the movie's colour
// tables and plays on after it.
#include <algorithm>

#include "control/playback_codes.h"
#include "control/ucAniGIF.h"

namespace quillmere {

bool ucAniGIF::PauseForPaletteCall(bool& paused) {
    paused = false;
    // A decode of frames 2..N still owed runs first: its completion decides whether the
    // animation plays (Action reads 1 while it is owed), and its events may change anything.
    if (!CompleteDeferredDecode() || Engine.CurrentFrame() == 0) return false;
    paused = Rec.Playback == control::Playback::Playing;
    if (paused) SetAction(control::kActionPause);
    return !Terminated && Engine.CurrentFrame() != 0;
}

void ucAniGIF::EndPaletteCall(bool paused, bool repaint) {
    if (paused) {
        SetAction(control::kActionPlay);
    } else if (repaint) {
        Host.Refresh();
    }
}

Bool16 ucAniGIF::GetPalette(int32_t FrameIndex, host::Int32Array& paletteEntries) {
    if (Engine.CurrentFrame() == 0 || FrameIndex < 0) return host::kFalse16;
    bool paused = false;
    if (!PauseForPaletteCall(paused)) return host::kFalse16;

    const std::span<const uint32_t> colors = Engine.ReadPalette(FrameIndex);
    if (!colors.empty()) {
        paletteEntries.Redim(0, static_cast<int32_t>(colors.size()) - 1);
        std::transform(colors.begin(), colors.end(), paletteEntries.Elements().begin(),
                       [](uint32_t entry) { return static_cast<int32_t>(entry); });
    }
    EndPaletteCall(paused, false);
    return Bool16::From(!colors.empty());
}

Bool16 ucAniGIF::SetPalette(int32_t FrameIndex, host::Int32Array& paletteEntries) {
    if (Engine.CurrentFrame() == 0 || !paletteEntries.Dimensioned() || FrameIndex < 0) return host::kFalse16;
    bool paused = false;
    if (!PauseForPaletteCall(paused)) return host::kFalse16;

    const bool written = Engine.WritePalette(FrameIndex, paletteEntries.Elements());
    EndPaletteCall(paused, true);
    return Bool16::From(written);
}

Bool16 ucAniGIF::CacheColorTables() { return Bool16::From(Engine.CacheColorTables()); }

Bool16 ucAniGIF::RestoreColorTables(Bool16& bReleaseCache) {
    // No pause and no repaint: a playing animation shows the colours at its next frame, a
    // paused or stopped one when the host repaints.
    return Bool16::From(Engine.RestoreColorTables(bool(bReleaseCache)));
}

}  // namespace quillmere

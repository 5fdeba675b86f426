// SPDX-License-Identifier: MIT
// What a frame's rectangle and disposal leave on the canvas, as far as that can be told without
// looking at its pixels: the facts composition uses to start from the nearest known canvas.
#pragma once

#include <cstdint>

#include "movie/disposal.h"
#include "movie/parsed_gif.h"

namespace quillmere::movie {

// Rectangles always lie inside the logical screen, which the parser widens to cover every frame
// and mirroring maps onto itself; saving and restoring address memory only then.
constexpr bool CoversPixels(const FrameRecord& frame, int32_t screenWidthPx, int32_t screenHeightPx) {
    return frame.Width > 0 && frame.Height > 0 && frame.Left >= 0 && frame.Top >= 0 &&
           frame.Left + frame.Width <= screenWidthPx && frame.Top + frame.Height <= screenHeightPx;
}

constexpr bool CoversScreen(const FrameRecord& frame, int32_t screenWidthPx, int32_t screenHeightPx) {
    return frame.Left == 0 && frame.Top == 0 && frame.Width == screenWidthPx &&
           frame.Height == screenHeightPx;
}

// A frame that covers the logical screen opaquely and stays on it until the next one is drawn:
// the image once it is drawn is the frame alone, whatever came before.
constexpr bool MakesTheImageAlone(const FrameRecord& frame, int32_t screenWidthPx, int32_t screenHeightPx) {
    return CoversScreen(frame, screenWidthPx, screenHeightPx) && frame.HasTransparency == 0 &&
           DisposalOf(frame) != Disposal::RestorePrevious;
}

// A frame over the whole screen whose disposal clears its rectangle: the next frame is drawn on
// a canvas as empty as the one frame 1 starts from, whatever came before.
constexpr bool LeavesTheCanvasClear(const FrameRecord& frame, int32_t screenWidthPx, int32_t screenHeightPx) {
    return CoversScreen(frame, screenWidthPx, screenHeightPx) &&
           DisposalOf(frame) == Disposal::RestoreBackground;
}

}  // namespace quillmere::movie

// SPDX-License-Identifier: MIT
// Exact seek: any frame on show, forward or backward, composed from the nearest earlier frame
// that leaves a canvas known without replaying what came before it.
#include <cstring>
#include <optional>

#include "movie/frame_coverage.h"
#include "movie/movie.h"
#include "movie/scanline_bytes.h"

namespace quillmere::movie {

FrameStep Movie::SeekTo(int32_t frameNumber) {
    const bool built =
        Phase_ == LoadPhase::AllBuilt || (Phase_ == LoadPhase::FirstFrameBuilt && frameNumber == 1);
    if (!built || frameNumber < 1 || frameNumber > FrameTotal() || frameNumber == CurrentFrame_) {
        return FrameStep{CurrentFrame_, false, {}};
    }
    return ShowFrame(frameNumber);
}

void Movie::ClearCanvas() {
    const std::optional<int32_t> canvasStride = ScanlineBytes(24, ScreenWidth_);
    const std::optional<int32_t> maskStride = ScanlineBytes(1, ScreenWidth_);
    if (!CanvasBits_ || !canvasStride || !maskStride || ScreenHeight_ <= 0) return;
    // Black canvas, all-transparent mask, the padding at the row ends included.
    std::memset(CanvasBits_, 0, size_t(*canvasStride) * size_t(ScreenHeight_));
    if (MaskBits_) std::memset(MaskBits_, 0xFF, size_t(*maskStride) * size_t(ScreenHeight_));
}

void Movie::StartComposition(int32_t target) {
    // What the canvas holds counts only when target comes later; a frame it holds disposed
    // cannot be shown again without what lay under it.
    const int32_t held = ComposedFrame_ < target ? ComposedFrame_ : -1;
    // The latest frame on the way that fixes the canvas wins, as every frame before it is then
    // past: one that makes the image alone (drawn from the strip until the canvas is needed),
    // one that leaves the canvas clear behind it, or frame 1, which starts the canvas anew.
    for (int32_t frameNumber = target; frameNumber > held; --frameNumber) {
        const FrameRecord& frame = Frame(frameNumber);
        const bool clearAfter =
            frameNumber < target && LeavesTheCanvasClear(frame, ScreenWidth_, ScreenHeight_);
        const bool alone = MakesTheImageAlone(frame, ScreenWidth_, ScreenHeight_);
        if (!clearAfter && !alone && frameNumber != 1) continue;
        Saves_.CanvasSave.clear();
        Saves_.MaskSave.clear();
        if (clearAfter) {
            ClearCanvas();
            ComposedFrame_ = frameNumber;
            ComposedDisposed_ = true;
            CanvasLagging_ = false;
        } else if (alone) {
            ComposedFrame_ = frameNumber;
            ComposedDisposed_ = false;
            CanvasLagging_ = true;
        } else {
            ComposedFrame_ = 0;
            ComposedDisposed_ = false;
            CanvasLagging_ = false;
        }
        return;
    }
}

}  // namespace quillmere::movie

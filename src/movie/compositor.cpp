// SPDX-License-Identifier: MIT
// Composes frames onto the canvas and its transparency mask by their disposal methods, as the
// frame on show changes, so that the canvas always holds the accumulated image of that frame.
#include <cstring>
#include <new>
#include <optional>

#include "movie/disposal.h"
#include "movie/frame_coverage.h"
#include "movie/movie.h"
#include "movie/scanline_bytes.h"
#include "movie/strip_colors.h"
#include "platform/gdi.h"

namespace quillmere::movie {
namespace {



// Rows of a bottom-up surface addressed by display row.
struct SurfaceRows {
    uint8_t* Bits = nullptr;
    size_t StrideBytes = 0;
    int32_t HeightPx = 0;
    uint8_t* Row(int32_t displayRow) const {
        return Bits + size_t(HeightPx - 1 - displayRow) * StrideBytes;
    }
};

// The mask bytes that hold any of the frame's columns (leftmost pixel in the high bit).
struct MaskByteSpan {
    size_t First = 0;
    size_t Count = 0;
};
MaskByteSpan MaskBytesOf(const FrameRecord& frame) {
    const size_t first = size_t(frame.Left) / 8;
    const size_t last = size_t(frame.Left + frame.Width - 1) / 8;
    return {first, last - first + 1};
}

// Copies the frame's rectangle between the surfaces and a save area of Height rows of
// rowBytes bytes, starting at byte firstByte of each surface row.
enum class Direction { Save, Restore };
void CopyRect(const SurfaceRows& rows, const FrameRecord& frame, size_t firstByte, size_t rowBytes,
              uint8_t* save, Direction direction) {
    for (int32_t k = 0; k < frame.Height; ++k) {
        uint8_t* surface = rows.Row(frame.Top + k) + firstByte;
        uint8_t* area = save + size_t(k) * rowBytes;
        if (direction == Direction::Save) {
            std::memcpy(area, surface, rowBytes);
        } else {
            std::memcpy(surface, area, rowBytes);
        }
    }
}

}  // namespace

void Movie::ComposeFrame(int32_t frameIndex, bool afterDisplay, SaveAreas& saves) {
    if (!CanvasBitmap_ || frameIndex < 1 || frameIndex > FrameTotal() || ScreenHeight_ <= 0) return;
    const std::optional<int32_t> canvasStride = ScanlineBytes(24, ScreenWidth_);
    const std::optional<int32_t> maskStride = ScanlineBytes(1, ScreenWidth_);
    if (!canvasStride || !maskStride) return;
    const SurfaceRows canvas{CanvasBits_, size_t(*canvasStride), ScreenHeight_};
    const SurfaceRows mask{MaskBits_, size_t(*maskStride), ScreenHeight_};
    const bool hasMask = bool(MaskBitmap_);

    const FrameRecord& frame = Frame(frameIndex);
    const Disposal disposal = DisposalOf(frame);
    const bool savable = CoversPixels(frame, ScreenWidth_, ScreenHeight_);
    const size_t canvasRowBytes = size_t(frame.Width) * 3;
    const MaskByteSpan maskBytes = savable ? MaskBytesOf(frame) : MaskByteSpan{};

    if (!afterDisplay) {
        // Every pass through frame 1 starts from nothing.
        if (frameIndex == 1) ClearCanvas();
        if (disposal == Disposal::RestorePrevious && savable) {
            try {
                saves.CanvasSave.resize(size_t(frame.Height) * canvasRowBytes);
                saves.MaskSave.resize(hasMask ? size_t(frame.Height) * maskBytes.Count : 0);
                CopyRect(canvas, frame, size_t(frame.Left) * 3, canvasRowBytes, saves.CanvasSave.data(),
                         Direction::Save);
                if (hasMask) {
                    CopyRect(mask, frame, maskBytes.First, maskBytes.Count, saves.MaskSave.data(),
                             Direction::Save);
                }
            } catch (const std::bad_alloc&) {
                // Without room to save, the frame is simply left in place after it is shown.
                saves = SaveAreas{};
            }
        }
        if (hasMask) {
            // One block copy marks the frame's opaque pixels: through the mask colours they are
            // black (clearing the mask bit), transparent ones white (SRCAND keeps the bit).
            platform::SelectObject(CanvasDC_, MaskBitmap_);
            LoadMaskColors(FramesDC_, MaskColorTable_, frame);
            platform::BitBlt(CanvasDC_, frame.Left, frame.Top, frame.Width, frame.Height, FramesDC_,
                             frame.StripColumn, 0,
                             frame.HasTransparency != 0 ? platform::SRCAND : platform::SRCCOPY);
            platform::SelectObject(CanvasDC_, CanvasBitmap_);
            ColorTableStore_.LoadedTable = -1;
        }
        return;
    }

    if (disposal == Disposal::RestoreBackground) {
        // Only the frame's rectangle becomes transparent, not the whole canvas.
        platform::RECT area;
        platform::SetRect(&area, frame.Left, frame.Top, frame.Left + frame.Width, frame.Top + frame.Height);
        platform::FillRect(CanvasDC_, &area, platform::HBRUSH{platform::GetStockObject(platform::BLACK_BRUSH)});
        if (hasMask) {
            platform::SelectObject(CanvasDC_, MaskBitmap_);
            platform::FillRect(CanvasDC_, &area, platform::HBRUSH{platform::GetStockObject(platform::WHITE_BRUSH)});
            platform::SelectObject(CanvasDC_, CanvasBitmap_);
        }
    } else if (disposal == Disposal::RestorePrevious && savable &&
               saves.CanvasSave.size() == size_t(frame.Height) * canvasRowBytes) {
        CopyRect(canvas, frame, size_t(frame.Left) * 3, canvasRowBytes, saves.CanvasSave.data(),
                 Direction::Restore);
        if (hasMask && saves.MaskSave.size() == size_t(frame.Height) * maskBytes.Count) {
            CopyRect(mask, frame, maskBytes.First, maskBytes.Count, saves.MaskSave.data(), Direction::Restore);
        }
    }
}

void Movie::ComposeShownFrame() {
    const int32_t target = CurrentFrame_;
    if (!CanvasBitmap_ || target < 1 || target > FrameTotal() || ScreenHeight_ <= 0) return;
    if (ComposedFrame_ == target && !ComposedDisposed_) return;
    RecolorComposedFrame();
    StartComposition(target);
    while (ComposedFrame_ < target) {
        CatchUpCanvas();
        if (ComposedFrame_ != 0 && !ComposedDisposed_) ComposeFrame(ComposedFrame_, true, Saves_);
        Saves_.CanvasSave.clear();
        Saves_.MaskSave.clear();
        const int32_t frameNumber = ++ComposedFrame_;
        const FrameRecord& frame = Frame(frameNumber);
        if (frameNumber != 1 && frameNumber < target && DisposalOf(frame) == Disposal::RestorePrevious) {
            // Shown and put back at once, it would leave the canvas as it is: it is passed over.
            ComposedDisposed_ = true;
            continue;
        }
        ComposeFrame(frameNumber, false, Saves_);
        DrawFrame(frameNumber, CanvasDC_, false, {frame.Left, frame.Top, frame.Width, frame.Height});
        ComposedDisposed_ = false;
    }
    // The strip is left with the shown frame's own colours, so that a paint can tell from the
    // table loaded in the strip whether any colours changed after the frame was composed.
    LoadFrameColors(FramesDC_, ColorTableStore_, Frame(target));
}

void Movie::CatchUpCanvas() {
    if (!CanvasLagging_) return;
    CanvasLagging_ = false;
    const int32_t shown = ComposedFrame_;
    if (!CanvasBitmap_ || shown < 1 || shown > FrameTotal()) return;
    const FrameRecord& frame = Frame(shown);
    ComposeFrame(shown, false, Saves_);
    DrawFrame(shown, CanvasDC_, false, {frame.Left, frame.Top, frame.Width, frame.Height});
}

void Movie::RecolorComposedFrame() {
    const int32_t shown = ComposedFrame_;
    // A lagging canvas takes the colours of the moment when it catches up.
    if (!CanvasBitmap_ || shown < 1 || shown > FrameTotal() || ComposedDisposed_ ||
        CanvasLagging_) {
        return;
    }
    const FrameRecord& frame = Frame(shown);
    if (ColorTableStore_.LoadedTable == frame.ColorTableIndex) return;
    DrawFrame(shown, CanvasDC_, false, {frame.Left, frame.Top, frame.Width, frame.Height});
    LoadFrameColors(FramesDC_, ColorTableStore_, frame);
}

void Movie::WithdrawRestorableFrame() {
    const int32_t shown = ComposedFrame_;
    if (!CanvasBitmap_ || shown < 1 || shown > FrameTotal() || ComposedDisposed_ ||
        DisposalOf(Frame(shown)) != Disposal::RestorePrevious) {
        return;
    }
    ComposeFrame(shown, true, Saves_);
    Saves_.CanvasSave.clear();
    Saves_.MaskSave.clear();
    // The canvas is back to what the frame before left once it was disposed.
    ComposedFrame_ = shown - 1;
    ComposedDisposed_ = true;
}

}  // namespace quillmere::movie

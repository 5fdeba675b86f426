// SPDX-License-Identifier: MIT
// Copies a frame from the strip, or the canvas through its mask, onto a rectangle of a context:
// the one step every composition and every paint ends in.
#include <array>

#include "movie/movie.h"
#include "movie/strip_colors.h"
#include "platform/gdi.h"

namespace quillmere::movie {
namespace {

// One copy of the whole source rectangle onto the target rectangle: stretched when the display
// is scaled, else unscaled from the source origin with the target rectangle's size.
struct SourceRect {
    platform::HDC DC;
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
};
void CopyOnto(platform::HDC targetDC, const TargetRect& rect, const SourceRect& source, bool stretch,
              uint32_t rop) {
    if (stretch) {
        platform::StretchBlt(targetDC, rect.X, rect.Y, rect.Width, rect.Height, source.DC, source.X,
                             source.Y, source.Width, source.Height, rop);
    } else {
        platform::BitBlt(targetDC, rect.X, rect.Y, rect.Width, rect.Height, source.DC, source.X, source.Y,
                         rop);
    }
}

// A stretched copy smooths with the halftone filter; the context's mode and brush origin are put
// back after it.
class StretchMode {
public:
    StretchMode(platform::HDC dc, bool stretch) : DC(dc), Stretch(stretch) {
        if (!Stretch) return;
        PreviousMode = platform::SetStretchBltMode(DC, platform::HALFTONE);
        platform::SetBrushOrgEx(DC, 0, 0, &PreviousOrigin);
    }
    ~StretchMode() {
        if (!Stretch) return;
        platform::SetStretchBltMode(DC, PreviousMode);
        platform::SetBrushOrgEx(DC, PreviousOrigin.x, PreviousOrigin.y, nullptr);
    }
    StretchMode(const StretchMode&) = delete;
    StretchMode& operator=(const StretchMode&) = delete;

private:
    platform::HDC DC;
    bool Stretch;
    int32_t PreviousMode = 0;
    platform::POINT PreviousOrigin;
};

}  // namespace

void Movie::DrawCanvas(platform::HDC targetDC, bool stretch, const TargetRect& rect) {
    if (rect.Height < 1 || rect.Width < 1) return;
    const SourceRect from{CanvasDC_, 0, 0, ScreenWidth_, ScreenHeight_};
    if (MaskBitmap_ && !stretch) {
        // The AND pass through the black-and-white mask and the OR pass of the canvas, fused
        // into one pass over the target: where the mask is white the canvas is ORed on, where
        // it is black the canvas replaces the target. Same pixels, half the memory traffic.
        platform::MaskBlt(targetDC, rect.X, rect.Y, rect.Width, rect.Height, CanvasDC_, 0, 0, MaskBitmap_, 0,
                          0, platform::MAKEROP4(platform::SRCPAINT, platform::SRCCOPY));
        return;
    }
    const StretchMode mode(targetDC, stretch);
    uint32_t rop = platform::SRCCOPY;
    if (MaskBitmap_) {
        // AND through the mask (white keeps the target, black clears it), then OR the
        // canvas, which is black wherever the mask is white.
        platform::SelectObject(CanvasDC_, MaskBitmap_);
        CopyOnto(targetDC, rect, from, stretch, platform::SRCAND);
        platform::SelectObject(CanvasDC_, CanvasBitmap_);
        rop = platform::SRCPAINT;
    }
    // Without a mask the canvas is opaque everywhere: one copy gives exactly what an AND
    // and an OR pass of the canvas onto itself would, at half the cost.
    CopyOnto(targetDC, rect, from, stretch, rop);
}

void Movie::DrawFrame(int32_t frameNumber, platform::HDC targetDC, bool stretch, const TargetRect& rect) {
    if (rect.Height < 1 || rect.Width < 1 || frameNumber < 1 || frameNumber > FrameTotal()) return;
    const FrameRecord& frame = Frame(frameNumber);
    const StretchMode mode(targetDC, stretch);
    const SourceRect from{FramesDC_, frame.StripColumn, 0, frame.Width, frame.Height};
    uint32_t rop = platform::SRCCOPY;
    const bool transparent = frame.HasTransparency != 0;
    if (transparent) {
        LoadMaskColors(FramesDC_, MaskColorTable_, frame);
        CopyOnto(targetDC, rect, from, stretch, platform::SRCAND);
        rop = platform::SRCPAINT;
    }
    if (!transparent) {
        LoadFrameColors(FramesDC_, ColorTableStore_, frame);
    } else if (FrameColorCount(ColorTableStore_, frame) != 0) {
        // Black at the transparent entry lets the OR pass leave those pixels alone; the
        // stored table keeps its colour.
        std::array<uint32_t, 256> colors = FrameColors(ColorTableStore_, frame);
        colors[frame.TransparentIndex] = 0;
        platform::SetDIBColorTable(FramesDC_, 0, 256, colors.data());
        ColorTableStore_.LoadedTable = -1;
    }
    CopyOnto(targetDC, rect, from, stretch, rop);
}

}  // namespace quillmere::movie

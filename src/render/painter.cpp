// Draws the current frame into the host's context: from the strip in direct mode, through the
// canvas and its mask in canvas mode; and the properties that place and back the image.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "animate/playback_codes.h"
#include "control/ucAniGIF.h"
#include "host/color_translation.h"
#include "platform/gdi.h"
#include "render/stretch_geometry.h"
#include "render/strip_colors.h"

namespace quillmere {
namespace {

// One copy of the whole source rectangle onto the target rectangle: stretched when the display
// is scaled, else unscaled from the source origin with the target rectangle's size.
struct SourceRect {
    platform::HDC DC;
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
};
template <class Rect>
void CopyOnto(platform::HDC targetDC, const Rect& rect, const SourceRect& source, bool stretch,
              uint32_t rop) {
    if (stretch) {
        platform::StretchBlt(targetDC, rect.X, rect.Y, rect.Width, rect.Height, source.DC, source.X,
                             source.Y, source.Width, source.Height, rop);
    } else {
        platform::BitBlt(targetDC, rect.X, rect.Y, rect.Width, rect.Height, source.DC, source.X, source.Y,
                         rop);
    }
}

int32_t Scaled(float factor, double value) { return render::RoundHalfEven(double{factor} * value); }

}  // namespace

void ucAniGIF::Paint() {
    RenderFrame(Rec.CurrentFrame, Host.hDC());
    if (!Host.UserMode()) {
        // The context's pen is the dotted window-frame pen set up at creation.
        platform::Rectangle(Host.hDC(), 0, 0, render::RoundHalfEven(Host.ScaleWidth()),
                            render::RoundHalfEven(Host.ScaleHeight()));
    }
}

Bool16 ucAniGIF::RenderFrame(int32_t frameIndex, platform::HDC targetDC) {
    if (frameIndex < 1 || frameIndex > FrameTotal()) return host::kFalse16;
    const bool stretch = Rec.ScaleFactorX != 1.0f || Rec.ScaleFactorY != 1.0f;
    const FrameRecord& frame = Frame(frameIndex);

    if (Rec.CanvasBitmap) {
        // The canvas holds the frame on show already, composed when the frame changed, so what
        // a paint shows never depends on earlier paints; only changed colours are drawn in.
        RecolorComposedFrame();
        const int32_t widthPx = render::RoundHalfEven(Host.ScaleWidth());
        const int32_t heightPx = render::RoundHalfEven(Host.ScaleHeight());
        // A stretch and another frame need the canvas; so does an animation that stands still,
        // whose every later paint then copies the canvas, the cheapest way to draw it.
        const bool canvasNeeded =
            stretch || frameIndex != Rec.ComposedFrame || Rec.Action != animate::kPlaying;
        if (Rec.CanvasLagging && canvasNeeded) CatchUpCanvas();
        if (Rec.CanvasLagging) {
            // The frame covers the screen opaquely and is the whole image: one pass from the
            // strip gives what the canvas would, through the mask too, which is opaque all over.
            // Cut to the screen's size, as the canvas cuts the copy.
            BlitToTarget(frameIndex, targetDC, false,
                         {Rec.OffsetX, Rec.OffsetY, std::min(widthPx, Rec.ScreenWidth),
                          std::min(heightPx, Rec.ScreenHeight)});
            return host::kTrue16;
        }
        // The offsets move the scaled canvas in control pixels.
        BlitToTarget(-frameIndex, targetDC, stretch, {Rec.OffsetX, Rec.OffsetY, widthPx, heightPx});
    } else {
        // The offsets count logical-screen pixels here and scale with the image.
        BlitToTarget(frameIndex, targetDC, stretch,
                     {Scaled(Rec.ScaleFactorX, static_cast<double>(Rec.OffsetX) + frame.Left),
                      Scaled(Rec.ScaleFactorY, static_cast<double>(Rec.OffsetY) + frame.Top),
                      Scaled(Rec.ScaleFactorX, frame.Width), Scaled(Rec.ScaleFactorY, frame.Height)});
    }
    return host::kTrue16;
}

void ucAniGIF::BlitToTarget(int32_t source, platform::HDC targetDC, bool stretch, const TargetRect& rect) {
    if (rect.Height < 1 || rect.Width < 1) return;
    if (source == 0 || source < -FrameTotal() || source > FrameTotal()) return;
    const FrameRecord& frame = Frame(std::abs(source));

    int32_t previousMode = 0;
    platform::POINT previousOrigin;
    if (stretch) {
        previousMode = platform::SetStretchBltMode(targetDC, platform::HALFTONE);
        platform::SetBrushOrgEx(targetDC, 0, 0, &previousOrigin);
    }

    if (Rec.SolidBkgColorUsed && targetDC == Host.hDC()) {
        // Fills the scaled logical screen from the control's origin, whatever the offsets.
        const platform::COLORREF color = host::TranslateOleColor(Rec.SolidBkgColor);
        platform::RECT area;
        platform::SetRect(&area, 0, 0, Scaled(Rec.ScaleFactorX, Rec.ScreenWidth),
                          Scaled(Rec.ScaleFactorY, Rec.ScreenHeight));
        const platform::HBRUSH brush = platform::CreateSolidBrush(color);
        platform::FillRect(targetDC, &area, brush);
        platform::DeleteObject(brush);
    }

    SourceRect from;
    uint32_t rop = platform::SRCCOPY;
    if (source < 0) {
        from = {Rec.CanvasDC, 0, 0, Rec.ScreenWidth, Rec.ScreenHeight};
        if (Rec.MaskBitmap && !stretch) {
            // The AND pass through the black-and-white mask and the OR pass of the canvas, fused
            // into one pass over the target: where the mask is white the canvas is ORed on, where
            // it is black the canvas replaces the target. Same pixels, half the memory traffic.
            platform::MaskBlt(targetDC, rect.X, rect.Y, rect.Width, rect.Height, Rec.CanvasDC, 0, 0,
                              Rec.MaskBitmap, 0, 0,
                              platform::MAKEROP4(platform::SRCPAINT, platform::SRCCOPY));
            return;
        }
        if (Rec.MaskBitmap) {
            // AND through the mask (white keeps the target, black clears it), then OR the
            // canvas, which is black wherever the mask is white.
            platform::SelectObject(Rec.CanvasDC, Rec.MaskBitmap);
            CopyOnto(targetDC, rect, from, stretch, platform::SRCAND);
            platform::SelectObject(Rec.CanvasDC, Rec.CanvasBitmap);
            rop = platform::SRCPAINT;
        }
        // Without a mask the canvas is opaque everywhere: one copy gives exactly what an AND
        // and an OR pass of the canvas onto itself would, at half the cost.
    } else {
        from = {Rec.FramesDC, frame.DataPos, 0, frame.Width, frame.Height};
        const uint32_t count = render::FrameColorCount(Rec.ColorTableStore, frame);
        const bool transparent = frame.HasTransparency != 0;
        if (transparent) {
            render::LoadMaskColors(Rec.FramesDC, Rec.MaskColorTable, frame, count);
            CopyOnto(targetDC, rect, from, stretch, platform::SRCAND);
            rop = platform::SRCPAINT;
        }
        if (!transparent) {
            render::LoadFrameColors(Rec.FramesDC, Rec.ColorTableStore, frame);
        } else if (count != 0) {
            // Black at the transparent entry lets the OR pass leave those pixels alone; the
            // stored table keeps its colour.
            const ColorTable& table = Rec.ColorTableStore.ColorTables[size_t(frame.ColorTableIndex)];
            std::array<uint32_t, 256> colors;
            std::copy_n(table.begin(), count, colors.begin());
            if (frame.TransparentIndex < count) colors[frame.TransparentIndex] = 0;
            platform::SetDIBColorTable(Rec.FramesDC, 0, count, colors.data());
            Rec.ColorTableStore.ActiveTable = -1;
        }
    }

    CopyOnto(targetDC, rect, from, stretch, rop);
    if (stretch) {
        platform::SetStretchBltMode(targetDC, previousMode);
        platform::SetBrushOrgEx(targetDC, previousOrigin.x, previousOrigin.y, nullptr);
    }
}

void ucAniGIF::Refresh() { Host.Refresh(); }

int32_t ucAniGIF::OffsetX() const { return Rec.OffsetX; }

void ucAniGIF::SetOffsetX(int32_t NewOffset) {
    Rec.OffsetX = NewOffset;
    // A running animation shows the new offset with its next frame.
    if (Rec.Action != animate::kPlaying || !Host.UserMode()) Host.Refresh();
}

int32_t ucAniGIF::OffsetY() const { return Rec.OffsetY; }

void ucAniGIF::SetOffsetY(int32_t NewOffset) {
    Rec.OffsetY = NewOffset;
    if (Rec.Action != animate::kPlaying || !Host.UserMode()) Host.Refresh();
}

host::OleColor ucAniGIF::SolidBkgColor() const { return Rec.SolidBkgColor; }

void ucAniGIF::SetSolidBkgColor(host::OleColor Color) {
    Rec.SolidBkgColor = Color;
    if (Rec.SolidBkgColorUsed == host::kTrue16 && !Host.UserMode()) Host.Refresh();
}

Bool16 ucAniGIF::SolidBkgColorUsed() const { return Rec.SolidBkgColorUsed; }

void ucAniGIF::SetSolidBkgColorUsed(Bool16 IgnoreTransparency) {
    Rec.SolidBkgColorUsed = IgnoreTransparency;
    if (!Host.UserMode()) Host.Refresh();
}

}  // namespace quillmere

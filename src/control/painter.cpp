// SPDX-License-Identifier: MIT
// Draws the current frame into the host's context: from the strip in direct mode, through the
// canvas and its mask in canvas mode, over the solid background when it is used; and the
// properties that place and back the image.
#include <algorithm>
#include <cmath>

#include "control/playback_codes.h"
#include "control/stretch_geometry.h"
#include "control/ucAniGIF.h"
#include "host/color_translation.h"
#include "platform/gdi.h"

namespace quillmere {
namespace {

int32_t Scaled(float factor, double value) { return control::RoundHalfEven(double{factor} * value); }

}  // namespace

void ucAniGIF::Paint() {
    RenderFrame(Engine.CurrentFrame(), Host.hDC());
    if (!Host.UserMode()) {
        // The context's pen is the dotted window-frame pen set up at creation.
        platform::Rectangle(Host.hDC(), 0, 0, control::RoundHalfEven(Host.ScaleWidth()),
                            control::RoundHalfEven(Host.ScaleHeight()));
    }
}

Bool16 ucAniGIF::RenderFrame(int32_t frameIndex, platform::HDC targetDC) {
    if (frameIndex < 1 || frameIndex > FrameTotal()) return host::kFalse16;
    const bool stretch = Rec.ScaleFactorX != 1.0f || Rec.ScaleFactorY != 1.0f;
    const FrameRecord& frame = Engine.Frame(frameIndex);

    if (Engine.CanvasBitmap()) {
        // The canvas holds the frame on show already, composed when the frame changed, so what
        // a paint shows never depends on earlier paints; only changed colours are drawn in.
        Engine.RecolorComposedFrame();
        const int32_t widthPx = control::RoundHalfEven(Host.ScaleWidth());
        const int32_t heightPx = control::RoundHalfEven(Host.ScaleHeight());
        // A stretch and another frame need the canvas; so does an animation that stands still,
        // whose every later paint then copies the canvas, the cheapest way to draw it.
        const bool canvasNeeded = stretch || frameIndex != Engine.ComposedFrame() ||
                                  Rec.Playback != control::Playback::Playing;
        if (Engine.CanvasLagging() && canvasNeeded) Engine.CatchUpCanvas();
        if (Engine.CanvasLagging()) {
            // The frame covers the screen opaquely and is the whole image: one pass from the
            // strip gives what the canvas would, through the mask too, which is opaque all over.
            // Cut to the screen's size, as the canvas cuts the copy.
            PaintFrame(targetDC, frameIndex, false,
                            {Rec.OffsetX, Rec.OffsetY, std::min(widthPx, Engine.ScreenWidth()),
                             std::min(heightPx, Engine.ScreenHeight())});
            return host::kTrue16;
        }
        // The offsets move the scaled canvas in control pixels.
        PaintCanvas(targetDC, stretch, {Rec.OffsetX, Rec.OffsetY, widthPx, heightPx});
    } else {
        // The offsets count logical-screen pixels here and scale with the image.
        PaintFrame(targetDC, frameIndex, stretch,
                        {Scaled(Rec.ScaleFactorX, static_cast<double>(Rec.OffsetX) + frame.Left),
                         Scaled(Rec.ScaleFactorY, static_cast<double>(Rec.OffsetY) + frame.Top),
                         Scaled(Rec.ScaleFactorX, frame.Width), Scaled(Rec.ScaleFactorY, frame.Height)});
    }
    return host::kTrue16;
}

void ucAniGIF::FillSolidBackground(platform::HDC targetDC) {
    if (!Rec.SolidBkgColorUsed || targetDC != Host.hDC()) return;
    // Fills the scaled logical screen from the control's origin, whatever the offsets.
    const platform::COLORREF color = host::TranslateOleColor(Rec.SolidBkgColor);
    platform::RECT area;
    platform::SetRect(&area, 0, 0, Scaled(Rec.ScaleFactorX, Engine.ScreenWidth()),
                      Scaled(Rec.ScaleFactorY, Engine.ScreenHeight()));
    const platform::HBRUSH brush = platform::CreateSolidBrush(color);
    platform::FillRect(targetDC, &area, brush);
    platform::DeleteObject(brush);
}

ucAniGIF::DisplayState ucAniGIF::CurrentDisplay() const {
    return {Rec.OffsetX,
            Rec.OffsetY,
            Rec.Stretch,
            Rec.ScaleFactorX,
            Rec.ScaleFactorY,
            Rec.SolidBkgColor.Value,
            Rec.SolidBkgColorUsed.Value,
            Engine.Generation()};
}

void ucAniGIF::RefreshChanged(const movie::ScreenRect& changed) {
    const DisplayState now = CurrentDisplay();
    const bool whole = SteppedDisplay != now;
    SteppedDisplay = now;
    if (whole || Engine.ScreenWidth() < 1 || Engine.ScreenHeight() < 1) {
        Host.Refresh();
        return;
    }
    // As RenderFrame draws: the canvas moves by the offsets and stretches onto the control; a
    // frame drawn straight from the strip scales with its offsets. A stretched copy smooths
    // across neighbouring pixels, so a stretched area takes a margin.
    const bool stretch = Rec.ScaleFactorX != 1.0f || Rec.ScaleFactorY != 1.0f;
    double originX = 0, originY = 0, scaleX = 1, scaleY = 1;
    if (Engine.CanvasBitmap()) {
        originX = Rec.OffsetX;
        originY = Rec.OffsetY;
        if (stretch) {
            scaleX = double(control::RoundHalfEven(Host.ScaleWidth())) / Engine.ScreenWidth();
            scaleY = double(control::RoundHalfEven(Host.ScaleHeight())) / Engine.ScreenHeight();
        }
    } else {
        scaleX = Rec.ScaleFactorX;
        scaleY = Rec.ScaleFactorY;
        originX = Rec.OffsetX * scaleX;
        originY = Rec.OffsetY * scaleY;
    }
    const double margin = stretch ? 2 : 0;
    const auto edge = [](double value) {
        return static_cast<int32_t>(std::clamp(value, -1e9, 1e9));
    };
    platform::RECT area;
    platform::SetRect(&area, edge(std::floor(originX + changed.Left * scaleX - margin)),
                      edge(std::floor(originY + changed.Top * scaleY - margin)),
                      edge(std::ceil(originX + (changed.Left + changed.Width) * scaleX + margin)),
                      edge(std::ceil(originY + (changed.Top + changed.Height) * scaleY + margin)));
    Host.RefreshArea(area);
}

void ucAniGIF::PaintFrame(platform::HDC targetDC, int32_t frameIndex, bool stretch, const movie::TargetRect& rect) {
    if (rect.Height < 1 || rect.Width < 1) return;
    FillSolidBackground(targetDC);
    Engine.DrawFrame(frameIndex, targetDC, stretch, rect);
}

void ucAniGIF::PaintCanvas(platform::HDC targetDC, bool stretch, const movie::TargetRect& rect) {
    if (rect.Height < 1 || rect.Width < 1) return;
    FillSolidBackground(targetDC);
    Engine.DrawCanvas(targetDC, stretch, rect);
}

void ucAniGIF::Refresh() { Host.Refresh(); }

int32_t ucAniGIF::OffsetX() const { return Rec.OffsetX; }

void ucAniGIF::SetOffsetX(int32_t NewOffset) {
    Rec.OffsetX = NewOffset;
    // A running animation shows the new offset with its next frame.
    if (Rec.Playback != control::Playback::Playing || !Host.UserMode()) Host.Refresh();
}

int32_t ucAniGIF::OffsetY() const { return Rec.OffsetY; }

void ucAniGIF::SetOffsetY(int32_t NewOffset) {
    Rec.OffsetY = NewOffset;
    if (Rec.Playback != control::Playback::Playing || !Host.UserMode()) Host.Refresh();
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

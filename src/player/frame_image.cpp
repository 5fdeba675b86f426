// SPDX-License-Identifier: MIT
#include "player/frame_image.h"

#include <algorithm>

#include "movie/movie.h"
#include "movie/scanline_bytes.h"
#include "platform/gdi.h"

namespace quillmere::player {
namespace {

// What a paint of the control draws, into a context over image's pixels: the canvas through
// its mask, or the frame from the strip where it is the whole image or there is no canvas.
void DrawInto(movie::Movie& movie, QImage& image, const QRect& area) {
    const int32_t width = image.width(), height = image.height();
    const platform::ExternalSurface surface{reinterpret_cast<uint32_t*>(image.bits()), width, height,
                                            static_cast<int32_t>(image.bytesPerLine()), {},
                                            {area.left(), area.top(), area.right() + 1, area.bottom() + 1}};
    const platform::HDC dc = platform::CreateSurfaceDC(surface);
    if (!dc) return;
    const int32_t shown = movie.CurrentFrame();
    movie.RecolorComposedFrame();
    if (movie.CanvasBitmap() && !movie.CanvasLagging()) {
        movie.DrawCanvas(dc, false, {0, 0, width, height});
    } else if (movie.CanvasBitmap()) {
        // A lagging canvas's frame covers the screen opaquely: it is the image by itself.
        movie.DrawFrame(shown, dc, false, {0, 0, width, height});
    } else {
        const FrameRecord& frame = movie.Frame(shown);
        movie.DrawFrame(shown, dc, false, {frame.Left, frame.Top, frame.Width, frame.Height});
    }
    platform::DeleteDC(dc);
}

void Fill(QImage& image, const QRect& area, uint32_t pixel) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        std::fill(row + area.left(), row + area.right() + 1, pixel);
    }
}

}  // namespace

void DrawShownFrame(movie::Movie& movie, const QColor& background, QImage& image, QImage& scratch, QRect area) {
    if (movie.CurrentFrame() < 1) return;
    const QSize size(movie.ScreenWidth(), movie.ScreenHeight());
    const bool masked = movie.CanvasBitmap() && movie.MaskBitmap() && !movie.CanvasLagging();
    const bool opaque = background.isValid() || (movie.CanvasBitmap() && !masked);
    if (image.size() != size) {
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        area = QRect();
    }
    if (area.isNull()) area = image.rect();
    area &= image.rect();
    if (area.isEmpty()) return;
    const bool whole = area == image.rect();
    // An opaque image is plain RGB, which a painter copies instead of blending. Every pixel
    // keeps its alpha byte, so the format can change without touching the pixels outside area.
    if (opaque) {
        image.reinterpretAsFormat(QImage::Format_RGB32);
        // The drawing keeps each pixel's top byte, so what is filled first sets the alpha.
        Fill(image, area, background.isValid() ? background.rgb() | 0xff000000u : 0xff000000u);
        DrawInto(movie, image, area);
        return;
    }
    Fill(image, area, 0u);
    DrawInto(movie, image, area);
    bool allOpaque = true;
    if (masked) {
        // The canvas through its mask: white bits show what lies behind, and the canvas is black
        // there already.
        const size_t stride = size_t(movie::ScanlineBytes(1, size.width()).value_or(0));
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const uint8_t* bits = movie.MaskBits() + size_t(size.height() - 1 - y) * stride;
            auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
            for (int x = area.left(); x <= area.right(); ++x) {
                const bool clear = (bits[x >> 3] >> (7 - (x & 7))) & 1;
                row[x] = clear ? 0u : row[x] | 0xff000000u;
                allOpaque = allOpaque && !clear;
            }
        }
    } else {
        // A frame from the strip without a canvas, drawn over black and over white: what shows
        // through differs, what the frame covers does not.
        if (scratch.size() != size) scratch = QImage(size, QImage::Format_ARGB32_Premultiplied);
        Fill(scratch, area, 0x00ffffffu);
        DrawInto(movie, scratch, area);
        for (int y = area.top(); y <= area.bottom(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
            const auto* over = reinterpret_cast<const uint32_t*>(scratch.constScanLine(y));
            for (int x = area.left(); x <= area.right(); ++x) {
                const bool clear = ((row[x] ^ over[x]) & 0x00ffffffu) != 0;
                row[x] = clear ? 0u : row[x] | 0xff000000u;
                allOpaque = allOpaque && !clear;
            }
        }
    }
    // Only a whole drawing can tell that no pixel is clear any more.
    if (!allOpaque) {
        image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    } else if (whole) {
        image.reinterpretAsFormat(QImage::Format_RGB32);
    }
}

}  // namespace quillmere::player

#include "player/frame_image.h"

#include "movie/movie.h"
#include "platform/gdi.h"

namespace quillmere::player {
namespace {

// What a paint of the control draws, into a context over image's pixels: the canvas through
// its mask, or the frame from the strip where it is the whole image or there is no canvas.
void DrawInto(movie::Movie& movie, QImage& image) {
    const int32_t width = image.width(), height = image.height();
    const platform::ExternalSurface surface{reinterpret_cast<uint32_t*>(image.bits()), width, height,
                                            static_cast<int32_t>(image.bytesPerLine()), {}, {0, 0, width, height}};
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

}  // namespace

void DrawShownFrame(movie::Movie& movie, const QColor& background, QImage& image, QImage& scratch) {
    if (movie.CurrentFrame() < 1) return;
    const QSize size(movie.ScreenWidth(), movie.ScreenHeight());
    if (image.size() != size || image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    // The drawing keeps each pixel's top byte, so what is filled first sets the alpha.
    if (background.isValid()) {
        image.fill(background.rgb() | 0xff000000u);
        DrawInto(movie, image);
        return;
    }
    const bool opaque = movie.CanvasBitmap() && (!movie.MaskBitmap() || movie.CanvasLagging());
    image.fill(opaque ? 0xff000000u : 0u);
    DrawInto(movie, image);
    if (opaque) return;
    // Drawn over black and over white: what shows through differs, what the frames cover does
    // not.
    if (scratch.size() != size || scratch.format() != image.format()) scratch = QImage(size, image.format());
    scratch.fill(0x00ffffffu);
    DrawInto(movie, scratch);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        const auto* over = reinterpret_cast<const uint32_t*>(scratch.constScanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            row[x] = ((row[x] ^ over[x]) & 0x00ffffffu) == 0 ? row[x] | 0xff000000u : 0u;
        }
    }
}

}  // namespace quillmere::player

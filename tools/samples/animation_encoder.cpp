// SPDX-License-Identifier: MIT
// Turns drawn frames into the bytes of a GIF animation.
#include "samples/animation_encoder.h"

#include <cassert>

#include "samples/gif_writer.h"
#include "samples/quantizer.h"

namespace quillmere::samples {

std::vector<uint8_t> EncodeAnimation(const AnimationSettings& settings, std::span<const DrawnFrame> frames) {
    std::vector<RgbaImage> images;
    for (const DrawnFrame& f : frames) images.push_back(f.Image);
    Quantized q = Quantize(images, settings.TableSize);

    GifAnimation gif{settings.WidthPx, settings.HeightPx, settings.LoopCount, std::move(q.Table), kTransparentIndex, {}};
    for (size_t i = 0; i < frames.size(); ++i) {
        const DrawnFrame& f = frames[i];
        assert(f.Left + f.Image.WidthPx <= settings.WidthPx && f.Top + f.Image.HeightPx <= settings.HeightPx);
        // Restoring to the background clears the frame's rectangle, so each frame shows only
        // itself: the drawings are whole poses, not patches over the previous one.
        gif.Frames.push_back({f.Left, f.Top, static_cast<uint16_t>(f.Image.WidthPx),
                              static_cast<uint16_t>(f.Image.HeightPx), f.DelayCs, Disposal::RestoreBackground,
                              std::move(q.Indices[i])});
    }
    return EncodeGif(gif);
}

RgbaImage Crop(const RgbaImage& image, int32_t left, int32_t top, int32_t widthPx, int32_t heightPx) {
    assert(left >= 0 && top >= 0 && left + widthPx <= image.WidthPx && top + heightPx <= image.HeightPx);
    RgbaImage out{widthPx, heightPx, {}};
    out.Pixels.reserve(size_t(widthPx) * size_t(heightPx));
    for (int32_t y = top; y < top + heightPx; ++y) {
        for (int32_t x = left; x < left + widthPx; ++x) out.Pixels.push_back(image.At(x, y));
    }
    return out;
}

}  // namespace quillmere::samples

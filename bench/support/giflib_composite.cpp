// SPDX-License-Identifier: MIT
// giflib's whole-animation path: DGifSlurp, then every frame composited to RGBA by its disposal.
#include "support/giflib_composite.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "support/giflib_memory.h"

namespace quillmere::bench {

// Decodes a whole GIF from memory with giflib, then paints its frames in order onto one RGBA
// canvas. Each frame may save the area beneath it, is drawn, is made visible to the benchmark, and
// only then has its disposal applied, so the next frame starts from the right canvas. A failed
// open or decode returns 0 before any compositing.
int GiflibLoadAndComposite(const std::vector<uint8_t>& bytes) {
    GiflibMemoryInput input{bytes};
    int error = 0;
    GifFileType* gif = OpenGiflibFromMemory(input, &error);
    if (!gif) return 0;
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return 0;
    }
    const int width = gif->SWidth;
    const int height = gif->SHeight;
    std::vector<uint32_t> canvas(size_t(width) * size_t(height), 0);
    std::vector<uint32_t> saved;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& desc = image.ImageDesc;
        // These defaults stand for a frame without a graphic control extension: fully opaque and
        // left in place.
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        DGifSavedExtensionToGCB(gif, i, &gcb);
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        // Clips the frame to the canvas: Left 90 and Width 20 on a canvas 100 wide give columns 90
        // to 99.
        const int x0 = std::clamp(desc.Left, 0, width), x1 = std::clamp(desc.Left + desc.Width, 0, width);
        const int y0 = std::clamp(desc.Top, 0, height), y1 = std::clamp(desc.Top + desc.Height, 0, height);
        // The copy must be taken before drawing, and covers only the clipped rectangle.
        if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
            saved.resize(size_t(x1 - x0) * size_t(y1 - y0));
            for (int y = y0; y < y1; ++y) {
                std::memcpy(&saved[size_t(y - y0) * size_t(x1 - x0)], &canvas[size_t(y) * width + x0],
                            size_t(x1 - x0) * 4);
            }
        }
        uint32_t colours[256] = {};
        for (int c = 0; map && c < map->ColorCount && c < 256; ++c) {
            const GifColorType& rgb = map->Colors[c];
            // Red is in the lowest byte, so memory order is R, G, B, A on a little-endian machine.
            // Indices beyond the map keep 0, fully transparent.
            colours[c] = 0xFF000000u | uint32_t(rgb.Blue) << 16 | uint32_t(rgb.Green) << 8 | rgb.Red;
        }
        for (int y = y0; y < y1; ++y) {
            // Source offsets count from the unclipped frame corner, with the frame's full width as
            // stride.
            const GifByteType* row = image.RasterBits + size_t(y - desc.Top) * desc.Width;
            uint32_t* out = &canvas[size_t(y) * width];
            for (int x = x0; x < x1; ++x) {
                const int index = row[x - desc.Left];
                if (index != gcb.TransparentColor) out[x] = colours[index];
            }
        }
        // Keeps the compiler from discarding canvas writes that nothing else reads.
        benchmark::DoNotOptimize(canvas.data());
        benchmark::ClobberMemory();
        if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
            for (int y = y0; y < y1; ++y) std::fill(&canvas[size_t(y) * width + x0], &canvas[size_t(y) * width + x1], 0u);
        } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
            for (int y = y0; y < y1; ++y) {
                std::memcpy(&canvas[size_t(y) * width + x0], &saved[size_t(y - y0) * size_t(x1 - x0)],
                            size_t(x1 - x0) * 4);
            }
        }
    }
    // Read before closing, which frees gif.
    const int frames = gif->ImageCount;
    DGifCloseFile(gif, &error);
    return frames;
}

}  // namespace quillmere::bench

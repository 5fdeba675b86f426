// SPDX-License-Identifier: MIT
// Adds up the bytes a load will hold: surfaces, tables, work buffers and the largest temporary.
#include "movie/load_footprint.h"

#include <algorithm>

#include "movie/parsed_gif.h"

namespace quillmere::movie {
namespace {

// The decoder copies strings in 16-byte steps past their end.
constexpr uint64_t kDecodeSlackBytes = 16;
// Vectors grow geometrically, so a table may hold up to twice what it uses.
constexpr uint64_t kGrowthFactor = 2;

uint64_t Saturated(uint64_t a, uint64_t b) {
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

uint64_t Sum(std::initializer_list<uint64_t> terms) {
    uint64_t total = 0;
    for (const uint64_t term : terms) total = term > UINT64_MAX - total ? UINT64_MAX : total + term;
    return total;
}

}  // namespace

uint64_t PaddedRowBytes(uint32_t bitsPerPixel, uint64_t widthPx) {
    return (Saturated(bitsPerPixel, widthPx) / 32 + (Saturated(bitsPerPixel, widthPx) % 32 != 0)) * 4;
}

uint64_t TableBytes(size_t frameCount, size_t colorTableCount) {
    const uint64_t frames = Saturated(frameCount, sizeof(FrameRecord) + sizeof(DataBlock));
    const uint64_t tables = Saturated(colorTableCount, sizeof(ColorTable));
    return Sum({Saturated(frames, kGrowthFactor), Saturated(tables, kGrowthFactor), tables});
}

uint64_t LoadFootprint::Total() const {
    return Sum({File, Tables, Strip, Canvas, Mask, FrameGif, FirstFrame, RestoreSave, std::max(Decode, Mirror)});
}

LoadFootprint PlanFootprint(int32_t screenWidthPx, int32_t screenHeightPx, size_t frameCount,
                            size_t colorTableCount, uint64_t fileBytes, const SurfacePlan& plan) {
    const uint64_t screenWidth = uint64_t(std::max(screenWidthPx, 0));
    const uint64_t screenHeight = uint64_t(std::max(screenHeightPx, 0));
    LoadFootprint footprint;
    footprint.File = fileBytes;
    footprint.Tables = TableBytes(frameCount, colorTableCount);
    footprint.Strip = Saturated(PaddedRowBytes(8, plan.StripWidthPx), plan.StripHeightPx);
    if (plan.Canvas) footprint.Canvas = Saturated(PaddedRowBytes(24, screenWidth), screenHeight);
    if (plan.Mask) footprint.Mask = Saturated(PaddedRowBytes(1, screenWidth), screenHeight);
    footprint.FrameGif = plan.FrameGifBufferBytes;
    footprint.FirstFrame = plan.FirstFrameSectionBytes;
    footprint.Decode = Sum({plan.FrameGifBufferBytes, plan.DecodeBufferPixels, kDecodeSlackBytes});
    footprint.ThreadDecode = Sum({plan.DecodeBufferPixels, kDecodeSlackBytes});
    // No frame is wider than the screen, and no surface has more than 24 bits per pixel.
    footprint.Mirror = 2 * PaddedRowBytes(24, screenWidth);
    footprint.RestoreSave = plan.Canvas ? plan.RestoreSaveBytes : 0;
    return footprint;
}

}  // namespace quillmere::movie

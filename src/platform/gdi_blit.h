// SPDX-License-Identifier: MIT
// Block copies between views: unscaled, mirrored, masked, nearest-pixel and smoothed stretching.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi_pixel_view.h"

namespace quillmere::platform::gdi_detail {

// A rectangle in context coordinates. A negative extent mirrors that axis; the rectangle then
// runs from (X, Y) back, so {x + w - 1, y, -w, h} is the rectangle {x, y, w, h} reversed.
struct BlitRect {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

// One axis of a BlitRect in view coordinates: pixels Start..Start+Size-1, and whether the
// rectangle runs backwards along it.
struct AxisSpan {
    int64_t Start = 0;
    int64_t Size = 0;
    bool Reversed = false;
};

inline AxisSpan SpanOf(int32_t position, int32_t extent, int32_t origin) {
    AxisSpan span;
    span.Reversed = extent < 0;
    span.Size = span.Reversed ? -int64_t{extent} : int64_t{extent};
    span.Start = int64_t{origin} + (span.Reversed ? int64_t{position} - span.Size + 1 : position);
    return span;
}

// What the AND pass of a shrinking halftone copy learned for the OR pass over the same rectangles
// that follows it on the same context: how much of each written pixel's footprint is opaque (not
// white in the AND source), so that the OR pass averages the colours of opaque pixels only.
struct HalftoneCoverage {
    bool Valid = false;
    BlitRect To;
    BlitRect From;
    int32_t FirstX = 0, CountX = 0, FirstY = 0, CountY = 0;  // the written pixels
    std::vector<uint32_t> Opaque;  // per written pixel, row by row; kFullCoverage when all opaque
};
constexpr uint32_t kFullCoverage = 1u << 24;

// Copies the source rectangle onto the destination rectangle; pixels of the destination whose
// source lies outside the source view are left as they are, and nothing outside the destination
// clip is written. Sizes that differ use the nearest pixel, or with halftone the smoothing filter.
// coverage, when given, is the destination context's: a shrinking halftone AND pass fills it and
// the OR pass after it reads it; every other copy forgets it. Returns false when no copy can be
// made (a zero source extent for a non-empty target). May throw std::bad_alloc.
bool Blit(const PixelView& dst, const BlitRect& to, const PixelView& src, const BlitRect& from,
          RasterOp op, bool halftone, HalftoneCoverage* coverage = nullptr);

// Unscaled copy of to's size from `from` of src, with the raster op chosen per pixel by the 1-bit
// mask view: fore where the mask pixel (at maskAt plus the same offset) is 1, back where it is 0.
// Only pixels that the clip, the source and the mask all cover are written. Returns false for a
// mask that is not 1 bit deep or that shares memory with the destination. May throw
// std::bad_alloc (a source sharing the destination's memory is copied first).
bool MaskedBlit(const PixelView& dst, const BlitRect& to, const PixelView& src, POINT from,
                const PixelView& mask, POINT maskAt, RasterOp fore, RasterOp back);

// The smoothing filter (an area average); called by Blit for scaled halftone copies. Its cost
// follows the destination: a footprint of more than kMaxFilterTaps source pixels along an axis is
// sampled at kMaxFilterTaps evenly spaced pixels.
constexpr int32_t kMaxFilterTaps = 8;
void HalftoneBlit(const PixelView& dst, const BlitRect& to, const PixelView& src,
                  const BlitRect& from, RasterOp op, HalftoneCoverage* coverage);

}  // namespace quillmere::platform::gdi_detail

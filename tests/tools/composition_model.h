// SPDX-License-Identifier: MIT
// Where each pixel of each displayed frame comes from, under the control's composition rules or
// under a reference renderer's, so that a comparison knows where the two are meant to agree.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/gif_reading.h"

namespace quillmere::testing {

enum class PixelSource : uint8_t {
    Empty,       // no image has covered it since the canvas was last started
    Cleared,     // a disposal 2 made it transparent
    Black,       // the control's canvas without a mask: never covered, shown black
    Image,       // a pixel of image ImageNumber with colour index Index
    OutOfTable,  // an index at or beyond its table's colour count: what it shows is not defined
    Damaged,     // from an image whose data does not deliver every pixel
};

struct Provenance {
    PixelSource Source = PixelSource::Empty;
    uint8_t Index = 0;
    uint8_t ClearedByTransparentImage = 0;  // Cleared: the disposing image had a transparent index
    int32_t ImageNumber = 0;                // 1-based
    friend bool operator==(const Provenance&, const Provenance&) = default;
};

// A frame's sources, Width x Height, top row first.
struct ProvenanceFrame {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<Provenance> Pixels;
    const Provenance& At(int32_t x, int32_t y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
    Provenance& At(int32_t x, int32_t y) { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
};

// How the control shows frames, chosen from the images as its frame builder chooses.
enum class ControlMode {
    Direct,         // each image alone on the host's background (one image, or all disposal 2)
    CanvasMasked,   // composed on a canvas with a transparency mask
    CanvasUnmasked, // composed on a canvas without a mask: never-covered areas are black
};
ControlMode ChooseControlMode(const GifReading& reading);

// Frame k (1-based) as the control composes it: on the union-extent screen, disposal 3 on the
// first image taken as 0, in the mode above.
std::vector<ProvenanceFrame> ControlFrames(const GifReading& reading);

// Frame k as a reference renderer composes it: a widthPx x heightPx canvas from (0, 0) that
// clips the images, starting empty, every image composed over the ones before by its written
// disposal (3 on the first image restores the empty canvas; 4 to 7 leave the image in place).
std::vector<ProvenanceFrame> ReferenceFrames(const GifReading& reading, int32_t widthPx,
                                             int32_t heightPx);

}  // namespace quillmere::testing

// SPDX-License-Identifier: MIT
// Turns drawn frames into the bytes of a GIF animation: one shared colour table, transparency
// where nothing is drawn, every frame restored to the background before the next.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "samples/canvas.h"

namespace quillmere::samples {

struct AnimationSettings {
    uint16_t WidthPx = 0;   // logical screen
    uint16_t HeightPx = 0;
    uint16_t LoopCount = 0;  // 0 plays forever
    int TableSize = 256;     // entries of the global colour table, a power of two
};

// One frame as drawn: the image covers the frame's own rectangle, whose corner is Left, Top.
struct DrawnFrame {
    RgbaImage Image;
    uint16_t Left = 0;
    uint16_t Top = 0;
    uint16_t DelayCs = 0;
};

std::vector<uint8_t> EncodeAnimation(const AnimationSettings& settings, std::span<const DrawnFrame> frames);

// The part of image in the rectangle (all inside the image).
RgbaImage Crop(const RgbaImage& image, int32_t left, int32_t top, int32_t widthPx, int32_t heightPx);

}  // namespace quillmere::samples

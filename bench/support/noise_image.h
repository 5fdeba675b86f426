// SPDX-License-Identifier: MIT
// Natural-looking noisy test images in a 256-colour palette, for benchmarks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace quillmere::bench {

struct NoiseImage {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Indices;       // Width x Height, top row first
    std::array<uint32_t, 256> Palette;  // 0xRRGGBB, a 3-3-2 colour cube
};

// Smooth value noise over several octaves (features from about 96 down to 6 pixels) plus
// per-pixel grain, ordered-dithered into the palette. With the default grain our encoder gives
// about half a byte per pixel, like a dithered photograph or video frame.
NoiseImage MakeNoiseImage(int32_t width, int32_t height, uint32_t seed, double grain = 8.0);

}  // namespace quillmere::bench

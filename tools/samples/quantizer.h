// SPDX-License-Identifier: MIT
// Reduces drawn RGBA frames to one colour table and colour indices, keeping one index for the
// pixels where nothing is drawn.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "samples/canvas.h"

namespace quillmere::samples {

using Rgb = std::array<uint8_t, 3>;

// Index 0 is the transparent entry (its colour is white and never shown); 1..N-1 are the
// colours the frames use, or black where fewer colours are needed.
struct Quantized {
    std::vector<Rgb> Table;                     // exactly the requested number of entries
    std::vector<std::vector<uint8_t>> Indices;  // per frame, its pixels' indices, rows top-down
};

constexpr uint8_t kTransparentIndex = 0;

enum class Dither { None, FloydSteinberg };

// tableSize 2..256 entries. A pixel is drawn when its coverage is at least half; undrawn pixels
// take kTransparentIndex. The table is chosen for all frames together, so that the frames of an
// animation share one global table: a median cut over bins of nearly equal colours, refined by a
// few rounds of k-means.
Quantized Quantize(std::span<const RgbaImage> frames, int tableSize, Dither dither = Dither::None);

}  // namespace quillmere::samples

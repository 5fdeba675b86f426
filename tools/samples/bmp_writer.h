// SPDX-License-Identifier: MIT
// Writes an uncompressed 8-bit BMP file with a 256-entry colour table.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "samples/quantizer.h"

namespace quillmere::samples {

// indices: widthPx x heightPx, rows top-down; table: 256 entries.
std::vector<uint8_t> EncodeBmp8(int32_t widthPx, int32_t heightPx, std::span<const Rgb> table,
                                std::span<const uint8_t> indices);

}  // namespace quillmere::samples

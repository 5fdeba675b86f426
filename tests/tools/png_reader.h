// SPDX-License-Identifier: MIT
// Reads PNG files of any colour type as 8-bit RGBA with libpng, for comparisons in tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::testing {

struct RgbaImage {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Rgba;  // Width x Height x 4, top row first; alpha 255 = opaque
};

// Palette, grey and 16-bit images are expanded (a tRNS chunk becomes alpha); no gamma or colour
// conversion is applied, so the stored sample values come back unchanged. nullopt when the file
// cannot be read as PNG.
std::optional<RgbaImage> ReadPngRgba(const std::string& path);

}  // namespace quillmere::testing

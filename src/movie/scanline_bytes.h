// SPDX-License-Identifier: MIT
// Row size of a bitmap row padded to a multiple of 4 bytes.
#pragma once

#include <cstdint>
#include <optional>

namespace quillmere::movie {

// (bitsPerPixel x width + 31) with the low 5 bits cleared, divided by 8 toward zero;
// nullopt when the sum does not fit 32 bits.
std::optional<int32_t> ScanlineBytes(uint8_t bitsPerPixel, int32_t width);

}  // namespace quillmere::movie

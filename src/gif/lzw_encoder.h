// SPDX-License-Identifier: MIT
// LZW compressor of GIF image data: colour indices in, data sub-blocks out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quillmere::gif {

// The minimum code size of 8-bit indices, the one the control's export writes.
constexpr uint8_t kDefaultMinCodeSize = 8;

// Width x Height colour indices in display order, read in place: row r (0 = top) starts at
// FirstRow + r * StrideBytes, so a negative stride walks a bottom-up surface. Borrowed.
struct PixelRows {
    const uint8_t* FirstRow = nullptr;
    ptrdiff_t StrideBytes = 0;
    size_t Width = 0;
    size_t Height = 0;
};

// Appends the image's data sub-blocks (no terminator) for pixels (at least one, each below
// 2^minCodeSize) to output at position, growing output as needed (new bytes are zero). Returns
// the position after the last sub-block, behind which at least six zero bytes remain for the
// caller's terminator and trailer. minCodeSize 2..8; the control's export always uses 8.
size_t EncodeImageData(std::span<const uint8_t> pixels, std::vector<uint8_t>& output,
                       size_t position, uint8_t minCodeSize = kDefaultMinCodeSize);
// The same for pixels read row by row (Width and Height at least 1).
size_t EncodeImageData(const PixelRows& pixels, std::vector<uint8_t>& output, size_t position,
                       uint8_t minCodeSize = kDefaultMinCodeSize);

}  // namespace quillmere::gif

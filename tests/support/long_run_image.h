// SPDX-License-Identifier: MIT
// Large images in few bytes: one colour index for every pixel, as the longest LZW runs encode
// it, so that a test can declare frames of millions of pixels without holding their indices.
#pragma once

#include <cstdint>
#include <vector>

#include "support/gif_builder.h"

namespace quillmere::testing {

// The image data of `pixels` pixels of index 1: the minimum code size 2, the sub-blocks and
// their terminator. About 1.5 bytes per 4091 pixels.
std::vector<uint8_t> LongRunImageData(uint64_t pixels);

// Appends an image descriptor without a local table and LongRunImageData for its pixels.
void AppendLongRunImage(GifBuilder& builder, uint16_t left, uint16_t top, uint16_t width,
                        uint16_t height);

}  // namespace quillmere::testing

// SPDX-License-Identifier: MIT
// LZW image decoder of GIF89a: one image's data sub-blocks to 8-bit colour indices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quillmere::gif {

// TooMuchData: the stream holds more pixels than the image (the image itself is complete).
// NoMemory: the work buffer could not be allocated.
enum class GifDecodeError { None, Truncated, BadMinCodeSize, BadLzwCode, TooMuchData, NoMemory };
std::string_view to_string(GifDecodeError error);

// Where decoded rows go: image row y (0 = top) starts at Base + y * StrideBytes (a negative
// stride serves bottom-up surfaces). The decoder writes only columns 0..Width-1 of rows
// 0..Height-1 and nothing else, and at most 65535 x 65535 pixels, a GIF image's largest.
struct IndexTarget {
    uint8_t* Base = nullptr;
    ptrdiff_t StrideBytes = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

struct GifDecodeResult {
    GifDecodeError Error = GifDecodeError::None;
    uint64_t PixelsWritten = 0;  // pixels delivered before the data ended or went bad
};

// Decodes the LZW stream that starts at the minimum-code-size byte (data = that byte, the
// sub-blocks and, if present, their terminator). Interlaced images are de-interlaced in the
// four standard passes. Pixels the stream does not deliver are left untouched. Never reads
// outside data, never writes outside target.
GifDecodeResult DecodeGifImageData(std::span<const uint8_t> data, bool interlaced,
                                   const IndexTarget& target);

// Decodes an image into the bottom-up rows of a surface it fills exactly, using the surface's own
// memory as the work buffer: bits holds height rows of strideBytes (>= width) bytes, display row
// y at bits + (height - 1 - y) * strideBytes. The stream is decoded in its own order into the
// memory and the rows are then moved to their places, so no image-sized buffer is needed beside
// the surface. What the rows held before is not kept: pixels the stream does not deliver and the
// bytes that pad each row become 0.
GifDecodeResult DecodeGifImageInPlace(std::span<const uint8_t> data, bool interlaced, uint8_t* bits,
                                      int32_t width, int32_t height, int32_t strideBytes);

// Gives back the buffer that the calling thread keeps between decodes (so that decoding frame
// after frame reuses warm memory), for a thread that goes idle.
void ReleaseDecodeBuffer();

}  // namespace quillmere::gif

// SPDX-License-Identifier: MIT
// The GIF89a file of one exported frame: the frame's colours as a 256-entry global table, a
// graphic control when it has a transparent colour, one image at (0, 0), the LZW data.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "gif/lzw_encoder.h"

namespace quillmere::movie {

struct ExportImage {
    gif::PixelRows Pixels;             // the frame's colour indices, top row first; borrowed
    std::span<const uint32_t> Colors;  // entries 0..N-1 of its table (N <= 256), blue low
    std::optional<uint8_t> TransparentIndex;
};

// Layout: 0 "GIF89a", 6 width and height (low 16 bits), 10 packed 0x87, 11 background 0,
// 12 aspect 0, 13 the 256 colours (red, green, blue; entries from N on black), 781 the graphic
// control (21 F9 04 01 00 00 index 00) when transparent, then the image descriptor, minimum
// code size 8, the data sub-blocks, the 00 terminator and the 3B trailer. Throws
// std::bad_alloc when the buffer cannot be had.
std::vector<uint8_t> WriteFrameGif(const ExportImage& frame);

// The most memory WriteFrameGif holds at once for a frame of width x height: its buffer of a byte
// a pixel and the head, and, for pixels that compress badly, the larger buffer the data moves
// into while the first one still holds it.
uint64_t FrameGifPeakBytes(uint64_t width, uint64_t height);

}  // namespace quillmere::frame_export

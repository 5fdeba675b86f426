// SPDX-License-Identifier: MIT
// The tests' own reading of a GIF: its images, tables and pixel indices, walked by the rules the
// control's parser follows, so that comparisons know what the control is meant to show.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillmere::testing {

struct ReadImage {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t DelayMs = 0;            // the file's hundredths x 10; 0 without a graphic control
    bool HasControl = false;        // a graphic control extension came before the image
    uint8_t Disposal = 0;           // 0..3 as the control keeps it (3 first and 4..7 become 0)
    uint8_t WrittenDisposal = 0;    // 0..7 as the file states it
    std::optional<uint8_t> TransparentIndex;
    size_t Table = 0;               // index into GifReading::Tables: 0 global, n the n-th local
    bool Interlaced = false;
    bool Damaged = false;           // the data does not deliver every pixel (or runs past the file)
    std::vector<uint8_t> Indices;   // Width x Height, top row first; undelivered pixels are 0
};

struct ReadTable {
    std::array<uint32_t, 256> Rgb{};  // 0xRRGGBB
    uint32_t Count = 0;               // 2..256; 0 for a table 0 that the file does not have
};

struct GifReading {
    int32_t HeaderWidth = 0;   // the logical screen descriptor's size
    int32_t HeaderHeight = 0;
    int32_t ScreenWidth = 0;   // the extent of all accepted images, from (0, 0)
    int32_t ScreenHeight = 0;
    std::vector<ReadTable> Tables;
    std::vector<ReadImage> Images;  // every accepted image, in file order
};

// Reads gif as the control does: a wrong signature, an image without any colour table, or data
// that ends before the first image is accepted give no images. Pixel indices come from the
// platform's LZW decoder run over each image's stored data.
GifReading ReadGifAsControl(std::span<const uint8_t> gif);

}  // namespace quillmere::testing

// SPDX-License-Identifier: MIT
// The GIF block markers, layouts and fixed sizes shared by everything that reads or writes GIF
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quillmere::gif {

// Header, 0-based offsets: +0 signature and version (6), +6 screen width (2), +8 screen height
// (2), +10 packed (global table flag and size), +11 background index, +12 aspect; then the
// global table, then the blocks.
constexpr size_t kSignatureLength = 6;
constexpr size_t kScreenSizeOffset = 6;
constexpr size_t kScreenPackedOffset = 10;
constexpr size_t kHeaderBytes = 13;

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kApplicationLabel = 0xFF;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;

constexpr uint8_t kGraphicControlSize = 4;   // packed byte, delay (2), transparent index
constexpr uint8_t kTransparencyFlag = 0x01;  // in the graphic control's packed byte

// Image descriptor: +0 separator, +1 left (2), +3 top (2), +5 width (2), +7 height (2),
// +9 packed (local table flag and size, interlace flag).
constexpr size_t kImageDescriptorBytes = 10;
constexpr uint8_t kInterlaceFlag = 0x40;  // in the image descriptor's packed byte

constexpr uint8_t kColorTableFlag = 0x80;      // in the screen and image descriptors' packed bytes
constexpr uint8_t kColorTableSizeMask = 0x07;  // 2^(size + 1) entries
constexpr size_t kMaxColorTableEntries = 256;

// The application extension that carries the loop count: sub-block size 3, id 1, count (2).
constexpr std::string_view kLoopApplication = "NETSCAPE2.0";
constexpr uint8_t kLoopBlockSize = 3;

// "GIF87a" or "GIF89a" in any mix of letter cases; false for fewer than six bytes.
bool IsGifSignature(std::span<const uint8_t> head);

// Entries of the colour table a packed byte announces: 0 without one.
constexpr uint32_t ColorTableEntries(uint8_t packed) {
    return (packed & kColorTableFlag) ? 2u << (packed & kColorTableSizeMask) : 0;
}

}  // namespace quillmere::gif

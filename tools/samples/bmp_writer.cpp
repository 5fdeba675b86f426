// SPDX-License-Identifier: MIT
// Writes an uncompressed 8-bit BMP file with a 256-entry colour table.
#include "samples/bmp_writer.h"

#include <cassert>

namespace quillmere::samples {
namespace {

// Builds the whole file in memory by appending its parts in file order: file header, info header,
// colour table, then the pixel rows. Sizes and offsets are worked out first because the headers
// state them before the data they describe.
constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;  // BITMAPINFOHEADER
constexpr uint32_t kTableEntries = 256;
constexpr int32_t kPixelsPerMetre = 3780;  // 96 dpi

// Appends the low byte first, as BMP requires: 1078, or 0x0436, becomes 36 04.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

std::vector<uint8_t> EncodeBmp8(int32_t widthPx, int32_t heightPx, std::span<const Rgb> table,
                                std::span<const uint8_t> indices) {
    // The caller has to supply exactly 256 colours, since the pixel offset, 14 + 40 + 1024 = 1078,
    // is computed from the constant and not from the table passed in.
    assert(table.size() == kTableEntries && indices.size() == size_t(widthPx) * size_t(heightPx));
    // Rounds a row up to a multiple of four bytes, so a width of 13 takes 16.
    const uint32_t rowBytes = (uint32_t(widthPx) + 3) & ~3u;
    const uint32_t pixelOffset = kFileHeaderBytes + kInfoHeaderBytes + kTableEntries * 4;
    const uint32_t imageBytes = rowBytes * uint32_t(heightPx);

    std::vector<uint8_t> out;
    out.reserve(pixelOffset + imageBytes);
    out.push_back('B');
    out.push_back('M');
    Put32(out, pixelOffset + imageBytes);
    Put32(out, 0);  // reserved
    Put32(out, pixelOffset);

    Put32(out, kInfoHeaderBytes);
    Put32(out, uint32_t(widthPx));
    Put32(out, uint32_t(heightPx));  // positive: rows stored bottom-up
    Put16(out, 1);                   // planes
    Put16(out, 8);                   // bits per pixel
    Put32(out, 0);                   // BI_RGB, no compression
    Put32(out, imageBytes);
    Put32(out, uint32_t(kPixelsPerMetre));
    Put32(out, uint32_t(kPixelsPerMetre));
    Put32(out, kTableEntries);  // colours used
    Put32(out, 0);              // every colour matters

    for (const Rgb& c : table) out.insert(out.end(), {c[2], c[1], c[0], 0});  // blue, green, red
    // The indices come top row first, so the rows are walked backwards; y is signed so that the
    // loop can end below zero.
    for (int32_t y = heightPx - 1; y >= 0; --y) {
        const auto row = indices.subspan(size_t(y) * size_t(widthPx), size_t(widthPx));
        out.insert(out.end(), row.begin(), row.end());
        out.insert(out.end(), rowBytes - uint32_t(widthPx), 0);
    }
    return out;
}

}  // namespace quillmere::samples

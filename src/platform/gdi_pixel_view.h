// SPDX-License-Identifier: MIT
// How the drawing kernels see a surface: rows, format, colour table, writable clip and origin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/gdi.h"

namespace quillmere::platform::gdi_detail {

// Display row 0 is the top row; a bottom-up DIB has a negative RowStep. Borrowed memory: the view
// is valid for the one drawing call that made it.
struct PixelView {
    uint8_t* Top = nullptr;  // first byte of display row 0
    ptrdiff_t RowStep = 0;   // bytes from display row y to y + 1
    int32_t RowBytes = 0;  // bytes of one row that belong to the surface (stride, padding included)
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitCount = 0;                  // 1, 8, 24 or 32
    const uint32_t* ColorTable = nullptr;  // blue-low entries, 256 of storage; 1 and 8 bits only
    uint32_t ColorCount = 0;
    RECT Clip;     // the part that may be written, in view coordinates, inside Width x Height
    POINT Origin;  // where the context's (0, 0) lies in view coordinates

    uint8_t* Row(int32_t y) const { return Top + static_cast<ptrdiff_t>(y) * RowStep; }
    bool Paletted() const { return BitCount <= 8; }
    // The lowest and one past the highest byte the view covers, to detect shared memory.
    const uint8_t* LowByte() const { return RowStep < 0 ? Row(Height - 1) : Top; }
    const uint8_t* HighByte() const { return (RowStep < 0 ? Top : Row(Height - 1)) + RowBytes; }
};

inline bool SharesMemory(const PixelView& a, const PixelView& b) {
    return a.LowByte() < b.HighByte() && b.LowByte() < a.HighByte();
}

enum class RasterOp { Copy, And, Paint };

inline std::optional<RasterOp> RasterOpOf(uint32_t rop) {
    switch (rop) {
        case SRCCOPY:
            return RasterOp::Copy;
        case SRCAND:
            return RasterOp::And;
        case SRCPAINT:
            return RasterOp::Paint;
        default:
            return std::nullopt;
    }
}

constexpr uint32_t kColorBits = 0x00FFFFFF;

// The bit of pixel x of a 1-bit row, whose leftmost pixel is the high bit of its byte.
inline uint32_t BitAt(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1u; }

// The blue-low colour of the 24-bit pixel at p.
inline uint32_t Color24(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16);
}

// COLORREF (red low) to the blue-low layout of DIB pixels and colour-table entries.
constexpr uint32_t ColorFromColorRef(COLORREF color) {
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

inline uint32_t ColorDistance(uint32_t a, uint32_t b) {
    const int32_t db = static_cast<int32_t>(a & 0xFF) - static_cast<int32_t>(b & 0xFF);
    const int32_t dg =
        static_cast<int32_t>((a >> 8) & 0xFF) - static_cast<int32_t>((b >> 8) & 0xFF);
    const int32_t dr =
        static_cast<int32_t>((a >> 16) & 0xFF) - static_cast<int32_t>((b >> 16) & 0xFF);
    return static_cast<uint32_t>(db * db + dg * dg + dr * dr);
}

// The entry of table[0..count-1] nearest to color; the first of equally near ones; 0 when empty.
inline uint32_t NearestIndex(const uint32_t* table, uint32_t count, uint32_t color) {
    uint32_t best = 0;
    uint32_t bestDistance = UINT32_MAX;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t distance = ColorDistance(table[i], color);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
            if (distance == 0) break;
        }
    }
    return best;
}

// A colour as the value a destination stores: the colour itself for 24/32 bits, the nearest
// table index for 8 bits, the nearer of the two entries (a bit) for 1 bit.
inline uint32_t DestinationValueOf(const PixelView& dst, uint32_t color) {
    color &= kColorBits;
    return dst.Paletted() ? NearestIndex(dst.ColorTable, dst.ColorCount, color) : color;
}

}  // namespace quillmere::platform::gdi_detail

// SPDX-License-Identifier: MIT
// Tiny drawing surfaces for the drawing-layer tests: a DIB in its own context, and a host buffer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi.h"

namespace quillmere::platform::testing {

// Gives drawing tests two kinds of surface whose pixels they can read and write directly while
// drawing calls reach the same memory through a device context. Dib lets CreateDIBSection allocate
// the pixels, while HostBuffer allocates them itself and passes their address to CreateSurfaceDC.
// Both count y from the top, although Dib stores its rows bottom-up. Neither checks coordinates,
// so callers must stay inside the surface. Picture turns a per-pixel predicate into text rows that
// tests can compare.
constexpr uint32_t kWhite = 0xFFFFFF;

// Distinct colours for the 256 entries, so a nearest-colour mapping of them is exact.
inline std::vector<uint32_t> DistinctTable() {
    std::vector<uint32_t> table(256);
    // The low byte is i itself, so no two entries can be equal; entry 40, for example, is
    // 0x18D728, its red being 280 & 0xFF = 24.
    for (uint32_t i = 0; i < 256; ++i) table[i] = (((i * 7) & 0xFF) << 16) | ((255 - i) << 8) | i;
    return table;
}

// A DIB section of the given format selected into a new memory context; released in reverse.
class Dib {
public:
    Dib(int32_t bitCount, int32_t width, int32_t height, std::vector<uint32_t> table = {})
        : Width(width), Height(height), BitCount(bitCount) {
        BITMAPINFO info;
        info.bmiHeader.biWidth = width;
        // A positive height asks for a bottom-up DIB, which Get and Set rely on when they flip y.
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biBitCount = static_cast<uint16_t>(bitCount);
        if (bitCount <= 8) {
            if (table.empty())
                table = bitCount == 1 ? std::vector<uint32_t>{0, kWhite} : DistinctTable();
            info.bmiHeader.biClrUsed = static_cast<uint32_t>(table.size());
            // The table must not have more entries than bmiColors holds, since its whole length is
            // copied.
            std::memcpy(info.bmiColors, table.data(), table.size() * 4);
        }
        const HDC screen = GetDC(HWND{});
        Dc = CreateCompatibleDC(screen);
        void* bits = nullptr;
        Bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, HandleValue{}, 0);
        ReleaseDC(HWND{}, screen);
        Bits = static_cast<uint8_t*>(bits);
        Old = SelectObject(Dc, Bitmap);
        // DIB rows are padded to a multiple of four bytes: 3 pixels of 24 bits give (72 + 31) / 32
        // = 3 words, or 12 bytes.
        Stride = ((bitCount * width + 31) / 32) * 4;
    }
    ~Dib() {
        // The bitmap has to leave the context first, because GDI does not delete a bitmap that is
        // still selected.
        SelectObject(Dc, Old);
        DeleteObject(Bitmap);
        DeleteDC(Dc);
    }
    // A copy would release the same handles a second time.
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;

    // Check this before Get or Set, which dereference Bits.
    bool Valid() const { return Dc && Bitmap && Bits && Old; }

    // Raw pixel: bit (1), index (8), blue-low colour (24, 32 with its top byte).
    uint32_t Get(int32_t x, int32_t y) const {
        const uint8_t* row = Bits + static_cast<ptrdiff_t>(Height - 1 - y) * Stride;
        switch (BitCount) {
            case 1:
                // The leftmost pixel is the top bit of its byte: x = 10 reads byte 1, shifted
                // right by 5.
                return (row[x / 8] >> (7 - x % 8)) & 1u;
            case 8:
                return row[x];
            case 24:
                return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
            default: {
                uint32_t v;
                std::memcpy(&v, row + 4 * x, 4);
                return v;
            }
        }
    }
    void Set(int32_t x, int32_t y, uint32_t value) {
        uint8_t* row = Bits + static_cast<ptrdiff_t>(Height - 1 - y) * Stride;
        switch (BitCount) {
            case 1: {
                const auto mask = static_cast<uint8_t>(0x80u >> (x % 8));
                row[x / 8] = static_cast<uint8_t>(value ? row[x / 8] | mask : row[x / 8] & ~mask);
                break;
            }
            case 8:
                row[x] = static_cast<uint8_t>(value);
                break;
            case 24:
                // Writes blue, then green, then red, so 0x112233 is stored as 33 22 11.
                for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<uint8_t>(value >> (8 * c));
                break;
            default:
                std::memcpy(row + 4 * x, &value, 4);
                break;
        }
    }
    std::vector<uint32_t> Row(int32_t y) const {
        std::vector<uint32_t> row;
        for (int32_t x = 0; x < Width; ++x) row.push_back(Get(x, y));
        return row;
    }

    HDC Dc;
    HBITMAP Bitmap;
    HGDIOBJ Old;
    uint8_t* Bits = nullptr;
    int32_t Width, Height, BitCount, Stride = 0;
};

// A host back-buffer (top-down, 32 bits) with a surface context over it.
class HostBuffer {
public:
    HostBuffer(int32_t width, int32_t height, uint32_t fill, POINT origin = {},
               RECT clip = {0, 0, 0, 0})
        : Width(width), Height(height), Pixels(static_cast<size_t>(width) * height, fill) {
        ExternalSurface surface;
        surface.Pixels = Pixels.data();
        surface.Width = width;
        surface.Height = height;
        surface.StrideBytes = width * 4;
        surface.Origin = origin;
        // A clip whose right edge is 0 stands for the whole buffer, which makes the default
        // argument mean unclipped.
        surface.Clip = clip.right == 0 ? RECT{0, 0, width, height} : clip;
        Dc = CreateSurfaceDC(surface);
    }
    // The body runs before the members are destroyed, so the context goes while Pixels still
    // exists.
    ~HostBuffer() { DeleteDC(Dc); }
    HostBuffer(const HostBuffer&) = delete;
    HostBuffer& operator=(const HostBuffer&) = delete;

    uint32_t Get(int32_t x, int32_t y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
    void Set(int32_t x, int32_t y, uint32_t v) { Pixels[static_cast<size_t>(y) * Width + x] = v; }

    int32_t Width, Height;
    // Must keep its size once the constructor has run, because the surface context holds the
    // address of its data.
    std::vector<uint32_t> Pixels;
    HDC Dc;
};

// One string per row, one character per pixel: '#' where pick(x, y) holds, '.' elsewhere.
template <class Pick>
std::vector<std::string> Picture(int32_t width, int32_t height, Pick&& pick) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < height; ++y) {
        std::string row;
        for (int32_t x = 0; x < width; ++x) row += pick(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

}  // namespace quillmere::platform::testing

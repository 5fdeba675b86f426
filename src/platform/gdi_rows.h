// SPDX-License-Identifier: MIT
// Row kernels of the drawing layer: reading source pixels, mapping them, writing them with a raster
// op.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/gdi_pixel_view.h"

namespace quillmere::platform::gdi_detail {

// Raw source pixels: colour indices for 1 and 8 bits, blue-low colours for 24 and 32 bits.
void ReadRowRaw(const PixelView& src, const uint8_t* row, int32_t x0, int32_t count, uint32_t* out);
void GatherRowRaw(const PixelView& src, const uint8_t* row, const int32_t* xs, int32_t count,
                  uint32_t* out);

// Writes destination values (see DestinationValueOf) to pixels x0..x0+count-1 of a row. 32-bit
// destinations keep the top byte of each pixel. Paletted destinations combine indices or bits.
void WriteRow(const PixelView& dst, uint8_t* row, int32_t x0, int32_t count, const uint32_t* values,
              RasterOp op);

// Writes one destination value to pixels x0..x0+count-1 of a row, as WriteRow does with SRCCOPY.
void FillRow(const PixelView& dst, uint8_t* row, int32_t x0, int32_t count, uint32_t value);

bool ColorTablesEqual(const PixelView& a, const PixelView& b);

// Turns raw source pixels into destination values (or colours), with the source colour table as
// it is when the mapper is made. A paletted source goes through a 256-entry table built once.
class ValueMapper {
public:
    static ValueMapper ToDestination(const PixelView& src, const PixelView& dst);
    static ValueMapper ToColors(const PixelView& src);

    void Apply(uint32_t* values, int32_t count) const;
    // For a paletted source: the value of each index.
    const std::array<uint32_t, 256>& Lookup() const { return Lookup_; }

private:
    enum class Mode { Lookup, Identity, Nearest };
    Mode Mode_ = Mode::Identity;
    std::array<uint32_t, 256> Lookup_{};
    const PixelView* Destination_ = nullptr;  // for Nearest
};

// A copy of the part of a source that a copy reads, for a copy whose source and destination share
// memory (an in-place flip): reading from it never sees pixels the copy has already written.
struct SourceSnapshot {
    std::unique_ptr<uint8_t[]> Bytes;  // every byte is copied in, so none is zeroed first
    PixelView View;
    int32_t ColumnBase = 0;  // source column of snapshot column 0
    int32_t RowBase = 0;     // source row of snapshot row 0
};
// Copies columns x0..x1 and rows y0..y1 (inclusive). May throw std::bad_alloc.
void TakeSnapshot(const PixelView& src, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                  SourceSnapshot& out);

}  // namespace quillmere::platform::gdi_detail

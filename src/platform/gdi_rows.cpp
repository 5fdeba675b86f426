// SPDX-License-Identifier: MIT
// Row kernels of the drawing layer: reading source pixels, mapping them, writing them with a raster
// op.
#include "platform/gdi_rows.h"

#include <cstring>

namespace quillmere::platform::gdi_detail {
namespace {

// Copying through memcpy puts no alignment demand on the row. Dropping the top byte gives the same
// blue-low value that Color24 yields.
inline uint32_t Color32(const uint8_t* row, int32_t x) {
    uint32_t pixel;
    std::memcpy(&pixel, row + static_cast<ptrdiff_t>(x) * 4, 4);
    return pixel & kColorBits;
}

// Each op keeps the top byte of the destination pixel. For And the mask puts ones there:
// 0x80FFFFFF with value 0x00102030 becomes 0x80102030. Copy and Paint OR the value in unmasked, so
// its top byte must be zero.
template <RasterOp Op>
void Write32(uint8_t* row, int32_t x0, int32_t count, const uint32_t* values) {
    uint32_t* d = reinterpret_cast<uint32_t*>(row) + x0;
    for (int32_t k = 0; k < count; ++k) {
        if constexpr (Op == RasterOp::Copy) d[k] = (d[k] & ~kColorBits) | values[k];
        if constexpr (Op == RasterOp::And) d[k] &= values[k] | ~kColorBits;
        if constexpr (Op == RasterOp::Paint) d[k] |= values[k];
    }
}

// Stores the low byte first, so 0x112233 is written as 33 22 11. The top byte of a value is
// ignored.
template <RasterOp Op>
void Write24(uint8_t* row, int32_t x0, int32_t count, const uint32_t* values) {
    uint8_t* d = row + static_cast<ptrdiff_t>(x0) * 3;
    for (int32_t k = 0; k < count; ++k, d += 3) {
        const uint32_t v = values[k];
        for (int c = 0; c < 3; ++c) {
            const auto byte = static_cast<uint8_t>(v >> (8 * c));
            if constexpr (Op == RasterOp::Copy) d[c] = byte;
            if constexpr (Op == RasterOp::And) d[c] &= byte;
            if constexpr (Op == RasterOp::Paint) d[c] |= byte;
        }
    }
}

// And and Paint combine the indices, not the colours they stand for: index 6 And 3 gives 2,
// whatever the table holds there.
template <RasterOp Op>
void Write8(uint8_t* row, int32_t x0, int32_t count, const uint32_t* values) {
    uint8_t* d = row + x0;
    for (int32_t k = 0; k < count; ++k) {
        const auto index = static_cast<uint8_t>(values[k]);
        if constexpr (Op == RasterOp::Copy) d[k] = index;
        if constexpr (Op == RasterOp::And) d[k] &= index;
        if constexpr (Op == RasterOp::Paint) d[k] |= index;
    }
}

// Changes only the bits under mask. For And, the bits outside it are set to one first, so that
// they leave the byte as it was.
template <RasterOp Op>
inline void CombineBits(uint8_t& byte, uint8_t bits, uint8_t mask) {
    if constexpr (Op == RasterOp::Copy) byte = static_cast<uint8_t>((byte & ~mask) | (bits & mask));
    if constexpr (Op == RasterOp::And) byte &= static_cast<uint8_t>(bits | ~mask);
    if constexpr (Op == RasterOp::Paint) byte |= static_cast<uint8_t>(bits & mask);
}

// Leftmost pixel in the most significant bit. Whole bytes are combined at once.
template <RasterOp Op>
void Write1(uint8_t* row, int32_t x0, int32_t count, const uint32_t* values) {
    int32_t x = x0;
    int32_t k = 0;
    const int32_t end = x0 + count;
    // Single pixels up to the next byte boundary, then whole bytes, then the rest. For x0 = 5 and
    // count = 14 that is bits 5 to 7, the byte of 8 to 15, and bits 16 to 18. Values must be 0 or
    // 1, because the single-pixel steps test for nonzero while the whole-byte step takes the low
    // bit.
    while (x < end && (x & 7) != 0) {
        const auto mask = static_cast<uint8_t>(0x80u >> (x & 7));
        CombineBits<Op>(row[x >> 3], values[k] ? mask : 0, mask);
        ++x;
        ++k;
    }
    for (; end - x >= 8; x += 8, k += 8) {
        uint32_t bits = 0;  // eight of them, the first pixel in the high bit
        for (int j = 0; j < 8; ++j) bits = (bits << 1) | (values[k + j] & 1u);
        CombineBits<Op>(row[x >> 3], static_cast<uint8_t>(bits), 0xFF);
    }
    for (; x < end; ++x, ++k) {
        const auto mask = static_cast<uint8_t>(0x80u >> (x & 7));
        CombineBits<Op>(row[x >> 3], values[k] ? mask : 0, mask);
    }
}

// The format is chosen once per row, which keeps the branch out of the pixel loops. One bit is the
// default case.
template <RasterOp Op>
void WriteRowAs(int32_t bitCount, uint8_t* row, int32_t x0, int32_t count, const uint32_t* values) {
    switch (bitCount) {
        case 32:
            Write32<Op>(row, x0, count, values);
            break;
        case 24:
            Write24<Op>(row, x0, count, values);
            break;
        case 8:
            Write8<Op>(row, x0, count, values);
            break;
        default:
            Write1<Op>(row, x0, count, values);
            break;
    }
}

}  // namespace

// Gives colours for 24 and 32 bits and bare indices for 1 and 8 bits; a ValueMapper built for the
// same source turns them into what WriteRow expects. Columns are not checked against the width, so
// the caller must have clipped them.
void ReadRowRaw(const PixelView& src, const uint8_t* row, int32_t x0, int32_t count,
                uint32_t* out) {
    switch (src.BitCount) {
        case 32:
            for (int32_t k = 0; k < count; ++k) out[k] = Color32(row, x0 + k);
            break;
        case 24: {
            const uint8_t* p = row + static_cast<ptrdiff_t>(x0) * 3;
            for (int32_t k = 0; k < count; ++k, p += 3) out[k] = Color24(p);
            break;
        }
        case 8:
            for (int32_t k = 0; k < count; ++k) out[k] = row[x0 + k];
            break;
        default:
            for (int32_t k = 0; k < count; ++k) out[k] = BitAt(row, x0 + k);
            break;
    }
}

// The counterpart of ReadRowRaw for scattered columns. The entries of xs may repeat or run in any
// order: 0, 0, 1 doubles the first pixel, and a descending list mirrors the row.
void GatherRowRaw(const PixelView& src, const uint8_t* row, const int32_t* xs, int32_t count,
                  uint32_t* out) {
    switch (src.BitCount) {
        case 32:
            for (int32_t k = 0; k < count; ++k) out[k] = Color32(row, xs[k]);
            break;
        case 24:
            for (int32_t k = 0; k < count; ++k)
                out[k] = Color24(row + static_cast<ptrdiff_t>(xs[k]) * 3);
            break;
        case 8:
            for (int32_t k = 0; k < count; ++k) out[k] = row[xs[k]];
            break;
        default:
            for (int32_t k = 0; k < count; ++k) out[k] = BitAt(row, xs[k]);
            break;
    }
}

// Turns the run-time op into a template argument, so that the row loops are compiled separately
// for each op. The values must already be in the destination's form: colours, or indices for
// paletted formats.
void WriteRow(const PixelView& dst, uint8_t* row, int32_t x0, int32_t count, const uint32_t* values,
              RasterOp op) {
    switch (op) {
        case RasterOp::Copy:
            WriteRowAs<RasterOp::Copy>(dst.BitCount, row, x0, count, values);
            break;
        case RasterOp::And:
            WriteRowAs<RasterOp::And>(dst.BitCount, row, x0, count, values);
            break;
        case RasterOp::Paint:
            WriteRowAs<RasterOp::Paint>(dst.BitCount, row, x0, count, values);
            break;
    }
}

// A plain overwrite with one value, already in the form the destination stores, as from
// DestinationValueOf. For 32 bits its top byte must be zero, since it is ORed in beside the kept
// one.
void FillRow(const PixelView& dst, uint8_t* row, int32_t x0, int32_t count, uint32_t value) {
    switch (dst.BitCount) {
        case 32: {
            uint32_t* d = reinterpret_cast<uint32_t*>(row) + x0;
            for (int32_t k = 0; k < count; ++k) d[k] = (d[k] & ~kColorBits) | value;
            break;
        }
        case 24: {
            // Four pixels are twelve bytes of the repeated colour, stored as two words.
            const uint64_t color = value & kColorBits;
            // For 0x112233 the first word holds the bytes 33 22 11 33 22 11 33 22 and the second
            // 11 33 22 11. The shift by 48 pushes the third pixel's last byte out of the word, and
            // the second word begins with it. This layout relies on little-endian storage.
            const uint64_t low = color | (color << 24) | (color << 48);
            const auto high = static_cast<uint32_t>((color >> 16) | (color << 8));
            uint8_t* d = row + static_cast<ptrdiff_t>(x0) * 3;
            int32_t k = 0;
            for (; count - k >= 4; k += 4, d += 12) {
                std::memcpy(d, &low, 8);
                std::memcpy(d + 8, &high, 4);
            }
            // The zero to three pixels left over after the groups of four.
            for (; k < count; ++k, d += 3) {
                for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(value >> (8 * c));
            }
            break;
        }
        case 8:
            std::memset(row + x0, static_cast<int>(value & 0xFF), static_cast<size_t>(count));
            break;
        default: {
            const bool set = (value & 1u) != 0;
            const auto put = [&](int32_t x) {
                const auto mask = static_cast<uint8_t>(0x80u >> (x & 7));
                row[x >> 3] = static_cast<uint8_t>(set ? row[x >> 3] | mask : row[x >> 3] & ~mask);
            };
            int32_t x = x0;
            const int32_t end = x0 + count;
            for (; x < end && (x & 7) != 0; ++x) put(x);
            // May be zero: x0 = 6 and count = 3 put bits 6 and 7, fill no bytes, and leave bit 8
            // to the last loop.
            const int32_t wholeBytes = (end - x) / 8;
            std::memset(row + (x >> 3), set ? 0xFF : 0, static_cast<size_t>(wholeBytes));
            for (x += 8 * wholeBytes; x < end; ++x) put(x);
            break;
        }
    }
}

// Compares the entries in use by colour alone, ignoring their top bytes. The count is checked
// first because two views can share a table pointer yet differ in count.
bool ColorTablesEqual(const PixelView& a, const PixelView& b) {
    if (a.ColorCount != b.ColorCount) return false;
    if (a.ColorTable == b.ColorTable) return true;
    for (uint32_t i = 0; i < a.ColorCount; ++i) {
        if (((a.ColorTable[i] ^ b.ColorTable[i]) & kColorBits) != 0) return false;
    }
    return true;
}

ValueMapper ValueMapper::ToDestination(const PixelView& src, const PixelView& dst) {
    // A colour destination stores the colours themselves.
    if (!dst.Paletted()) return ToColors(src);
    ValueMapper mapper;
    if (!src.Paletted()) {
        mapper.Mode_ = Mode::Nearest;
        // The mapper keeps a pointer to the destination view and searches its table in Apply, so
        // the view must outlive the mapper.
        mapper.Destination_ = &dst;
        return mapper;
    }
    mapper.Mode_ = Mode::Lookup;
    // An 8-bit source gets all 256 entries, even if ColorCount is smaller, so that every byte a
    // pixel can hold has a value. The table's storage always has that many.
    const uint32_t entries = src.BitCount == 1 ? 2 : 256;
    // Equal tables copy indices verbatim: a table that repeats a colour must not collapse the
    // repeats onto the first of them.
    if (src.BitCount == dst.BitCount && ColorTablesEqual(src, dst)) {
        for (uint32_t i = 0; i < entries; ++i) mapper.Lookup_[i] = i;
        return mapper;
    }
    // Tables repeat colours (the mask colours are all black but one), so the nearest-colour
    // search runs once per run of equal entries.
    uint32_t lastColor = ~kColorBits;  // not a colour
    uint32_t lastValue = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t color = src.ColorTable[i] & kColorBits;
        if (color != lastColor) {
            lastColor = color;
            lastValue = DestinationValueOf(dst, color);
        }
        mapper.Lookup_[i] = lastValue;
    }
    return mapper;
}

ValueMapper ValueMapper::ToColors(const PixelView& src) {
    ValueMapper mapper;
    // Pixels of a colour source are read as colours already, so the mapper is returned as
    // constructed.
    if (!src.Paletted()) return mapper;
    mapper.Mode_ = Mode::Lookup;
    const uint32_t entries = src.BitCount == 1 ? 2 : 256;
    for (uint32_t i = 0; i < entries; ++i) mapper.Lookup_[i] = src.ColorTable[i] & kColorBits;
    return mapper;
}

// Works in place on raw values read from the source format the mapper was built for. Lookup uses
// them as indices without a check, which holds because 1-bit and 8-bit pixels never exceed 255.
void ValueMapper::Apply(uint32_t* values, int32_t count) const {
    // Nearest reads values[0] before its loop, so an empty run has to leave here.
    if (count <= 0) return;
    switch (Mode_) {
        case Mode::Identity:
            return;
        case Mode::Lookup:
            for (int32_t k = 0; k < count; ++k) values[k] = Lookup_[values[k]];
            return;
        case Mode::Nearest: {
            uint32_t lastColor = values[0] ^ 1u;  // differs from the first colour
            uint32_t lastValue = 0;
            for (int32_t k = 0; k < count; ++k) {
                // The table is searched only when the colour changes from the pixel before: the
                // run A A B A costs three searches, not four.
                if (values[k] != lastColor) {
                    lastColor = values[k];
                    lastValue = DestinationValueOf(*Destination_, lastColor);
                }
                values[k] = lastValue;
            }
            return;
        }
    }
}

// Copies the columns x0 to x1 and rows y0 to y1, both ends included, into memory of its own, so
// that later writes to the source's pixels do not change what is read.
void TakeSnapshot(const PixelView& src, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                  SourceSnapshot& out) {
    // Rounds outward to whole bytes, which matters for 1 bit. Columns 13 to 20 take bytes 1 and 2,
    // so ColumnBase becomes 8 and column 13 of the source is column 5 of the snapshot. The 64-bit
    // arithmetic keeps column times bit count from overflowing.
    const int64_t firstByte = int64_t{x0} * src.BitCount / 8;
    const int64_t endByte = (int64_t{x1 + 1} * src.BitCount + 7) / 8;
    const auto rowBytes = static_cast<int32_t>(endByte - firstByte);
    const int32_t rows = y1 - y0 + 1;
    out.Bytes.reset(new uint8_t[static_cast<size_t>(rowBytes) * static_cast<size_t>(rows)]);
    // Going through Row makes the copy top-down even when the source is stored bottom-up, hence
    // the positive RowStep below.
    for (int32_t r = 0; r < rows; ++r) {
        std::memcpy(out.Bytes.get() + static_cast<size_t>(r) * static_cast<size_t>(rowBytes),
                    src.Row(y0 + r) + firstByte, static_cast<size_t>(rowBytes));
    }
    // Readers must subtract ColumnBase and RowBase from source coordinates before using the view.
    out.ColumnBase = static_cast<int32_t>(firstByte * 8 / src.BitCount);
    out.RowBase = y0;
    // Carries over the format and the colour table, which is still the source's own; the geometry
    // is then replaced. Top points into Bytes, so the view lasts only as long as that buffer.
    out.View = src;
    out.View.Top = out.Bytes.get();
    out.View.RowStep = rowBytes;
    out.View.RowBytes = rowBytes;
    out.View.Width = x1 - out.ColumnBase + 1;
    out.View.Height = rows;
    out.View.Clip = RECT{0, 0, out.View.Width, out.View.Height};
    out.View.Origin = POINT{};
}

}  // namespace quillmere::platform::gdi_detail

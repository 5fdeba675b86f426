// SPDX-License-Identifier: MIT
// Assembles GIF streams block by block for test fixtures, compressing images with our encoder.
#include "support/gif_builder.h"

#include <cassert>

#include "gif/lzw_encoder.h"

namespace quillmere::testing {
namespace {

// Writes GIF blocks into one growing byte vector, with 16-bit values low byte first. The header is
// held back until the first block is added, so the global table has to be given before that; each
// block method makes sure the header is there and then appends its own bytes. Images pass through
// row reordering when interlaced, a choice of code size, and LZW compression. Pixels and
// PictureRows convert between index arrays and readable strings on either side of the builder.
void PutU16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Size bits n of a packed byte: the table holds 2^(n+1) entries.
uint8_t TableSizeBits(size_t entries) {
    // For 5 entries, 2 and 4 are too small and 8 is enough, so the result is 2. An empty table
    // gives 0.
    uint8_t bits = 0;
    while ((size_t{2} << bits) < entries) ++bits;
    return bits;
}

// Fills up with black to the size announced in the packed byte, because a reader takes the table's
// length from those bits and would otherwise consume the following block as colours.
void PutTable(std::vector<uint8_t>& out, const RgbTable& rgb) {
    const size_t entries = size_t{2} << TableSizeBits(rgb.size());
    for (size_t i = 0; i < entries; ++i) {
        const uint32_t colour = i < rgb.size() ? rgb[i] : 0;
        out.push_back(static_cast<uint8_t>(colour >> 16));
        out.push_back(static_cast<uint8_t>(colour >> 8));
        out.push_back(static_cast<uint8_t>(colour));
    }
}

// Starts from the bits the table needs, then widens for indices beyond it. With 8 colours it
// starts at 3; an index of 9 still has a bit left after shifting by 3, so it becomes 4.
uint8_t SmallestMinCodeSize(const GifImage& image, const RgbTable& global) {
    const RgbTable& table = image.LocalTable.empty() ? global : image.LocalTable;
    uint8_t bits = table.empty() ? 1 : static_cast<uint8_t>(TableSizeBits(table.size()) + 1);
    for (uint8_t index : image.Indices) {
        while (bits < 8 && (index >> bits) != 0) ++bits;
    }
    // GIF allows no minimum code size below 2, even for two colours.
    return bits < 2 ? 2 : bits;
}

}  // namespace

// 300 bytes become a block of 255, a block of 45 and the zero terminator; empty data gives the
// terminator alone.
void PutSubBlocks(std::vector<uint8_t>& out, std::span<const uint8_t> data) {
    while (!data.empty()) {
        const size_t n = data.size() < 255 ? data.size() : 255;
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), data.begin(), data.begin() + static_cast<ptrdiff_t>(n));
        data = data.subspan(n);
    }
    out.push_back(0);
}

// Needs at least width x height indices, as rows are copied without a bounds check. Five rows are
// stored in the order 0, 4, 2, 1, 3.
std::vector<uint8_t> InterlacedOrder(std::span<const uint8_t> indices, int32_t width, int32_t height) {
    std::vector<uint8_t> stored;
    stored.reserve(indices.size());
    constexpr int32_t kStart[4] = {0, 4, 2, 1};
    constexpr int32_t kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int32_t y = kStart[pass]; y < height; y += kStep[pass]) {
            const auto row = indices.begin() + static_cast<ptrdiff_t>(y) * width;
            stored.insert(stored.end(), row, row + width);
        }
    }
    return stored;
}

GifBuilder::GifBuilder(uint16_t screenWidth, uint16_t screenHeight, std::string_view signature)
    : ScreenWidth_(screenWidth), ScreenHeight_(screenHeight), Signature_(signature) {}

GifBuilder& GifBuilder::GlobalTable(RgbTable rgb) {
    assert(!HeaderWritten_ && "the global table belongs to the screen descriptor");
    Global_ = std::move(rgb);
    return *this;
}

void GifBuilder::WriteHeaderOnce() {
    if (HeaderWritten_) return;
    HeaderWritten_ = true;
    Bytes_.insert(Bytes_.end(), Signature_.begin(), Signature_.end());
    PutU16(Bytes_, ScreenWidth_);
    PutU16(Bytes_, ScreenHeight_);
    uint8_t packed = 0x70;  // colour resolution 8 bits per primary
    // The top bit announces the table and the low three bits its size: 8 colours give 0xF2.
    if (!Global_.empty()) packed |= 0x80 | TableSizeBits(Global_.size());
    Bytes_.push_back(packed);
    Bytes_.push_back(0);  // background colour index
    Bytes_.push_back(0);  // pixel aspect ratio
    if (!Global_.empty()) PutTable(Bytes_, Global_);
}

GifBuilder& GifBuilder::Loop(uint16_t count) {
    WriteHeaderOnce();
    Raw({0x21, 0xFF, 11});
    const std::string_view application = "NETSCAPE2.0";
    Bytes_.insert(Bytes_.end(), application.begin(), application.end());
    // A sub-block of 3 bytes: the identifier 1, then the 16-bit count.
    Raw({3, 1});
    PutU16(Bytes_, count);
    Bytes_.push_back(0);
    return *this;
}

// A graphic control applies to the image that follows it in the stream, so call this before Image.
GifBuilder& GifBuilder::Control(const GraphicControl& gce) {
    WriteHeaderOnce();
    Raw({0x21, 0xF9, 4});
    // Disposal 2 with a transparent index gives 9. Without one the flag stays clear, and the index
    // byte is still written as 0 to keep the block at 4 bytes.
    Bytes_.push_back(
        static_cast<uint8_t>(((gce.Disposal & 7) << 2) | (gce.TransparentIndex ? 1 : 0)));
    PutU16(Bytes_, gce.DelayCs);
    Bytes_.push_back(gce.TransparentIndex.value_or(0));
    Bytes_.push_back(0);
    return *this;
}

GifBuilder& GifBuilder::Comment(std::string_view text) {
    WriteHeaderOnce();
    Raw({0x21, 0xFE});
    PutSubBlocks(Bytes_, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    return *this;
}

GifBuilder& GifBuilder::Image(const GifImage& image) {
    WriteHeaderOnce();
    Bytes_.push_back(0x2C);
    PutU16(Bytes_, image.Left);
    PutU16(Bytes_, image.Top);
    PutU16(Bytes_, image.Width);
    PutU16(Bytes_, image.Height);
    uint8_t packed = image.Interlaced ? 0x40 : 0;
    if (!image.LocalTable.empty()) packed |= 0x80 | TableSizeBits(image.LocalTable.size());
    Bytes_.push_back(packed);
    if (!image.LocalTable.empty()) PutTable(Bytes_, image.LocalTable);

    // A size set by the test is used as given, without checking it against the indices.
    const uint8_t minCodeSize =
        image.MinCodeSize != 0 ? image.MinCodeSize : SmallestMinCodeSize(image, Global_);
    Bytes_.push_back(minCodeSize);
    if (image.Indices.empty()) {
        // No pixels: just a clear code and an end code.
        const uint32_t width = minCodeSize + 1u;
        const uint32_t clear = 1u << minCodeSize;
        // Codes are packed from the lowest bit up. For code size 2 each code has 3 bits: clear is
        // 4 and end is 5, so 4 | 5 << 3 gives the single byte 0x2C.
        uint32_t bits = clear | ((clear + 1) << width);
        const uint32_t byteCount = (2 * width + 7) / 8;
        Bytes_.push_back(static_cast<uint8_t>(byteCount));
        for (uint32_t i = 0; i < byteCount; ++i, bits >>= 8) Bytes_.push_back(bits & 0xFF);
    } else {
        // An index list of another length is stored in the order given, since InterlacedOrder
        // would read past a short one.
        const bool reorder =
            image.Interlaced && image.Indices.size() == size_t{image.Width} * image.Height;
        const std::vector<uint8_t> stored =
            reorder ? InterlacedOrder(image.Indices, image.Width, image.Height) : image.Indices;
        std::vector<uint8_t> data;
        const size_t end = gif::EncodeImageData(stored, data, 0, minCodeSize);
        Bytes_.insert(Bytes_.end(), data.begin(), data.begin() + static_cast<ptrdiff_t>(end));
    }
    Bytes_.push_back(0);  // block terminator
    return *this;
}

// Even raw bytes come after the header, so they cannot replace the signature; the constructor sets
// that.
GifBuilder& GifBuilder::Raw(std::span<const uint8_t> bytes) {
    WriteHeaderOnce();
    Bytes_.insert(Bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

GifBuilder& GifBuilder::Raw(std::initializer_list<uint8_t> bytes) {
    return Raw(std::span<const uint8_t>(bytes.begin(), bytes.size()));
}

GifBuilder& GifBuilder::Trailer() {
    WriteHeaderOnce();
    Bytes_.push_back(0x3B);
    return *this;
}

// Completes the header on a copy, so asking for the bytes early does not stop a later GlobalTable
// call.
std::vector<uint8_t> GifBuilder::Bytes() const {
    if (HeaderWritten_) return Bytes_;
    GifBuilder copy = *this;
    copy.WriteHeaderOnce();
    return copy.Bytes_;
}

std::vector<uint8_t> Pixels(std::initializer_list<std::string_view> rows) {
    std::vector<uint8_t> indices;
    for (std::string_view row : rows) {
        assert(row.size() == rows.begin()->size() && "every row has the same width");
        for (char ch : row) {
            if (ch >= '0' && ch <= '9') {
                indices.push_back(static_cast<uint8_t>(ch - '0'));
            } else if (ch >= 'a' && ch <= 'f') {
                indices.push_back(static_cast<uint8_t>(ch - 'a' + 10));
            } else {
                assert(ch == '.' && "picture strings hold 0-9, a-f and '.'");
                indices.push_back(0);
            }
        }
    }
    return indices;
}

std::vector<std::string> PictureRows(std::span<const uint8_t> indices, int32_t width,
                                     int32_t height) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::vector<std::string> rows;
    for (int32_t y = 0; y < height; ++y) {
        std::string row;
        for (int32_t x = 0; x < width; ++x) {
            // Computed in size_t so that large dimensions do not overflow 32-bit arithmetic.
            // Positions past the end of the data show as '?', which makes a short result visible.
            const size_t i =
                static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            if (i >= indices.size()) {
                row += '?';
            } else {
                row += indices[i] < 16 ? kDigits[indices[i]] : '#';
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace quillmere::testing

// SPDX-License-Identifier: MIT
// Builds small GIF streams in tests: header, tables, extensions, images, raw bytes, trailer.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::testing {

// Colours are written 0xRRGGBB, as one reads them.
using RgbTable = std::vector<uint32_t>;

struct GifImage {
    uint16_t Left = 0;
    uint16_t Top = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    std::vector<uint8_t> Indices;  // Width x Height, row-major, top row first (display order)
    RgbTable LocalTable;           // empty: no local table; else padded to a power of two >= 2
    bool Interlaced = false;       // the builder stores the rows in the four-pass order
    uint8_t MinCodeSize = 0;       // 0: the smallest valid for the table (at least 2)
};

struct GraphicControl {
    uint8_t Disposal = 0;          // written as bits 2-4 of the packed byte (0..7)
    uint16_t DelayCs = 0;          // hundredths of a second
    std::optional<uint8_t> TransparentIndex;
};

// Appends data as sub-blocks of up to 255 bytes, then the terminator.
void PutSubBlocks(std::vector<uint8_t>& out, std::span<const uint8_t> data);

// Rows of a width x height image (display order) in the order an interlaced image stores them:
// every 8th from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
std::vector<uint8_t> InterlacedOrder(std::span<const uint8_t> indices, int32_t width, int32_t height);

class GifBuilder {
public:
    GifBuilder(uint16_t screenWidth, uint16_t screenHeight, std::string_view signature = "GIF89a");

    GifBuilder& GlobalTable(RgbTable rgb);        // padded to a power of two >= 2
    GifBuilder& Loop(uint16_t count);             // NETSCAPE2.0 application extension
    GifBuilder& Control(const GraphicControl& gce);
    GifBuilder& Comment(std::string_view text);
    GifBuilder& Image(const GifImage& image);     // descriptor, local table, LZW data, terminator
    GifBuilder& Raw(std::span<const uint8_t> bytes);
    GifBuilder& Raw(std::initializer_list<uint8_t> bytes);
    GifBuilder& Trailer();

    // The stream so far (the screen descriptor is written when the first block is added or here).
    std::vector<uint8_t> Bytes() const;

private:
    std::vector<uint8_t> Bytes_;
    uint16_t ScreenWidth_;
    uint16_t ScreenHeight_;
    std::string Signature_;
    RgbTable Global_;
    bool HeaderWritten_ = false;
    void WriteHeaderOnce();
};

// Indices from picture strings, one character per pixel, one string per row: '0'-'9' and
// 'a'-'f' are indices 0-15, '.' is 0. Pixels({"01..", "..23"}) is a 4x2 image.
std::vector<uint8_t> Pixels(std::initializer_list<std::string_view> rows);

// The inverse, for failure messages: indices of a width x height image as picture strings
// (0-15 as '0'-'f', never '.'; larger indices as '#').
std::vector<std::string> PictureRows(std::span<const uint8_t> indices, int32_t width, int32_t height);

}  // namespace quillmere::testing

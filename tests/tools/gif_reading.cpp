// SPDX-License-Identifier: MIT
// The tests' own reading of a GIF: its images, tables and pixel indices, walked by the rules the
// control's parser follows, so that comparisons know what the control is meant to show.
#include "tools/gif_reading.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "gif/lzw_decoder.h"

namespace quillmere::testing {
namespace {

// Ends the walk: the data ran out where a byte, a word or a colour table was needed.
struct EndOfData {};

// 0-based cursor over the file; reads past the end end the walk, skips may run past it.
class Cursor {
public:
    explicit Cursor(std::span<const uint8_t> bytes) : Bytes_(bytes) {}
    size_t Pos = 0;

    uint8_t Byte() {
        if (Pos >= Bytes_.size()) throw EndOfData{};
        return Bytes_[Pos++];
    }
    uint16_t Word() {
        if (Pos + 1 >= Bytes_.size()) throw EndOfData{};
        const uint16_t value = static_cast<uint16_t>(Bytes_[Pos] | (Bytes_[Pos + 1] << 8));
        Pos += 2;
        return value;
    }
    // Bytes that are not all there read as zeros and leave the position where it was.
    std::string Text(size_t count) {
        if (Pos + count > Bytes_.size()) return std::string(count, '\0');
        std::string text(Bytes_.begin() + std::ptrdiff_t(Pos),
                         Bytes_.begin() + std::ptrdiff_t(Pos + count));
        Pos += count;
        return text;
    }
    void Table(ReadTable& table, uint32_t entries) {
        if (Pos + size_t(3) * entries > Bytes_.size()) throw EndOfData{};
        for (uint32_t i = 0; i < entries; ++i, Pos += 3) {
            table.Rgb[i] = uint32_t(Bytes_[Pos]) << 16 | uint32_t(Bytes_[Pos + 1]) << 8 |
                           Bytes_[Pos + 2];
        }
        table.Count = entries;
    }
    // Sub-blocks and their terminator; a chain cut off by the end of the file ends past it.
    void SkipSubBlocks() {
        while (Pos < Bytes_.size() && Bytes_[Pos] != 0) Pos += size_t(Bytes_[Pos]) + 1;
        ++Pos;
    }

private:
    std::span<const uint8_t> Bytes_;
};

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// data: the image block from its minimum-code-size byte, as far as the file holds it.
void DecodeIndices(std::span<const uint8_t> data, bool reachesPastFile, ReadImage& image) {
    image.Indices.assign(size_t(image.Width) * size_t(image.Height), 0);
    if (image.Indices.empty()) return;
    const gif::IndexTarget target{image.Indices.data(), image.Width, image.Width,
                                       image.Height};
    const auto result = gif::DecodeGifImageData(data, image.Interlaced, target);
    image.Damaged = reachesPastFile || result.PixelsWritten < image.Indices.size() ||
                    result.Error == gif::GifDecodeError::BadMinCodeSize;
}

}  // namespace

GifReading ReadGifAsControl(std::span<const uint8_t> gif) {
    GifReading reading;
    if (gif.size() >= 10) {
        reading.HeaderWidth = gif[6] | gif[7] << 8;
        reading.HeaderHeight = gif[8] | gif[9] << 8;
    }
    Cursor in(gif);
    const std::string signature = Lower(in.Text(6));
    if (signature != "gif89a" && signature != "gif87a") return reading;

    ReadImage pending;  // what the last graphic control says about the next image
    std::vector<ReadImage> images;
    std::vector<std::pair<size_t, size_t>> dataSpans;  // start and end of each image's data
    try {
        in.Pos = 10;
        const uint8_t screenPacked = in.Byte();
        in.Pos = 13;
        const bool hasGlobal = (screenPacked & 0x80) != 0;
        reading.Tables.resize(1);
        if (hasGlobal) in.Table(reading.Tables[0], 2u << (screenPacked & 7));
        size_t lastTable = 0;
        for (;;) {
            const uint8_t block = in.Byte();
            if (block == 0x00) continue;
            if (block == 0x21) {
                const uint8_t label = in.Byte();
                if (label == 0xFF) {
                    // The loop count does not change what one pass shows, so only the walk
                    // matters: an identifier cut off by the end of the file is not skipped.
                    in.Text(in.Byte());
                    in.SkipSubBlocks();
                } else if (label == 0xF9) {
                    pending = ReadImage{};
                    pending.HasControl = true;
                    in.Byte();  // block size, assumed to be 4
                    const uint8_t packed = in.Byte();
                    pending.WrittenDisposal = (packed >> 2) & 7;
                    uint8_t disposal = pending.WrittenDisposal;
                    if (disposal > 3 || (disposal == 3 && images.empty())) disposal = 0;
                    pending.Disposal = disposal;
                    pending.DelayMs = in.Word() * 10;
                    const uint8_t transparentIndex = in.Byte();
                    if (packed & 1) pending.TransparentIndex = transparentIndex;
                    in.SkipSubBlocks();
                } else {
                    in.SkipSubBlocks();
                }
                continue;
            }
            if (block != 0x2C) break;

            ReadImage image = pending;
            image.Left = in.Word();
            image.Top = in.Word();
            image.Width = in.Word();
            image.Height = in.Word();
            const uint8_t packed = in.Byte();
            image.Interlaced = (packed & 0x40) != 0;
            if (packed & 0x80) {
                const size_t table = lastTable + 1;
                if (reading.Tables.size() <= table) reading.Tables.resize(table + 1);
                in.Table(reading.Tables[table], 2u << (packed & 7));
                image.Table = table;
                lastTable = table;
            } else if (!hasGlobal) {
                reading.Tables.clear();
                return reading;
            }
            const size_t dataStart = in.Pos;
            in.Byte();  // minimum code size
            in.SkipSubBlocks();
            dataSpans.emplace_back(dataStart, in.Pos);
            reading.ScreenWidth = std::max(reading.ScreenWidth, image.Left + image.Width);
            reading.ScreenHeight = std::max(reading.ScreenHeight, image.Top + image.Height);
            images.push_back(std::move(image));
            pending = ReadImage{};
        }
    } catch (const EndOfData&) {
        // A cut-off file keeps the images accepted before the cut.
    }

    for (size_t i = 0; i < images.size(); ++i) {
        const auto [start, end] = dataSpans[i];
        const bool pastFile = end > gif.size();
        DecodeIndices(gif.subspan(start, std::min(end, gif.size()) - start), pastFile, images[i]);
    }
    reading.Images = std::move(images);
    if (reading.Images.empty()) reading.Tables.clear();
    return reading;
}

}  // namespace quillmere::testing

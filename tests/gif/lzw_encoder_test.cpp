// SPDX-License-Identifier: MIT
// Tests the LZW encoder: exact bytes of small inputs, sub-block layout, code widths and clears,
// and round trips through giflib.
#include "gif/lzw_encoder.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "gif/hashed_table_encoder.h"
#include "platform/gdi.h"
#include "platform/picture.h"
#include "support/gif_builder.h"
#include "support/giflib_oracle.h"

namespace quillmere::gif {
namespace {

std::vector<uint8_t> Encode(const std::vector<uint8_t>& pixels, uint8_t minCodeSize = 8) {
    std::vector<uint8_t> output;
    output.resize(EncodeImageData(pixels, output, 0, minCodeSize));
    return output;
}

std::vector<uint8_t> RandomPixels(size_t count, uint32_t seed, int bits = 8) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> pixels(count);
    for (uint8_t& p : pixels) p = static_cast<uint8_t>(rng() & ((1u << bits) - 1));
    return pixels;
}

// The data bytes of a chain of sub-blocks; fails the test when the chain is malformed.
std::vector<uint8_t> Unblock(const std::vector<uint8_t>& blocks) {
    std::vector<uint8_t> data;
    size_t pos = 0;
    while (pos < blocks.size()) {
        const size_t length = blocks[pos];
        EXPECT_GT(length, 0u) << "empty sub-block at " << pos;
        EXPECT_LE(pos + 1 + length, blocks.size()) << "sub-block at " << pos << " overruns";
        if (length == 0 || pos + 1 + length > blocks.size()) break;
        data.insert(data.end(), blocks.begin() + static_cast<ptrdiff_t>(pos + 1),
                    blocks.begin() + static_cast<ptrdiff_t>(pos + 1 + length));
        pos += 1 + length;
    }
    return data;
}

struct Code {
    uint32_t Value;
    int Width;
};

// Reads codes back with a decoder's width rule (wider once the next free code reaches the next
// power of two), up to and including the end code.
std::vector<Code> ReadCodes(const std::vector<uint8_t>& data, uint8_t minCodeSize) {
    const uint32_t clear = 1u << minCodeSize;
    std::vector<Code> codes;
    size_t bitPos = 0;
    int width = minCodeSize + 1;
    uint32_t next = clear + 2;
    bool afterClear = true;
    while (bitPos + static_cast<size_t>(width) <= data.size() * 8) {
        uint32_t value = 0;
        for (int b = 0; b < width; ++b, ++bitPos) {
            value |= ((data[bitPos / 8] >> (bitPos % 8)) & 1u) << b;
        }
        codes.push_back({value, width});
        if (value == clear + 1) break;
        if (value == clear) {
            width = minCodeSize + 1;
            next = clear + 2;
            afterClear = true;
            continue;
        }
        if (!afterClear && next < 4096 && ++next == (1u << width) && width < 12) ++width;
        afterClear = false;
    }
    return codes;
}

TEST(LzwEncoderTest, SmallInputsGiveExactBytes) {
    struct Case {
        const char* name;
        std::vector<uint8_t> pixels;
        uint8_t minCodeSize;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"one pixel 0: clear, 0, end", {0}, 8, {0x04, 0x00, 0x01, 0x04, 0x04}},
        {"0 1 1 0", {0, 1, 1, 0}, 8, {0x07, 0x00, 0x01, 0x04, 0x08, 0x00, 0x20, 0x20}},
        {"eight times 1",
         {1, 1, 1, 1, 1, 1, 1, 1},
         8,
         {0x07, 0x00, 0x03, 0x08, 0x1C, 0x28, 0x30, 0x20}},
        {"one pixel 0 at 3-bit codes", {0}, 2, {0x02, 0x44, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Encode(c.pixels, c.minCodeSize), c.bytes);
    }
}

TEST(LzwEncoderTest, AppendsAtPositionAndLeavesZeroRoomBehind) {
    std::vector<uint8_t> output = {0xAA, 0xBB};
    const size_t end = EncodeImageData(std::vector<uint8_t>{0}, output, 2);
    EXPECT_EQ(end, 7u);
    EXPECT_EQ(std::vector<uint8_t>(output.begin(), output.begin() + 7),
              (std::vector<uint8_t>{0xAA, 0xBB, 0x04, 0x00, 0x01, 0x04, 0x04}));
    ASSERT_GE(output.size(), end + 6);
    for (size_t i = end; i < output.size(); ++i) EXPECT_EQ(output[i], 0) << "byte " << i;
}

TEST(LzwEncoderTest, SplitsIntoFullSubBlocksOf254) {
    for (size_t count : {300u, 5000u, 70000u}) {
        SCOPED_TRACE(count);
        std::vector<uint8_t> output;
        const size_t end = EncodeImageData(RandomPixels(count, 7), output, 0);
        ASSERT_GE(output.size(), end + 6);
        size_t pos = 0;
        while (pos < end) {
            const size_t length = output[pos];
            pos += 1 + length;
            if (pos < end) {
                EXPECT_EQ(length, 254u) << "only the last sub-block may be shorter";
            } else {
                EXPECT_GT(length, 0u);
                EXPECT_LE(length, 254u);
            }
        }
        EXPECT_EQ(pos, end);
        EXPECT_EQ(output[end], 0) << "no terminator is written";
    }
}

TEST(LzwEncoderTest, ExactlyOneFullBlockHasNoEmptyBlockBehind) {
    // Random pixels are almost all misses, 9 bits each: some length gives exactly 254 bytes.
    const std::vector<uint8_t> pool = RandomPixels(400, 3);
    for (size_t count = 200; count < pool.size(); ++count) {
        std::vector<uint8_t> output;
        const size_t end = EncodeImageData(std::span(pool).first(count), output, 0);
        if (end != 255) continue;
        EXPECT_EQ(output[0], 254);
        EXPECT_EQ(output[255], 0);
        // Its 254th byte holds the last, partial bits, so the block goes out as the last one and
        // the buffer grows to seven bytes past it, not by the two-block step of a full block.
        EXPECT_EQ(output.size(), 262u);
        return;
    }
    FAIL() << "no length gave exactly 254 data bytes";
}

TEST(LzwEncoderTest, ClearsAtTwelveBitsWhenTheTableIsFull) {
    const std::vector<uint8_t> pixels = RandomPixels(60000, 11);
    const std::vector<Code> codes = ReadCodes(Unblock(Encode(pixels)), 8);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front().Value, 256u);
    EXPECT_EQ(codes.front().Width, 9);
    EXPECT_EQ(codes.back().Value, 257u);
    int interiorClears = 0;
    for (size_t i = 1; i + 1 < codes.size(); ++i) {
        if (codes[i].Value != 256) continue;
        ++interiorClears;
        EXPECT_EQ(codes[i].Width, 12) << "clear at code " << i;
        EXPECT_EQ(codes[i + 1].Width, 9) << "code after the clear at " << i;
        // The table was full: 4096 - 258 strings were assigned, one per code but the first.
        size_t previousClear = i - 1;
        while (codes[previousClear].Value != 256) --previousClear;
        EXPECT_EQ(i - previousClear - 1, 4096u - 258u + 1u) << "codes between clears";
    }
    EXPECT_GT(interiorClears, 1);
}

// A stored key of 0 (pixel 0 after prefix 0) counts as occupied where a probe starts but ends a
// probe that reaches it later, as an empty slot does: the probing key then takes its slot and
// 0 0 is no longer found. Key 0 lands in slot 0, which no other probe reaches, unless pixel 16
// then pixel 1 took slot 0 first; key 0 then lands in slot 5002, the second slot of 5 156 and
// 21 157 (first slot 2501).
TEST(LzwEncoderTest, AProbeThatReachesKeyZeroTakesItsSlot) {
    struct Case {
        const char* name;
        std::vector<uint8_t> pixels;
        std::vector<uint32_t> codes;
    };
    const Case cases[] = {
        {"key 0 in slot 0 is found again",
         {0, 0, 5, 156, 21, 157, 0, 0},
         {256, 0, 0, 5, 156, 21, 157, 258, 257}},
        {"key 0 in slot 5002 is overwritten, 0 0 written anew",
         {16, 1, 0, 0, 5, 156, 21, 157, 0, 0},
         {256, 16, 1, 0, 0, 5, 156, 21, 157, 0, 0, 257}},
        {"without the probe through slot 5002, key 0 there is found",
         {16, 1, 0, 0, 5, 156, 0, 0},
         {256, 16, 1, 0, 0, 5, 156, 260, 257}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> codes;
        for (const Code& code : ReadCodes(Unblock(Encode(c.pixels)), 8)) codes.push_back(code.Value);
        EXPECT_EQ(codes, c.codes);
    }
}

// Pixels with the share of index 0 given in percent, the rest uniform over 1 << bits indices.
std::vector<uint8_t> ZeroRichPixels(size_t count, uint32_t seed, uint32_t zeroPercent, int bits = 8) {
    std::vector<uint8_t> pixels = RandomPixels(count, seed, bits);
    std::mt19937 rng(seed + 1);
    for (uint8_t& p : pixels) {
        if (rng() % 100 < zeroPercent) p = 0;
    }
    return pixels;
}

// The encoder's dictionary against the plain hashed table, code for code, over images that fill
// the table and clear it many times, store and overwrite key 0 over and over, and use every code
// width and minimum code size.
TEST(LzwEncoderTest, WritesTheCodesOfTheHashedTable) {
    struct Case {
        std::string name;
        std::vector<uint8_t> pixels;
        uint8_t minCodeSize;
        bool overwritesKeyZero;  // the case must exercise the stored key 0 ending probes
    };
    std::vector<Case> cases;
    cases.push_back({"one pixel", {7}, 8, false});
    cases.push_back({"noise, 1920x1080", RandomPixels(1920 * 1080, 31), 8, true});
    for (const uint32_t percent : {2u, 10u, 33u, 60u, 90u}) {
        cases.push_back({"noise with " + std::to_string(percent) + "% zeros",
                         ZeroRichPixels(400000, percent, percent), 8, percent <= 33});
    }
    for (uint8_t bits = 2; bits <= 7; ++bits) {
        cases.push_back({"noise at min code size " + std::to_string(bits),
                         RandomPixels(300000, 40 + bits, bits), bits, bits >= 3});
        cases.push_back({"zero-rich noise at min code size " + std::to_string(bits),
                         ZeroRichPixels(300000, 50 + bits, 30, bits), bits, false});
    }
    cases.push_back({"all zero", std::vector<uint8_t>(300000, 0), 8, false});
    {
        const uint8_t few[] = {0, 1, 16, 5, 156, 21, 157, 2, 32};
        std::vector<uint8_t> pixels(400000);
        std::mt19937 pick(9);
        for (uint8_t& p : pixels) p = few[pick() % std::size(few)];
        cases.push_back({"few indices", pixels, 8, true});
    }
    std::vector<uint8_t> runs(640 * 480);
    for (size_t i = 0; i < runs.size(); ++i) runs[i] = static_cast<uint8_t>((i / 37) % 7 * 31);
    cases.push_back({"runs of 37 with zeros", runs, 8, false});
    std::vector<uint8_t> everyIndex(256 * 64);
    for (size_t i = 0; i < everyIndex.size(); ++i) everyIndex[i] = static_cast<uint8_t>(i * 7 + i / 256);
    cases.push_back({"every index, 64 times", everyIndex, 8, false});
    std::vector<uint8_t> bands(1920 * 1080);
    for (size_t i = 0; i < bands.size(); ++i) bands[i] = static_cast<uint8_t>(i % 1920 / 8 + i / 1920 / 100);
    cases.push_back({"bands, 1920x1080", bands, 8, false});
    // Dithered gradients: two-pixel strings recur, as in a photograph's frame.
    std::vector<uint8_t> dither(1920 * 1080);
    std::mt19937 rng(77);
    for (size_t i = 0; i < dither.size(); ++i) {
        const size_t x = i % 1920, y = i / 1920;
        dither[i] = static_cast<uint8_t>((x / 240 * 32 + y / 135 * 4 + rng() % 3) & 0xFF);
    }
    cases.push_back({"dithered gradient, 1920x1080", dither, 8, false});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::HashedTableResult expected = testing::EncodeWithHashedTable(c.pixels, c.minCodeSize);
        EXPECT_TRUE(Unblock(Encode(c.pixels, c.minCodeSize)) == expected.Data);
        if (c.overwritesKeyZero) {
            EXPECT_GT(expected.KeyZeroOverwrites, 0u);
        }
    }
}

// 64-bit FNV-1a of the whole output buffer, its zero tail included.
uint64_t Digest(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (const uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
    return hash;
}

// The hashed string table decides which strings the encoder finds (a stored key of 0 ends a
// probe, so some strings are written twice), so a change to the table or the bit packing that
// still decodes correctly can change the bytes. These inputs pin them: random codes that fill the
// table between clears, zero runs that store key 0 amid probing, and narrow codes.
TEST(LzwEncoderTest, KeepsItsExactBytesOnLargeInputs) {
    std::vector<uint8_t> zeroRuns = RandomPixels(200000, 3);
    std::mt19937 rng(3);
    for (size_t i = 0; i < zeroRuns.size(); ++i) {
        if (rng() % 3 == 0) zeroRuns[i] = 0;
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> pixels;
        uint8_t minCodeSize;
        size_t end;
        size_t size;
        uint64_t digest;
    };
    const Case cases[] = {
        {"random 8-bit", RandomPixels(150000, 21), 8, 206249, 206298, 0x998b85e4a5e1fe62},
        {"zero runs amid noise", zeroRuns, 8, 204273, 204513, 0x8305bd484e89e2c3},
        {"random 3-bit", RandomPixels(150000, 22, 3), 3, 66189, 66303, 0x6feba22e1feee67a},
        {"all zero", std::vector<uint8_t>(300000, 0), 8, 945, 1023, 0x213cb71057c41904},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> output;
        const size_t end = EncodeImageData(c.pixels, output, 0, c.minCodeSize);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(output.size(), c.size);
        EXPECT_EQ(Digest(output), c.digest) << std::hex << Digest(output);
    }
}

// The indices our picture loader gets out of gif: rendered whole into an 8-bit surface whose
// colour table is the GIF's own (entry i = i), which takes the indices as they stand.
std::optional<std::vector<uint8_t>> DecodeWithPictureLoader(const std::vector<uint8_t>& gif,
                                                            int32_t width, int32_t height) {
    using namespace platform;
    const auto picture = PictureFromBytes(gif, static_cast<int32_t>(gif.size()));
    if (!picture) return std::nullopt;
    BITMAPINFO info;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = 8;
    info.bmiHeader.biClrUsed = 256;
    std::iota(std::begin(info.bmiColors), std::end(info.bmiColors), 0u);
    const HDC screen = GetDC(HWND{});
    const HDC dc = CreateCompatibleDC(screen);
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, HandleValue{}, 0);
    ReleaseDC(HWND{}, screen);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    std::optional<std::vector<uint8_t>> indices;
    SelectedDib dib;
    if (picture->Render(dc, 0, 0, width, height, 0, picture->Height(), picture->Width(),
                        -picture->Height(), nullptr) &&
        GetSelectedDib(dc, &dib)) {
        indices.emplace();
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = dib.Bits + static_cast<ptrdiff_t>(height - 1 - y) * dib.StrideBytes;
            indices->insert(indices->end(), row, row + width);
        }
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return indices;
}

// Images through the encoder and back through two independent decoders: giflib, and the
// picture loader with its own LZW decoder. Noise passes code 4095 and clears many times over.
TEST(LzwEncoderTest, RoundTripsThroughTwoDecoders) {
    struct Case {
        std::string name;
        uint16_t width;
        uint16_t height;
        uint8_t minCodeSize;
        std::vector<uint8_t> pixels;
    };
    std::vector<Case> cases;
    cases.push_back({"one pixel", 1, 1, 8, {200}});
    cases.push_back({"one pixel of index 0", 1, 1, 8, {0}});
    for (uint8_t bits = 2; bits <= 8; ++bits) {
        cases.push_back({"random at min code size " + std::to_string(bits), 300, 200, bits,
                         RandomPixels(60000, bits, bits)});
    }
    // Long runs of 0 store the key 0 (pixel 0 after prefix 0) and grow strings to full length.
    cases.push_back({"all zero", 400, 250, 8, std::vector<uint8_t>(100000, 0)});
    std::vector<uint8_t> runs(640 * 480);
    for (size_t i = 0; i < runs.size(); ++i) runs[i] = static_cast<uint8_t>((i / 37) % 7 * 31);
    cases.push_back({"runs of 37", 640, 480, 8, runs});
    std::vector<uint8_t> everyIndex(256 * 16);
    for (size_t i = 0; i < everyIndex.size(); ++i) everyIndex[i] = static_cast<uint8_t>(i * 7 + i / 256);
    cases.push_back({"every index, 16 times", 256, 16, 8, everyIndex});
    std::vector<uint8_t> sparse(320 * 240, 5);
    std::mt19937 rng(5);
    for (uint8_t& p : sparse) {
        if (rng() % 23 == 0) p = static_cast<uint8_t>(rng());
    }
    cases.push_back({"sparse noise on a flat field", 320, 240, 8, sparse});
    std::vector<uint8_t> ramp(256 * 64);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>((i % 256) ^ (i / 256));
    cases.push_back({"ramp", 256, 64, 8, ramp});
    cases.push_back({"noise, 1920x1080", 1920, 1080, 8, RandomPixels(1920 * 1080, 19)});
    std::vector<uint8_t> bands(1920 * 1080);
    for (size_t i = 0; i < bands.size(); ++i) bands[i] = static_cast<uint8_t>(i % 1920 / 8 + i / 1920 / 100);
    cases.push_back({"bands, 1920x1080", 1920, 1080, 8, bands});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::RgbTable table(size_t{1} << c.minCodeSize);
        std::iota(table.begin(), table.end(), 0u);
        const auto gif = testing::GifBuilder(c.width, c.height)
                             .GlobalTable(table)
                             .Image({.Width = c.width,
                                     .Height = c.height,
                                     .Indices = c.pixels,
                                     .MinCodeSize = c.minCodeSize})
                             .Trailer()
                             .Bytes();
        const auto images = testing::DecodeWithGiflib(gif);
        ASSERT_TRUE(images.has_value());
        ASSERT_EQ(images->size(), 1u);
        EXPECT_TRUE(images->front().Indices == c.pixels) << "giflib";
        const auto ours = DecodeWithPictureLoader(gif, c.width, c.height);
        ASSERT_TRUE(ours.has_value());
        EXPECT_TRUE(*ours == c.pixels) << "picture loader";
    }
}

// Rows read in place, bottom-up with padding, encode exactly as the same pixels in one run.
TEST(LzwEncoderTest, RowsReadInPlaceEncodeLikeContiguousPixels) {
    constexpr size_t kWidth = 37, kHeight = 29, kStride = 44;
    const std::vector<uint8_t> pixels = RandomPixels(kWidth * kHeight, 23);
    std::vector<uint8_t> surface(kStride * kHeight, 0xEE);  // padding that must never be read
    for (size_t r = 0; r < kHeight; ++r) {
        std::copy_n(pixels.begin() + static_cast<ptrdiff_t>(r * kWidth), kWidth,
                    surface.begin() + static_cast<ptrdiff_t>((kHeight - 1 - r) * kStride));
    }
    const PixelRows rows{surface.data() + (kHeight - 1) * kStride, -static_cast<ptrdiff_t>(kStride),
                         kWidth, kHeight};
    std::vector<uint8_t> output;
    output.resize(EncodeImageData(rows, output, 0));
    EXPECT_EQ(output, Encode(pixels));
}

}  // namespace
}  // namespace quillmere::gif

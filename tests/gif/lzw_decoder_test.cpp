// SPDX-License-Identifier: MIT
// Tests the GIF image decoder: agreement with giflib, hand-made code streams (deferred clear,
// bad codes, odd minimum code sizes), truncation at every byte, and writes confined to the target.
#include "gif/lzw_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "gif/lzw_encoder.h"
#include "support/gif_builder.h"
#include "support/giflib_oracle.h"
#include "support/lzw_code_stream.h"

namespace quillmere::gif {
namespace {

using testing::CodeStream;
using testing::GifBuilder;
using testing::GifImage;
using testing::PictureRows;
using testing::RgbTable;

// Feeds GIF image data to the decoder and compares pixels, error and pixel count with the indices
// that went in, with giflib or with hand-worked results. The data comes from GifBuilder, with
// FirstImageData cutting out the image part, from the library's own encoder, or code by code from
// CodeStream. Pixels land in a GuardedTarget or, through DecodeInto, in a tightly packed vector;
// both start out filled with kGuard, so undelivered pixels can be recognised when the indices stay
// below that value. Random inputs come from fixed seeds and are therefore the same on every run.
std::vector<uint8_t> RandomIndices(size_t count, uint32_t seed, int bits) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> indices(count);
    for (uint8_t& i : indices) i = static_cast<uint8_t>(rng() & ((1u << bits) - 1));
    return indices;
}

// The first image's data (minimum code size byte onwards) of a stream made by GifBuilder.
std::vector<uint8_t> FirstImageData(const std::vector<uint8_t>& gif) {
    // The signature takes 6 bytes and the screen descriptor 7, its packed byte being at offset 10.
    // A global table of 128 entries has size bits 6 and so adds 3 << 7 = 384 bytes.
    size_t pos = 13;
    if (gif[10] & 0x80) pos += 3u << ((gif[10] & 7) + 1);
    while (gif[pos] == 0x21) {
        // Steps over the introducer and the label, then over each sub-block by its length byte
        // plus its data, and last over the zero that ends the chain. The walk relies on a
        // well-formed stream, as it does not check for the end.
        pos += 2;
        while (gif[pos] != 0) pos += 1u + gif[pos];
        ++pos;
    }
    // Here pos is at the image separator; four 16-bit fields follow, which puts the packed byte at
    // 1 + 8 = 9 and the minimum code size, or a local table before it, at 10. The returned bytes
    // run to the end of the stream, so a trailer is included if one was written.
    const uint8_t packed = gif[pos + 9];
    pos += 10;
    if (packed & 0x80) pos += 3u << ((packed & 7) + 1);
    return {gif.begin() + static_cast<ptrdiff_t>(pos), gif.end()};
}

// A target of width x height inside a larger buffer: guard bytes before, after and between the
// rows (stride > width), all set to kGuard, so stray writes show. Rows run bottom-up when
// bottomUp is set, as in a DIB.
class GuardedTarget {
public:
    static constexpr uint8_t kGuard = 0xEE;
    // Guard bytes behind each row, which show a write that runs past the right edge before it can
    // reach the next row.
    static constexpr int32_t kGap = 5;
    // Guard bytes before the first row and after the last one.
    static constexpr size_t kBand = 64;

    // Buffer_ is sized from Stride_, so Stride_ has to stay declared ahead of it: members are
    // initialised in declaration order, not in the order of this list.
    GuardedTarget(int32_t width, int32_t height, bool bottomUp = false)
        : Width_(width), Height_(height), Stride_(width + kGap),
          Buffer_(kBand * 2 + static_cast<size_t>(Stride_) * static_cast<size_t>(height), kGuard) {
        uint8_t* first = Buffer_.data() + kBand;
        if (bottomUp) {
            // Picture row 0 is the last row in memory and the negative stride walks back. For
            // width 40 and height 3 the stride is 45, so the rows start at buffer offsets 64 + 90
            // = 154, 109 and 64.
            uint8_t* bottom = first + static_cast<ptrdiff_t>(Stride_) * (height - 1);
            Target_ = {bottom, -Stride_, width, height};
        } else {
            Target_ = {first, Stride_, width, height};
        }
    }

    const IndexTarget& Target() const { return Target_; }

    // The target's pixels, top row first; untouched ones read kGuard.
    std::vector<uint8_t> Pixels() const {
        std::vector<uint8_t> pixels;
        for (int32_t y = 0; y < Height_; ++y) {
            const uint8_t* row = Target_.Base + static_cast<ptrdiff_t>(y) * Target_.StrideBytes;
            pixels.insert(pixels.end(), row, row + Width_);
        }
        return pixels;
    }

    // Every byte outside the rectangle still holds kGuard.
    bool GuardsIntact() const {
        // Marks the rectangle by the same base and stride arithmetic the decoder is given, so one
        // check serves both row directions. Pixels inside are not judged here, whether written or
        // not.
        std::vector<bool> inside(Buffer_.size(), false);
        for (int32_t y = 0; y < Height_; ++y) {
            const size_t start = static_cast<size_t>(
                Target_.Base + static_cast<ptrdiff_t>(y) * Target_.StrideBytes - Buffer_.data());
            for (int32_t x = 0; x < Width_; ++x) inside[start + static_cast<size_t>(x)] = true;
        }
        for (size_t i = 0; i < Buffer_.size(); ++i) {
            if (!inside[i] && Buffer_[i] != kGuard) return false;
        }
        return true;
    }

private:
    int32_t Width_;
    int32_t Height_;
    int32_t Stride_;
    std::vector<uint8_t> Buffer_;
    // Its Base points into Buffer_, so a copied GuardedTarget would still direct writes to the
    // buffer of the original.
    IndexTarget Target_;
};

GifDecodeResult DecodeInto(const std::vector<uint8_t>& data, std::vector<uint8_t>& pixels,
                           int32_t width, int32_t height, bool interlaced = false) {
    // Stride equals width here, so there are no guard bytes and only undelivered pixels show as
    // kGuard. Use GuardedTarget where stray writes matter.
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), GuardedTarget::kGuard);
    return DecodeGifImageData(data, interlaced, {pixels.data(), width, width, height});
}

TEST(GifImageDecoderTest, MatchesGiflib) {
    struct Case {
        std::string name;
        uint16_t width;
        uint16_t height;
        uint8_t minCodeSize;
        bool interlaced;
        std::vector<uint8_t> indices;
    };
    std::vector<Case> cases = {
        {"1x1", 1, 1, 2, false, {3}},
        {"2x2 interlaced", 2, 2, 2, true, {0, 1, 2, 3}},
        {"flat 64x64", 64, 64, 8, false, std::vector<uint8_t>(64 * 64, 7)},
        {"one row of 300", 300, 1, 8, false, RandomIndices(300, 1, 8)},
        {"one column of 300, interlaced", 1, 300, 4, true, RandomIndices(300, 2, 4)},
        {"7x3 interlaced", 7, 3, 3, true, RandomIndices(21, 3, 3)},
        {"9x17 interlaced", 9, 17, 5, true, RandomIndices(153, 4, 5)},
    };
    // Even code sizes are interlaced and odd ones are not, so both row orders meet large images.
    for (uint8_t bits = 2; bits <= 8; ++bits) {
        cases.push_back({"300x200 random, several clears, min code size " + std::to_string(bits),
                         300, 200, bits, bits % 2 == 0, RandomIndices(60000, bits, bits)});
    }
    std::vector<uint8_t> streaks(120 * 90);
    std::mt19937 rng(9);
    for (size_t i = 1; i < streaks.size(); ++i) {
        // A pixel repeats its predecessor about eight times in nine, which lets the dictionary
        // build long strings; random indices alone rarely get beyond short ones.
        streaks[i] = rng() % 9 == 0 ? static_cast<uint8_t>(rng()) : streaks[i - 1];
    }
    cases.push_back({"streaks with long strings", 120, 90, 8, false, streaks});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto gif = GifBuilder(c.width, c.height)
                             .GlobalTable(RgbTable(size_t{1} << c.minCodeSize))
                             .Image({.Width = c.width, .Height = c.height, .Indices = c.indices,
                                     .Interlaced = c.interlaced, .MinCodeSize = c.minCodeSize})
                             .Trailer()
                             .Bytes();
        const auto oracle = testing::DecodeWithGiflib(gif);
        ASSERT_TRUE(oracle.has_value());
        // Checks the builder first: if giflib does not give back the indices that went in, the
        // fault is in the test data and the comparison below would mean nothing.
        ASSERT_EQ(oracle->front().Indices, c.indices);

        GuardedTarget target(c.width, c.height);
        const GifDecodeResult result =
            DecodeGifImageData(FirstImageData(gif), c.interlaced, target.Target());
        EXPECT_EQ(result.Error, GifDecodeError::None) << to_string(result.Error);
        EXPECT_EQ(result.PixelsWritten, c.indices.size());
        EXPECT_TRUE(target.Pixels() == oracle->front().Indices);
        EXPECT_TRUE(target.GuardsIntact());
    }
}

TEST(GifImageDecoderTest, DecodesOurEncoderAtEveryLength) {
    // Ends of stream at every code count, including those where the end code follows a width
    // change.
    const std::vector<uint8_t> pool = RandomIndices(2200, 21, 8);
    // The first free code is 258 and random bytes seldom repeat a pair, so nearly every pixel
    // costs one code. Width changes at 512, 1024 and 2048 entries are thus all passed, the last
    // after about 2048 - 258 = 1790 codes, well within 2200.
    for (size_t n = 1; n <= pool.size(); ++n) {
        const std::vector<uint8_t> indices(pool.begin(), pool.begin() + static_cast<ptrdiff_t>(n));
        // The decoder expects the minimum code size as the first byte, so the encoder is told to
        // start at offset 1, behind it. The resize then drops whatever lies past the encoded data.
        std::vector<uint8_t> data = {8};
        data.resize(gif::EncodeImageData(indices, data, 1) + 1);
        std::vector<uint8_t> pixels;
        const GifDecodeResult result = DecodeInto(data, pixels, static_cast<int32_t>(n), 1);
        ASSERT_EQ(result.Error, GifDecodeError::None) << n << " pixels";
        ASSERT_TRUE(pixels == indices) << n << " pixels";
    }
}

TEST(GifImageDecoderTest, KeepsDecodingWhenTheTableIsFullWithoutAClear) {
    // Literal codes fill the table (each after the first defines an entry: previous literal
    // plus this one); then codes stay 12 bits wide and define nothing until the end.
    CodeStream stream(2);
    stream.Clear();
    // Makes 4091 literals to fill the table and 105 to be read with it full. With the four pixels
    // of the two string codes that is 4200, exactly 70 x 60.
    std::vector<uint8_t> literals = RandomIndices(4091 + 105, 5, 2);
    for (size_t i = 0; i < 4091; ++i) stream.Code(literals[i]);
    // Codes 4 and 5 are clear and end, so entries start at 6. The first literal defines nothing
    // and the other 4090 define 6 to 4095, which leaves 4096 as the next code.
    ASSERT_EQ(stream.Next(), 4096u);
    for (size_t i = 4091; i < literals.size(); ++i) stream.Code(literals[i]);
    // Uses the last and the first entry to prove that the full table was kept: 4095 joins literals
    // 4089 and 4090, and 6 joins literals 0 and 1. Had a later literal overwritten either, the
    // pixels would differ.
    stream.Code(4095).Code(6).End();

    std::vector<uint8_t> expected = literals;
    expected.insert(expected.end(), {literals[4089], literals[4090], literals[0], literals[1]});
    ASSERT_EQ(expected.size(), 70u * 60u);
    std::vector<uint8_t> pixels;
    const GifDecodeResult result = DecodeInto(stream.Bytes(), pixels, 70, 60);
    EXPECT_EQ(result.Error, GifDecodeError::None) << to_string(result.Error);
    EXPECT_TRUE(pixels == expected);
}

TEST(GifImageDecoderTest, HandMadeStreams) {
    // One-row images; pixels are the delivered ones, the rest must stay untouched.
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        int32_t width;
        GifDecodeError error;
        // Also filled for failing streams: what was decoded before the error must be in place and
        // counted.
        std::vector<uint8_t> pixels;
    };
    using E = GifDecodeError;
    const auto codes = [](uint8_t minCodeSize) { return CodeStream(minCodeSize); };
    // With minimum code size 2, clear is 4, end is 5 and the first free code is 6. In the first
    // case 6 arrives while it is still being defined, so it means the previous string plus its own
    // first pixel: 1 gives 1 1, and 7 then gives 1 1 1, six pixels in all. A string too long for
    // the image is delivered as far as it fits: with width 3, pixels 1 and 2 followed by code 6,
    // which is 1 2, leave room for the 1 alone.
    const Case cases[] = {
        {"code being defined (KwKwK)", codes(2).Clear().Code(1).Code(6).Code(7).End().Bytes(), 6,
         E::None, {1, 1, 1, 1, 1, 1}},
        {"no leading clear code", codes(2).Code(2).Code(3).End().Bytes(), 2, E::None, {2, 3}},
        {"clear in the middle",
         codes(2).Clear().Code(1).Code(2).Clear().Code(3).Code(6).End().Bytes(), 5, E::None,
         {1, 2, 3, 3, 3}},
        {"no end code", codes(2).Clear().Code(1).Code(2).Bytes(), 2, E::None, {1, 2}},
        {"no end code, codes end on a byte boundary",
         codes(2).Clear().Code(1).Code(2).Code(3).Code(1).Bytes(), 4, E::None, {1, 2, 3, 1}},
        {"narrow end code ending on a byte boundary",
         [] {
             CodeStream stream(2);
             stream.Clear();
             for (uint32_t c : {1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}) stream.Code(c);
             // Ten of the eleven literals define entries 6 to 15, so the next code would be 5 bits
             // wide. The clear and three literals take 4 x 3 = 12 bits, the other eight literals
             // 32, and a 4-bit end code completes 48 bits, six whole bytes. A decoder wanting 5
             // bits finds only 4 left and must still report success, since the image is complete.
             EXPECT_EQ(stream.Next(), 16u);
             return stream.NarrowEnd().Bytes();
         }(),
         11, E::None, {1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}},
        {"no terminator",
         [] {
             auto data = CodeStream(2).Clear().Code(1).Code(2).End().Bytes();
             // Removes the zero length byte that closes the sub-block chain.
             data.pop_back();
             return data;
         }(),
         2, E::None, {1, 2}},
        {"minimum code size 1: clear 2, end 3, 2-bit codes",
         codes(1).Clear().Code(1).Code(0).Code(4).Code(5).End().Bytes(), 6, E::None,
         {1, 0, 1, 0, 0, 1}},
        {"minimum code size 9 with byte-sized literals",
         codes(9).Clear().Code(255).Code(0).Code(514).End().Bytes(), 4, E::None, {255, 0, 255, 0}},
        {"literal above 255", codes(9).Clear().Code(7).Code(300).End().Bytes(), 4, E::BadLzwCode,
         {7}},
        {"code beyond the next free one", codes(2).Clear().Code(1).Code(7).End().Bytes(), 4,
         E::BadLzwCode, {1}},
        {"string code right after a clear", codes(2).Clear().Code(1).Clear().Code(6).End().Bytes(),
         4, E::BadLzwCode, {1}},
        {"end code before the image is complete", codes(2).Clear().Code(1).Code(2).End().Bytes(),
         4, E::Truncated, {1, 2}},
        {"codes run out on a byte boundary",
         codes(2).Clear().Code(1).Code(2).Code(3).Code(1).Bytes(), 6, E::Truncated, {1, 2, 3, 1}},
        {"more pixels than the image", codes(2).Clear().Code(1).Code(2).Code(3).End().Bytes(), 2,
         E::TooMuchData, {1, 2}},
        {"string longer than the rest of the image",
         codes(2).Clear().Code(1).Code(2).Code(6).End().Bytes(), 3, E::TooMuchData, {1, 2, 1}},
        {"minimum code size 0", {0, 1, 0x00, 0}, 1, E::BadMinCodeSize, {}},
        {"minimum code size 12", {12, 2, 0x00, 0x10, 0}, 1, E::BadMinCodeSize, {}},
        {"no data at all", {}, 1, E::Truncated, {}},
        {"only the minimum code size", {8}, 1, E::Truncated, {}},
        {"sub-block longer than the data", {2, 200, 0x0C}, 2, E::Truncated, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedTarget target(c.width, 1);
        const GifDecodeResult result = DecodeGifImageData(c.data, false, target.Target());
        // Compared as text so that a mismatch prints the names of the errors.
        EXPECT_EQ(to_string(result.Error), to_string(c.error));
        EXPECT_EQ(result.PixelsWritten, c.pixels.size());
        std::vector<uint8_t> want = c.pixels;
        // Pads the expected row with kGuard, so the comparison also fails if the decoder touches a
        // pixel it does not count.
        want.resize(static_cast<size_t>(c.width), GuardedTarget::kGuard);
        EXPECT_EQ(PictureRows(target.Pixels(), c.width, 1), PictureRows(want, c.width, 1));
        EXPECT_TRUE(target.GuardsIntact());
    }
}

TEST(GifImageDecoderTest, TruncatedAtEveryByte) {
    // Random indices below the guard value, so untouched pixels are told from written ones.
    constexpr int32_t kWidth = 40;
    constexpr int32_t kHeight = 21;
    // Seven bits keep every index at 127 or less, below the guard value 0xEE.
    const std::vector<uint8_t> indices = RandomIndices(kWidth * kHeight, 13, 7);
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "progressive");
        const auto gif = GifBuilder(kWidth, kHeight)
                             .GlobalTable(RgbTable(128))
                             .Image({.Width = kWidth, .Height = kHeight, .Indices = indices,
                                     .Interlaced = interlaced})
                             .Bytes();
        const std::vector<uint8_t> data = FirstImageData(gif);
        ASSERT_GT(data.size(), 3u * 256u) << "the cuts should cross sub-block boundaries";
        GuardedTarget whole(kWidth, kHeight);
        ASSERT_EQ(DecodeGifImageData(data, interlaced, whole.Target()).Error, GifDecodeError::None);
        // The uncut decode serves as the reference, taken in picture order, so interlaced cuts can
        // be compared position by position.
        const std::vector<uint8_t> expected = whole.Pixels();

        for (size_t cut = 0; cut < data.size(); ++cut) {
            // An exactly sized copy, so that a read past the end is caught by the sanitizer.
            const std::vector<uint8_t> part(data.begin(),
                                            data.begin() + static_cast<ptrdiff_t>(cut));
            // Odd cuts decode bottom-up and even ones top-down, which covers both stride signs
            // without doubling the runs.
            GuardedTarget target(kWidth, kHeight, /*bottomUp=*/cut % 2 == 1);
            const GifDecodeResult result = DecodeGifImageData(part, interlaced, target.Target());
            ASSERT_TRUE(target.GuardsIntact()) << "cut at " << cut;
            const std::vector<uint8_t> pixels = target.Pixels();
            size_t written = 0;
            for (size_t i = 0; i < pixels.size(); ++i) {
                // Looks at the whole picture instead of a leading run, because an interlaced
                // decode that stops early leaves gaps between finished rows.
                if (pixels[i] == GuardedTarget::kGuard) continue;
                ++written;
                ASSERT_EQ(pixels[i], expected[i]) << "cut at " << cut << ", pixel " << i;
            }
            ASSERT_EQ(written, result.PixelsWritten) << "cut at " << cut;
            // A cut that loses only the end code or the terminator still delivers the whole image
            // and may succeed, so an error is demanded only when pixels are missing.
            if (result.PixelsWritten < indices.size()) {
                ASSERT_NE(result.Error, GifDecodeError::None) << "cut at " << cut;
            }
        }
    }
}

TEST(GifImageDecoderTest, TruncatedAnywhereInALargeImage) {
    // Data of many kilobytes is read in windows; cuts fall at window and sub-block seams alike.
    const std::vector<uint8_t> indices = RandomIndices(300 * 200, 17, 7);
    const auto gif = GifBuilder(300, 200)
                         .GlobalTable(RgbTable(128))
                         .Image({.Width = 300, .Height = 200, .Indices = indices})
                         .Bytes();
    const std::vector<uint8_t> data = FirstImageData(gif);
    size_t previous = 0;
    // 509 is 3 less than two full sub-blocks of 256 bytes with their length bytes, so successive
    // cuts shift by 3 within a sub-block instead of hitting the same place each time.
    for (size_t cut = 1; cut < data.size(); cut += 509) {
        const std::vector<uint8_t> part(data.begin(), data.begin() + static_cast<ptrdiff_t>(cut));
        std::vector<uint8_t> pixels;
        const GifDecodeResult result = DecodeInto(part, pixels, 300, 200);
        // Stricter than the test at every byte: each cut here, the last included, has to fall
        // before the final pixel is encoded. Keep that in mind when changing the seed, the size or
        // the step.
        ASSERT_EQ(result.Error, GifDecodeError::Truncated) << "cut at " << cut;
        // More input may never deliver fewer pixels than a shorter cut did.
        ASSERT_GE(result.PixelsWritten, previous) << "cut at " << cut;
        const auto delivered = static_cast<ptrdiff_t>(result.PixelsWritten);
        // Rows are not interlaced, so the delivered pixels form one run from the start and
        // everything after it must be untouched.
        ASSERT_TRUE(std::equal(pixels.begin(), pixels.begin() + delivered, indices.begin()));
        ASSERT_TRUE(std::all_of(pixels.begin() + delivered, pixels.end(),
                                [](uint8_t p) { return p == GuardedTarget::kGuard; }));
        previous = result.PixelsWritten;
    }
    // The last cut lies within 509 bytes of the end, so most of the image must have arrived.
    // Without this check a decoder that stopped early each time would pass the loop.
    EXPECT_GT(previous, indices.size() * 9 / 10);
}

// Decoding in the surface's own memory gives the rows the buffered decode gives, bottom-up, with
// the padding and the pixels a cut or unusable stream does not deliver at 0, and nothing beyond
// the surface.
TEST(GifImageDecoderTest, DecodesInPlaceAsIntoRows) {
    enum class Data { Whole, CutInHalf, Empty, BadMinCodeSize };
    const struct {
        const char* name;
        // The stride is the width rounded up to a multiple of four: 61 becomes 64, leaving three
        // padding bytes per row.
        int32_t width, height, stride;
        bool interlaced;
        Data data;
    } cases[] = {
        {"rows without padding", 64, 40, 64, false, Data::Whole},
        {"padded rows", 61, 37, 64, false, Data::Whole},
        {"interlaced, padded", 61, 37, 64, true, Data::Whole},
        {"one row", 300, 1, 300, false, Data::Whole},
        {"cut in half, interlaced", 64, 40, 64, true, Data::CutInHalf},
        {"no data, padded", 61, 37, 64, false, Data::Empty},
        {"minimum code size 0, padded", 61, 37, 64, false, Data::BadMinCodeSize},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Three bits give indices 0 to 7, which match the table of 8 entries and cannot be
        // confused with kGuard or with the 0x55 fill below.
        const std::vector<uint8_t> indices = RandomIndices(size_t(c.width) * size_t(c.height), 11, 3);
        GifImage image{0, 0, uint16_t(c.width), uint16_t(c.height), indices};
        image.Interlaced = c.interlaced;
        GifBuilder builder(uint16_t(c.width), uint16_t(c.height));
        builder.GlobalTable(RgbTable(8, 0)).Image(image);
        std::vector<uint8_t> data = FirstImageData(builder.Trailer().Bytes());
        if (c.data == Data::CutInHalf) data.resize(data.size() / 2);
        if (c.data == Data::Empty) data.clear();
        // The first byte of the image data is the minimum code size.
        if (c.data == Data::BadMinCodeSize) data[0] = 0;

        GuardedTarget rows(c.width, c.height, true);
        const GifDecodeResult buffered = DecodeGifImageData(data, c.interlaced, rows.Target());

        constexpr uint8_t kAfter = 0xEE;
        // The old content is 0x55, neither 0 nor an index in use, so a padding byte or missing
        // pixel that the decoder fails to clear is noticed. The extra 8 bytes lie past the surface
        // and get their own guard value.
        std::vector<uint8_t> surface(size_t(c.stride) * size_t(c.height) + 8, 0x55);
        std::fill(surface.end() - 8, surface.end(), kAfter);
        const GifDecodeResult inPlace =
            DecodeGifImageInPlace(data, c.interlaced, surface.data(), c.width, c.height, c.stride);
        EXPECT_EQ(inPlace.Error, buffered.Error);
        EXPECT_EQ(inPlace.PixelsWritten, buffered.PixelsWritten);
        // Makes sure the cut, empty and unusable streams really lose pixels, as otherwise the zero
        // filling would not be tested.
        EXPECT_EQ(c.data != Data::Whole, buffered.PixelsWritten < indices.size());

        std::vector<uint8_t> want = rows.Pixels();
        // The buffered decode leaves missing pixels at kGuard while the in-place one sets them to
        // 0, so the expectation is translated before the two are compared.
        for (uint8_t& pixel : want) pixel = pixel == GuardedTarget::kGuard ? 0 : pixel;
        std::vector<uint8_t> got;
        for (int32_t y = 0; y < c.height; ++y) {
            // Picture row 0 is the last in memory: with height 40 and stride 64 it starts at 39 x
            // 64 = 2496.
            const uint8_t* row = surface.data() + size_t(c.height - 1 - y) * size_t(c.stride);
            got.insert(got.end(), row, row + c.width);
            EXPECT_TRUE(std::all_of(row + c.width, row + c.stride, [](uint8_t b) { return b == 0; }))
                << "padding of row " << y;
        }
        EXPECT_EQ(PictureRows(got, c.width, c.height), PictureRows(want, c.width, c.height));
        EXPECT_TRUE(std::all_of(surface.end() - 8, surface.end(), [](uint8_t b) { return b == kAfter; }));
    }
}

}  // namespace
}  // namespace quillmere::gif

// SPDX-License-Identifier: MIT
// Feeds arbitrary LZW data to the image decoder and checks that it writes only inside its target,
// reports exactly the pixels it wrote, decodes the same in the rows' own memory and split at its
// clear codes, and, where the reference decoder reads the same data as a whole image by the same
// rules, delivers the same pixels.
//
// Input: +0 flags (bit 0 interlaced, bit 1 top-down rows, bits 2-3 spare columns right of the
// image), +1 u16 width - 1, +3 u16 height - 1 (each up to 65535, a GIF's largest side, the height
// cut so that the image holds at most 2^18 pixels, which keeps the runs fast: rows as wide and
// images as tall as a GIF has, though not both at once), +5 the data from the minimum code size
// byte on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <span>
#include <vector>

#include "gif/lzw_decoder.h"
#include "gif/lzw_split_decoder.h"
#include "support/giflib_oracle.h"

namespace {

namespace gif = quillmere::gif;

constexpr size_t kHeadBytes = 5;
constexpr int32_t kMaxSide = 65535;
constexpr int32_t kMaxPixels = 1 << 18;

int32_t Side(const uint8_t* le) { return 1 + ((le[0] | (le[1] << 8)) % kMaxSide); }

struct Run {
    std::vector<uint8_t> Rows;
    gif::GifDecodeResult Result;
};

// Runs the jobs of a split decode one after another on this thread.
bool InOrder(size_t, size_t jobCount, const std::function<void(size_t)>& job) {
    for (size_t k = 0; k < jobCount; ++k) job(k);
    return true;
}

// Decodes into rows prefilled with fill, each padded by spare columns that must stay untouched;
// with split, cut at the clear codes into up to 16 pieces, whatever the image's size.
Run Decode(std::span<const uint8_t> data, bool interlaced, bool topDown, int32_t width,
           int32_t height, int32_t spare, uint8_t fill, bool split = false) {
    const ptrdiff_t stride = width + spare;
    Run run;
    run.Rows.assign(static_cast<size_t>(stride * height), fill);
    gif::IndexTarget target{run.Rows.data(), stride, width, height};
    if (!topDown) {
        target.Base = run.Rows.data() + (height - 1) * stride;
        target.StrideBytes = -stride;
    }
    constexpr gif::SplitLimits kEveryImage{.MinThreadPixels = 1, .MinPiecePixels = 1};
    run.Result = split ? gif::DecodeGifImageDataSplit(data, interlaced, target, 8, InOrder, kEveryImage)
                       : gif::DecodeGifImageData(data, interlaced, target);
    return run;
}

// The data as the one image of a GIF stream with a full global table, for the reference decoder.
std::vector<uint8_t> AsGif(std::span<const uint8_t> data, bool interlaced, int32_t width, int32_t height) {
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
    const auto putSize = [&] {
        for (const int32_t v : {width, height}) gif.insert(gif.end(), {uint8_t(v), uint8_t(v >> 8)});
    };
    putSize();
    gif.insert(gif.end(), {0xF7, 0, 0});
    gif.resize(gif.size() + 3 * 256);
    gif.insert(gif.end(), {0x2C, 0, 0, 0, 0});
    putSize();
    gif.push_back(interlaced ? 0x40 : 0);
    gif.insert(gif.end(), data.begin(), data.end());
    gif.push_back(0x3B);
    return gif;
}

// Display row y of a decoded run.
const uint8_t* RowOf(const Run& run, bool topDown, int32_t y, int32_t height, size_t stride) {
    return run.Rows.data() + size_t(topDown ? y : height - 1 - y) * stride;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeadBytes) return 0;
    const bool interlaced = data[0] & 1;
    const bool topDown = data[0] & 2;
    const int32_t spare = (data[0] >> 2) & 3;
    const int32_t width = Side(data + 1);
    const int32_t height = std::min(Side(data + 3), std::max(kMaxPixels / width, 1));
    const std::span<const uint8_t> lzw(data + kHeadBytes, size - kHeadBytes);

    // Two runs over rows filled differently: a byte the decoder wrote is the same in both, a byte
    // it left alone differs. So the bytes that agree are exactly the pixels it reports.
    const Run zeros = Decode(lzw, interlaced, topDown, width, height, spare, 0x00);
    const Run ones = Decode(lzw, interlaced, topDown, width, height, spare, 0xFF);
    if (zeros.Result.Error != ones.Result.Error ||
        zeros.Result.PixelsWritten != ones.Result.PixelsWritten) {
        std::abort();  // the target's contents changed the decoding
    }
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    if (zeros.Result.PixelsWritten > pixels) std::abort();
    // A clean result means every pixel was delivered.
    if (zeros.Result.Error == gif::GifDecodeError::None && zeros.Result.PixelsWritten != pixels) {
        std::abort();
    }
    uint64_t written = 0;
    const size_t stride = size_t(width + spare);
    for (size_t i = 0; i < zeros.Rows.size(); ++i) {
        if (zeros.Rows[i] != ones.Rows[i]) continue;
        if (i % stride >= size_t(width)) std::abort();  // a spare column was written
        ++written;
    }
    if (written != zeros.Result.PixelsWritten) std::abort();

    // Decoding in the rows' own memory gives the same result, with every pixel the stream did not
    // deliver and every padding byte 0, which the zero-filled run shows too.
    std::vector<uint8_t> inPlace(zeros.Rows.size(), 0x5A);
    const gif::GifDecodeResult inPlaceResult =
        gif::DecodeGifImageInPlace(lzw, interlaced, inPlace.data(), width, height, int32_t(stride));
    if (inPlaceResult.Error != zeros.Result.Error ||
        inPlaceResult.PixelsWritten != zeros.Result.PixelsWritten) {
        std::abort();
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = inPlace.data() + size_t(height - 1 - y) * stride;
        if (!std::equal(row, row + stride, RowOf(zeros, topDown, y, height, stride))) std::abort();
    }

    // Split at the clear codes, the same result and rows, the bytes it left alone included.
    const Run split = Decode(lzw, interlaced, topDown, width, height, spare, 0x00, true);
    if (split.Result.Error != zeros.Result.Error ||
        split.Result.PixelsWritten != zeros.Result.PixelsWritten || split.Rows != zeros.Rows) {
        std::abort();
    }

    if (zeros.Result.Error != gif::GifDecodeError::None) return 0;
    // With minimum code size 1 the first free code, 4, is already past 2 bits. We widen the codes
    // once that code is defined, by the general rule; giflib widens them one code earlier, right
    // after the first code that follows a clear, so the two read such data differently.
    if (!lzw.empty() && lzw[0] == 1) return 0;
    const auto reference = quillmere::testing::DecodeWithGiflib(AsGif(lzw, interlaced, width, height));
    if (!reference || reference->size() != 1) return 0;
    const std::vector<uint8_t>& indices = reference->front().Indices;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = RowOf(zeros, topDown, y, height, stride);
        if (!std::equal(row, row + width, indices.begin() + ptrdiff_t(y) * width)) std::abort();
    }
    return 0;
}

// SPDX-License-Identifier: MIT
// Writes the LZW codes of one long run of index 1: after the first literal every code is the one
// being defined (one pixel longer than the last), and once the table is full the longest string
// repeats; a last code of the right length closes the run exactly.
#include "support/long_run_image.h"

#include <utility>

namespace quillmere::testing {
namespace {

constexpr uint32_t kMinCodeSize = 2;
constexpr uint32_t kClear = 1u << kMinCodeSize;
constexpr uint32_t kEnd = kClear + 1;
constexpr uint32_t kMaxCodes = 4096;
constexpr uint32_t kIndex = 1;

class CodeWriter {
public:
    void Put(uint32_t code, uint32_t width) {
        Bits_ |= uint64_t{code} << Count_;
        Count_ += width;
        while (Count_ >= 8) {
            Bytes_.push_back(static_cast<uint8_t>(Bits_));
            Bits_ >>= 8;
            Count_ -= 8;
        }
    }
    std::vector<uint8_t> Finish() {
        if (Count_ > 0) Bytes_.push_back(static_cast<uint8_t>(Bits_));
        return std::move(Bytes_);
    }

private:
    std::vector<uint8_t> Bytes_;
    uint64_t Bits_ = 0;
    uint32_t Count_ = 0;
};

}  // namespace

std::vector<uint8_t> LongRunImageData(uint64_t pixels) {
    CodeWriter writer;
    uint32_t width = kMinCodeSize + 1;
    uint32_t next = kClear + 2;  // the decoder's next free code
    // The string of code c >= kClear + 2 is c - kClear pixels long.
    const auto lengthOf = [](uint32_t code) { return uint64_t{code < kClear ? 1u : code - kClear}; };
    // Every code after the first defines an entry while the table has room, which may widen the
    // codes that follow.
    const auto put = [&](uint32_t code) {
        writer.Put(code, width);
        if (next < kMaxCodes) {
            ++next;
            if (next == (1u << width) && width < 12) ++width;
        }
    };

    writer.Put(kClear, width);
    if (pixels > 0) {
        writer.Put(kIndex, width);  // the first literal defines nothing
        uint64_t left = pixels - 1;
        while (left > 0) {
            // The code being defined is one pixel longer than the longest string so far.
            const uint32_t longest = next < kMaxCodes ? next : kMaxCodes - 1;
            uint32_t code = longest;
            if (lengthOf(longest) > left) code = left == 1 ? kIndex : static_cast<uint32_t>(left + kClear);
            left -= lengthOf(code);
            put(code);
        }
    }
    writer.Put(kEnd, width);

    const std::vector<uint8_t> codes = writer.Finish();
    std::vector<uint8_t> data{static_cast<uint8_t>(kMinCodeSize)};
    PutSubBlocks(data, codes);
    return data;
}

void AppendLongRunImage(GifBuilder& builder, uint16_t left, uint16_t top, uint16_t width,
                        uint16_t height) {
    const auto u16 = [](uint16_t v) {
        return std::vector<uint8_t>{static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)};
    };
    std::vector<uint8_t> block{0x2C};
    for (const uint16_t v : {left, top, width, height}) {
        const auto bytes = u16(v);
        block.insert(block.end(), bytes.begin(), bytes.end());
    }
    block.push_back(0);  // no local table, not interlaced
    const std::vector<uint8_t> data = LongRunImageData(uint64_t{width} * height);
    block.insert(block.end(), data.begin(), data.end());
    builder.Raw(block);
}

}  // namespace quillmere::testing

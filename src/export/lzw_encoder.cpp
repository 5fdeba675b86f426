// Compresses colour indices into GIF LZW data sub-blocks with a 5003-slot hashed string table.
#include "export/lzw_encoder.h"

#include <array>
#include <cassert>
#include <cstring>

namespace quillmere::lzw {
namespace {

constexpr int32_t kHashSlots = 5003;  // prime, so the secondary probe visits every slot
constexpr int32_t kHashShift = 4;     // 5003 doubled 4 times passes 65536: multiplier 2^(8-4)
constexpr int32_t kCodeLimit = 4096;  // assigning this code forces a clear
[[maybe_unused]] constexpr int32_t kMaxCodeWidth = 12;  // checked by an assert only
constexpr size_t kFullBlockBytes = 254;  // data bytes per full sub-block (length byte 254)

// Packs codes least-significant bit first into a 255-byte block buffer and appends whole
// sub-blocks to the output, so the output is touched once per block.
class CodeWriter {
public:
    CodeWriter(std::vector<uint8_t>& output, size_t position)
        : Output_(output), Position_(position) {}

    void Write(uint32_t code, int32_t codeWidth) {
        BitBuffer_ |= code << BitCount_;
        BitCount_ += codeWidth;
        while (BitCount_ >= 8) {
            Block_[Fill_] = static_cast<uint8_t>(BitBuffer_ & 0xFF);
            BitBuffer_ >>= 8;
            BitCount_ -= 8;
            if (Fill_ == kFullBlockBytes) {
                Block_[0] = static_cast<uint8_t>(kFullBlockBytes);
                // Grow in steps of about two blocks rather than block by block.
                if (Output_.size() < Position_ + 261) Output_.resize(Position_ + 513, 0);
                std::memcpy(Output_.data() + Position_, Block_.data(), kFullBlockBytes + 1);
                Position_ += kFullBlockBytes + 1;
                Fill_ = 0;
            }
            ++Fill_;
        }
    }

    // Writes the pending bits (zero-padded) and the last, shorter block. Returns the position
    // after it. At least six zero bytes stay behind it for the caller's terminator and trailer.
    size_t Flush() {
        if (BitCount_ != 0) {
            Block_[Fill_] = static_cast<uint8_t>(BitBuffer_ & 0xFF);
            ++Fill_;
            BitBuffer_ = 0;
            BitCount_ = 0;
        }
        if (Fill_ == 1) return Position_;
        if (Output_.size() < Position_ + Fill_ + 7) Output_.resize(Position_ + Fill_ + 7, 0);
        Block_[0] = static_cast<uint8_t>(Fill_ - 1);
        std::memcpy(Output_.data() + Position_, Block_.data(), Fill_);
        Position_ += Fill_;
        Fill_ = 1;
        return Position_;
    }

private:
    std::vector<uint8_t>& Output_;
    size_t Position_;
    std::array<uint8_t, kFullBlockBytes + 1> Block_{};
    size_t Fill_ = 1;         // 1..254 between writes; 1 means the block is empty
    uint32_t BitBuffer_ = 0;  // fewer than 8 pending bits between writes
    int32_t BitCount_ = 0;
};

}  // namespace

size_t EncodeImageData(std::span<const uint8_t> pixels, std::vector<uint8_t>& output,
                       size_t position, uint8_t minCodeSize) {
    assert(!pixels.empty());
    return EncodeImageData(PixelRows{pixels.data(), 0, pixels.size(), 1}, output, position,
                           minCodeSize);
}

size_t EncodeImageData(const PixelRows& pixels, std::vector<uint8_t>& output, size_t position,
                       uint8_t minCodeSize) {
    assert(pixels.Width > 0 && pixels.Height > 0);
    assert(minCodeSize >= 2 && minCodeSize <= 8);
    const int32_t clearCode = 1 << minCodeSize;
    const int32_t endCode = clearCode + 1;
    const int32_t firstWidth = minCodeSize + 1;

    // Keys are pixel * 4096 + prefix; -1 marks an empty slot. The code table is never cleared:
    // its stale entries are unreachable once the key table is reset.
    std::array<int32_t, kHashSlots> keys;
    std::array<int32_t, kHashSlots> codes{};
    keys.fill(-1);

    if (output.size() < position) output.resize(position, 0);
    CodeWriter writer(output, position);
    int32_t codeWidth = firstWidth;
    int32_t largestCode = (1 << codeWidth) - 1;
    int32_t nextCode = clearCode + 2;

    writer.Write(static_cast<uint32_t>(clearCode), codeWidth);
    int32_t prefix = pixels.FirstRow[0];
    assert(prefix < clearCode);

    for (size_t r = 0; r < pixels.Height; ++r) {
        const uint8_t* row = pixels.FirstRow + static_cast<ptrdiff_t>(r) * pixels.StrideBytes;
        for (size_t x = r == 0 ? 1 : 0; x < pixels.Width; ++x) {
            const int32_t c = row[x];
            assert(c < clearCode);
            const int32_t key = (c << 12) + prefix;
            int32_t slot = (c << kHashShift) ^ prefix;
            if (slot >= kHashSlots) slot = 0;

            if (keys[slot] == key) {
                prefix = codes[slot];
                continue;
            }
            if (keys[slot] >= 0) {
                const int32_t step = slot == 0 ? 1 : kHashSlots - slot;
                bool found = false;
                do {
                    slot -= step;
                    if (slot < 0) slot += kHashSlots;
                    if (keys[slot] == key) {
                        found = true;
                        break;
                    }
                    // As in the classic compress table, a stored key of 0 (pixel 0 after prefix 0)
                    // ends a probe like an empty slot; it only costs a duplicate string.
                } while (keys[slot] > 0);
                if (found) {
                    prefix = codes[slot];
                    continue;
                }
            }

            writer.Write(static_cast<uint32_t>(prefix), codeWidth);
            prefix = c;
            codes[slot] = nextCode;
            keys[slot] = key;
            if (nextCode > largestCode) {
                if (nextCode == kCodeLimit) {
                    writer.Write(static_cast<uint32_t>(clearCode), codeWidth);
                    keys.fill(-1);
                    codeWidth = firstWidth;
                    nextCode = endCode;
                } else {
                    ++codeWidth;
                }
                largestCode = (1 << codeWidth) - 1;
            }
            ++nextCode;
        }
    }
    assert(codeWidth <= kMaxCodeWidth);

    // The end code goes out at the width of the last code, without re-examining the width after
    // that code's table entry; decoders have every pixel by then.
    writer.Write(static_cast<uint32_t>(prefix), codeWidth);
    writer.Write(static_cast<uint32_t>(endCode), codeWidth);
    return writer.Flush();
}

}  // namespace quillmere::lzw

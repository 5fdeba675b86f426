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

// Packs codes least-significant bit first, 32 bits at a time, into a staging run of sixteen
// sub-blocks' data, and copies whole sub-blocks into the output, so the output is touched once
// per block. The data bytes are the same whatever the grouping; only the block split shows.
class CodeWriter {
public:
    CodeWriter(std::vector<uint8_t>& output, size_t position)
        : Output_(output), Position_(position) {}

    // The word store and the advance past it go without a branch; only a full staging run
    // takes one.
    void Write(uint32_t code, int32_t codeWidth) {
        Bits_ |= uint64_t{code} << BitCount_;
        BitCount_ += codeWidth;
        const uint32_t word = static_cast<uint32_t>(Bits_);  // little-endian: low byte first
        std::memcpy(Stage_.data() + Fill_, &word, 4);
        const int32_t full = BitCount_ >> 5;  // 0 or 1: below 32 + 12 bits are pending
        Fill_ += size_t(full) * 4;
        Bits_ >>= 32 * full;
        BitCount_ -= 32 * full;
        if (Fill_ >= kStageBlocks * kFullBlockBytes) EmitFullBlocks();
    }

    // Writes the pending bits (zero-padded) and the last, shorter block. Returns the position
    // after it. At least six zero bytes stay behind it for the caller's terminator and trailer.
    size_t Flush() {
        // Whole bytes fill blocks as in a write; a last partial byte belongs to the last block.
        for (; BitCount_ >= 8; BitCount_ -= 8, Bits_ >>= 8) Stage_[Fill_++] = static_cast<uint8_t>(Bits_);
        EmitFullBlocks();
        if (BitCount_ > 0) Stage_[Fill_++] = static_cast<uint8_t>(Bits_);
        Bits_ = 0;
        BitCount_ = 0;
        if (Fill_ == 0) return Position_;
        if (Output_.size() < Position_ + Fill_ + 8) Output_.resize(Position_ + Fill_ + 8, 0);
        Output_[Position_] = static_cast<uint8_t>(Fill_);
        std::memcpy(Output_.data() + Position_ + 1, Stage_.data(), Fill_);
        Position_ += Fill_ + 1;
        Fill_ = 0;
        return Position_;
    }

private:
    static constexpr size_t kStageBlocks = 16;

    // Appends every full block of the staging run and keeps the rest at its start.
    void EmitFullBlocks() {
        size_t start = 0;
        for (; Fill_ - start >= kFullBlockBytes; start += kFullBlockBytes) {
            // Grow in steps of about two blocks rather than block by block.
            if (Output_.size() < Position_ + 261) Output_.resize(Position_ + 513, 0);
            Output_[Position_] = static_cast<uint8_t>(kFullBlockBytes);
            std::memcpy(Output_.data() + Position_ + 1, Stage_.data() + start, kFullBlockBytes);
            Position_ += kFullBlockBytes + 1;
        }
        std::memmove(Stage_.data(), Stage_.data() + start, Fill_ - start);
        Fill_ -= start;
    }

    std::vector<uint8_t>& Output_;
    size_t Position_;
    // Room for the run, the word that crosses its end and the flush of the last bits.
    std::array<uint8_t, kStageBlocks * kFullBlockBytes + 8> Stage_{};
    size_t Fill_ = 0;    // data bytes staged, below kStageBlocks full blocks between writes
    uint64_t Bits_ = 0;  // fewer than 32 pending bits between writes
    int32_t BitCount_ = 0;
};

// One slot of the string table: the key (pixel * 4096 + prefix; -1 empty) beside its code, so
// that one load brings both.
struct Slot {
    int32_t Key;
    int32_t Code;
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

    // -1 marks an empty slot. The codes are never cleared: their stale entries are unreachable
    // once the keys are reset.
    std::array<Slot, kHashSlots> table;
    const auto resetKeys = [&table] {
        for (Slot& slot : table) slot = Slot{-1, 0};
    };
    resetKeys();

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
        const uint8_t* const end = row + pixels.Width;
        for (const uint8_t* next = r == 0 ? row + 1 : row; next < end; ++next) {
            const int32_t c = *next;
            assert(c < clearCode);
            const int32_t key = (c << 12) + prefix;
            // Below 4096 for pixels below 256 and prefixes below 4096, so inside the table.
            int32_t slot = (c << kHashShift) ^ prefix;

            if (table[size_t(slot)].Key == key) {
                prefix = table[size_t(slot)].Code;
                continue;
            }
            if (table[size_t(slot)].Key >= 0) {
                const int32_t step = slot == 0 ? 1 : kHashSlots - slot;
                bool found = false;
                do {
                    slot -= step;
                    if (slot < 0) slot += kHashSlots;
                    if (table[size_t(slot)].Key == key) {
                        found = true;
                        break;
                    }
                    // As in the classic compress table, a stored key of 0 (pixel 0 after prefix
                    // 0) ends a probe like an empty slot; it only costs a duplicate string.
                } while (table[size_t(slot)].Key > 0);
                if (found) {
                    prefix = table[size_t(slot)].Code;
                    continue;
                }
            }

            writer.Write(static_cast<uint32_t>(prefix), codeWidth);
            prefix = c;
            table[size_t(slot)] = Slot{key, nextCode};
            if (nextCode > largestCode) {
                if (nextCode == kCodeLimit) {
                    writer.Write(static_cast<uint32_t>(clearCode), codeWidth);
                    resetKeys();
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

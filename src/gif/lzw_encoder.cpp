// SPDX-License-Identifier: MIT
// Compresses colour indices into GIF LZW data sub-blocks, finding the strings that a 5003-slot
// hashed string table finds.
#include "gif/lzw_encoder.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

namespace quillmere::gif {
namespace {

constexpr int32_t kCodeLimit = 4096;  // assigning this code forces a clear
constexpr int32_t kMaxCodeWidth = 12;
constexpr size_t kFullBlockBytes = 254;  // data bytes per full sub-block (length byte 254)
constexpr size_t kStageBlocks = 16;
constexpr size_t kStageBytes = kStageBlocks * kFullBlockBytes;

// Copies packed data from a staging run of sixteen sub-blocks' data into the output as whole
// sub-blocks, so the output is touched once per block. The data bytes are the same whatever the
// grouping; only the block split shows.
class BlockSink {
public:
    BlockSink(std::vector<uint8_t>& output, size_t position) : Output_(output), Position_(position) {}

    // Room for the run, the word that crosses its end and the flush of the last bits.
    uint8_t* Stage() { return Stage_.data(); }

    // Appends every full block of the first `fill` staged bytes and keeps the rest at the
    // stage's start. Returns the number of bytes kept.
    size_t EmitFullBlocks(size_t fill) {
        size_t start = 0;
        for (; fill - start >= kFullBlockBytes; start += kFullBlockBytes) {
            // Grow in steps of about two blocks rather than block by block.
            if (Output_.size() < Position_ + 261) Output_.resize(Position_ + 513, 0);
            Output_[Position_] = static_cast<uint8_t>(kFullBlockBytes);
            std::memcpy(Output_.data() + Position_ + 1, Stage_.data() + start, kFullBlockBytes);
            Position_ += kFullBlockBytes + 1;
        }
        std::memmove(Stage_.data(), Stage_.data() + start, fill - start);
        return fill - start;
    }

    // Appends the staged bytes, fewer than a full block's but for the last bits, as the last
    // block. Returns the position after it, behind which at least six zero bytes stay for the
    // caller's terminator and trailer.
    size_t Finish(size_t fill) {
        if (fill == 0) return Position_;
        if (Output_.size() < Position_ + fill + 8) Output_.resize(Position_ + fill + 8, 0);
        Output_[Position_] = static_cast<uint8_t>(fill);
        std::memcpy(Output_.data() + Position_ + 1, Stage_.data(), fill);
        return Position_ + fill + 1;
    }

private:
    std::vector<uint8_t>& Output_;
    size_t Position_;
    std::array<uint8_t, kStageBytes + 8> Stage_{};
};

// Packs codes least-significant bit first, 32 bits at a time, into the sink's stage.
class CodeWriter {
public:
    CodeWriter(std::vector<uint8_t>& output, size_t position) : Sink_(output, position) {}

    void Put(uint32_t code, int32_t width) { PutRun(&code, 1, width); }

    // Puts count codes of one width. The state lives in registers for the run; each word store
    // and the advance past it go without a branch, and only a full stage takes one.
    template <typename Code>
    void PutRun(const Code* codes, size_t count, int32_t width) {
        uint8_t* const stage = Sink_.Stage();
        uint64_t bits = Bits_;
        int32_t bitCount = BitCount_;
        size_t fill = Fill_;
        for (size_t i = 0; i < count; ++i) {
            bits |= uint64_t{codes[i]} << bitCount;
            bitCount += width;
            const uint32_t word = static_cast<uint32_t>(bits);  // little-endian: low byte first
            std::memcpy(stage + fill, &word, 4);
            const int32_t full = bitCount >> 5;  // 0 or 1: below 32 + 12 bits are pending
            fill += size_t(full) * 4;
            bits >>= 32 * full;
            bitCount -= 32 * full;
            if (fill >= kStageBytes) [[unlikely]] fill = Sink_.EmitFullBlocks(fill);
        }
        Bits_ = bits;
        BitCount_ = bitCount;
        Fill_ = fill;
    }

    // Writes the pending bits (zero-padded) and the last, shorter block. Returns the position
    // after it.
    size_t Finish() {
        uint8_t* const stage = Sink_.Stage();
        // Whole bytes fill blocks as in a put; a last partial byte belongs to the last block.
        for (; BitCount_ >= 8; BitCount_ -= 8, Bits_ >>= 8) stage[Fill_++] = static_cast<uint8_t>(Bits_);
        Fill_ = Sink_.EmitFullBlocks(Fill_);
        if (BitCount_ > 0) stage[Fill_++] = static_cast<uint8_t>(Bits_);
        BitCount_ = 0;
        return Sink_.Finish(Fill_);
    }

private:
    BlockSink Sink_;
    uint64_t Bits_ = 0;  // fewer than 32 pending bits between puts
    int32_t BitCount_ = 0;
    size_t Fill_ = 0;    // whole bytes staged, below a full stage between puts
};

// The code of every string stored since the last clear, in a linearly probed table of codes at
// most an eighth full, so that nearly every search ends at the first slot, and the key of every
// code (pixel * 4096 + prefix), which tells the string's slot from a collision. The key is read
// only to decide whether to probe on, which nearly always goes the same way, so the search's
// result waits on one two-byte load.
class StringCodes {
public:
    static constexpr uint32_t kNone = 0;  // an empty slot

    StringCodes() {
        KeyOfCode_[kNone] = 0;
        KeyOfCode_[kForgotten] = ~0u;
    }

    // The slot that holds the string's code, or the empty slot where the search for it ends,
    // and the code there. The pixel's share of the first slot does not wait for the prefix, and
    // the prefix's share takes two steps, as the prefix comes from the previous search.
    uint32_t Find(uint32_t pixel, uint32_t prefix, uint32_t& code) const {
        const uint32_t key = pixel << 12 | prefix;
        static_assert(4095 << 3 < kSlotCount);
        uint32_t slot = ((pixel * 0x9E3779B1u) >> (32 - kSlotBits)) ^ prefix ^ (prefix << 3);
        code = Slots_[slot];
        // Empty or holding the string: one test, so that only a collision takes a branch.
        while (std::min(code, KeyOfCode_[code] ^ key) != 0) [[unlikely]] {
            slot = (slot + 1) & (kSlotCount - 1);
            code = Slots_[slot];
        }
        return slot;
    }

    // The key of a code before it is stored; a code that is not in the table may have its key
    // set over and over.
    void SetKey(int32_t code, uint32_t key) { KeyOfCode_[size_t(code)] = key; }
    // The keys of count codes from first on, in code order.
    std::span<const uint32_t> Keys(int32_t first, int32_t count) const {
        return std::span(KeyOfCode_).subspan(size_t(first), size_t(count));
    }
    void Put(uint32_t slot, uint32_t code) { Slots_[slot] = static_cast<uint16_t>(code); }

    // Forgets a stored string: its slot stays taken, by a code whose key matches none, so that
    // the searches that passed it still do.
    void Forget(uint32_t pixel, uint32_t prefix) {
        uint32_t code = kNone;
        Slots_[Find(pixel, prefix, code)] = kForgotten;
    }
    void Clear() { Slots_.fill(kNone); }

private:
    static constexpr uint32_t kSlotBits = 15;
    static constexpr uint32_t kSlotCount = 1u << kSlotBits;
    static constexpr uint16_t kForgotten = 1;  // a root code, which is never stored
    std::array<uint16_t, kSlotCount> Slots_{};
    std::array<uint32_t, kCodeLimit + 1> KeyOfCode_;  // up to code 4096, stored just before a clear
};

// Where each string would sit in the 5003-slot hashed table (first slot (pixel * 16) XOR
// prefix, secondary step 5003 - slot, or 1 from slot 0). Lookups need no slots: a string is
// found exactly when it was stored since the last clear, with one exception. A stored key 0
// (pixel 0 after prefix 0) ends a probe that reaches it past the probe's first slot, and the
// probing string takes its slot, so 0 0 is forgotten and written again. Slot 0 is the first slot
// of its own probe sequence and lies on no other, so key 0 there is never reached; the slots
// matter only once key 0 is stored while slot 0 is already taken. Until then the table only
// notes whether slot 0 is taken, and it replays the strings stored so far when key 0 goes
// elsewhere.
class HashedSlots {
public:
    static constexpr int32_t kSlots = 5003;  // prime, so the secondary probe visits every slot

    // A string stored now needs Store when its first slot, (pixel * 16) XOR prefix, masked by
    // this is 0: only slot 0 matters until the slots are placed, then every slot does.
    uint32_t FirstSlotMask() const { return Placing_ ? 0u : ~0u; }

    // Call for every string that the mask selects, before it is stored, with the keys stored
    // since the clear in order. Returns true when it takes the slot of key 0, which is then forgotten.
    bool Store(int32_t pixel, int32_t prefix, std::span<const uint32_t> storedSoFar) {
        const int32_t first = (pixel << 4) ^ prefix;
        if (!Placing_) {
            if (!SlotZeroTaken_) {
                SlotZeroTaken_ = true;
                return false;
            }
            if (pixel != 0 || prefix != 0) return false;
            StartPlacing(storedSoFar);
        }
        const int32_t slot = Place(first);
        const bool takesKeyZero = slot == KeyZeroSlot_;
        if (takesKeyZero) KeyZeroSlot_ = -1;
        if (pixel == 0 && prefix == 0) KeyZeroSlot_ = slot;
        return takesKeyZero;
    }

    void Clear() {
        SlotZeroTaken_ = false;
        Placing_ = false;
    }

private:
    // The slot where the probe for a string that is not stored stops.
    int32_t Place(int32_t slot) {
        if (Taken_[size_t(slot)]) {
            const int32_t step = slot == 0 ? 1 : kSlots - slot;
            do {
                slot -= step;
                if (slot < 0) slot += kSlots;
            } while (Taken_[size_t(slot)] && slot != KeyZeroSlot_);
        }
        Taken_[size_t(slot)] = true;
        return slot;
    }

    // None of the keys stored so far is key 0: it would sit in slot 0.
    void StartPlacing(std::span<const uint32_t> storedSoFar) {
        Taken_.fill(false);
        KeyZeroSlot_ = -1;
        for (const uint32_t key : storedSoFar) Place(int32_t((key >> 12) << 4 ^ (key & 0xFFF)));
        Placing_ = true;
    }

    bool SlotZeroTaken_ = false;
    bool Placing_ = false;
    int32_t KeyZeroSlot_ = -1;
    std::array<bool, kSlots> Taken_;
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
    const int32_t firstStored = clearCode + 2;

    StringCodes codes;
    HashedSlots slots;
    // By code, since the clear: the code written as it was assigned.
    std::array<uint16_t, kCodeLimit + 1> writtenBefore;

    if (output.size() < position) output.resize(position, 0);
    CodeWriter writer(output, position);
    // Writes the codes written as firstStored..end - 1 were assigned, each at the width in force
    // then: the narrowest from firstWidth on that holds the code about to be assigned. Returns
    // the width in force after them.
    const auto writeAssigned = [&](int32_t end) {
        int32_t width = firstWidth;
        for (int32_t code = firstStored; code < end;) {
            const int32_t last = std::min(end - 1, 1 << width);
            writer.PutRun(writtenBefore.data() + code, size_t(last - code + 1), width);
            code = last + 1;
            if (code > 1 << width && width < kMaxCodeWidth) ++width;
        }
        return width;
    };

    writer.Put(static_cast<uint32_t>(clearCode), firstWidth);
    uint32_t prefix = pixels.FirstRow[0];
    assert(prefix < uint32_t(clearCode));
    int32_t nextCode = firstStored;

    // The string table first; the codes it writes are packed after each clear and at the end.
    for (size_t r = 0; r < pixels.Height; ++r) {
        const uint8_t* row = pixels.FirstRow + static_cast<ptrdiff_t>(r) * pixels.StrideBytes;
        const uint8_t* const end = row + pixels.Width;
        for (const uint8_t* next = r == 0 ? row + 1 : row; next < end; ++next) {
            const uint32_t c = *next;
            assert(c < uint32_t(clearCode));
            uint32_t code = StringCodes::kNone;
            const uint32_t slot = codes.Find(c, prefix, code);

            // Whether found or not goes without a branch, which would miss about as often as it
            // is taken: a found string extends the prefix; one not found has the prefix written,
            // takes the next code and is stored in its empty slot. Either way the slot gets its
            // code. The empty asm hides how the search ended, so that the compiler does not
            // split the loop on it.
            asm("" : "+r"(code));
            const uint32_t notFound = code == StringCodes::kNone ? ~0u : 0u;
            writtenBefore[size_t(nextCode)] = static_cast<uint16_t>(prefix);
            codes.SetKey(nextCode, c << 12 | prefix);
            if ((code | ((c << 4 ^ prefix) & slots.FirstSlotMask())) == 0) [[unlikely]] {
                const auto stored = codes.Keys(firstStored, nextCode - firstStored);
                if (slots.Store(int32_t(c), int32_t(prefix), stored)) codes.Forget(0, 0);
            }
            codes.Put(slot, code | (uint32_t(nextCode) & notFound));
            prefix = code != StringCodes::kNone ? code : c;
            nextCode += int32_t(notFound & 1);

            if (nextCode > kCodeLimit) [[unlikely]] {
                writer.Put(static_cast<uint32_t>(clearCode), writeAssigned(nextCode));
                codes.Clear();
                slots.Clear();
                nextCode = firstStored;
            }
        }
    }

    // The end code goes out at the width of the last code, without re-examining the width after
    // that code's table entry; decoders have every pixel by then.
    const int32_t width = writeAssigned(nextCode);
    writer.Put(prefix, width);
    writer.Put(static_cast<uint32_t>(endCode), width);
    return writer.Finish();
}

}  // namespace quillmere::gif

// SPDX-License-Identifier: MIT
// The string table as first specified: a key table and a code table of 5003 slots each, probed
// with the secondary step, and codes packed one bit at a time.
#include "gif/hashed_table_encoder.h"

#include <array>
#include <utility>

namespace quillmere::testing {
namespace {

// Encodes pixels as LZW codes, with the dictionary held in two parallel arrays. Each pixel extends
// the current prefix: a hit makes the stored code the new prefix, a miss emits the prefix, stores
// the longer string and restarts from the pixel. BitPacker gathers the codes, and the last prefix
// and the end code close the stream. At least one pixel is required, since the first becomes the
// initial prefix.
class BitPacker {
public:
    void Put(uint32_t code, int width) {
        for (int b = 0; b < width; ++b, ++Bits_) {
            if (Bits_ % 8 == 0) Data.push_back(0);
            Data.back() = static_cast<uint8_t>(Data.back() | ((code >> b) & 1u) << (Bits_ % 8));
        }
    }
    std::vector<uint8_t> Data;

private:
    size_t Bits_ = 0;
};

}  // namespace

HashedTableResult EncodeWithHashedTable(std::span<const uint8_t> pixels, uint8_t minCodeSize) {
    constexpr int32_t kSlots = 5003;
    const int32_t clear = 1 << minCodeSize;
    std::array<int32_t, kSlots> keys;
    std::array<int32_t, kSlots> codes{};
    keys.fill(-1);
    HashedTableResult result;
    BitPacker out;
    int width = minCodeSize + 1;
    int32_t next = clear + 2;
    out.Put(uint32_t(clear), width);
    int32_t prefix = pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
        const int32_t c = pixels[i];
        const int32_t key = c * 4096 + prefix;
        int32_t slot = (c * 16) ^ prefix;
        if (keys[size_t(slot)] == key) {
            prefix = codes[size_t(slot)];
            continue;
        }
        if (keys[size_t(slot)] >= 0) {
            // From slot 100 the step is 4903, so the probe goes to -4803 + 5003 = 200, then 300:
            // it moves on by the first slot number. Slot 0 would never move, hence its step of 1.
            const int32_t step = slot == 0 ? 1 : kSlots - slot;
            bool found = false;
            while (true) {
                slot -= step;
                if (slot < 0) slot += kSlots;
                if (keys[size_t(slot)] == key) {
                    found = true;
                    break;
                }
                // Key 0, pixel 0 after prefix 0, ends the probe as the empty mark -1 does.
                if (keys[size_t(slot)] <= 0) break;
            }
            if (found) {
                prefix = codes[size_t(slot)];
                continue;
            }
            if (keys[size_t(slot)] == 0) ++result.KeyZeroOverwrites;
        }
        out.Put(uint32_t(prefix), width);
        prefix = c;
        keys[size_t(slot)] = key;
        codes[size_t(slot)] = next;
        // Code 4096 does not fit 12 bits, so the clear goes out at the old width and the table
        // restarts; next is set one low because ++next follows.
        if (next == 4096) {
            out.Put(uint32_t(clear), width);
            keys.fill(-1);
            width = minCodeSize + 1;
            next = clear + 1;
        } else if (next == (1 << width)) {
            ++width;
        }
        ++next;
    }
    out.Put(uint32_t(prefix), width);
    out.Put(uint32_t(clear + 1), width);
    result.Data = std::move(out.Data);
    return result;
}

}  // namespace quillmere::testing

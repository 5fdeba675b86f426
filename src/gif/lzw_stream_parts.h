// SPDX-License-Identifier: MIT
// The pieces of the LZW image decoder that the split decoder reuses: the work buffer a thread
// keeps, a run of codes decoded from data gathered out of its sub-blocks, and pixels in the
// stream's order placed into rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "gif/lzw_decoder.h"

namespace quillmere::gif {

constexpr uint32_t kMaxCodes = 4096;  // 12-bit codes
constexpr int kMaxCodeWidth = 12;
constexpr size_t kReadSlack = 8;   // codes are read with one 8-byte load
constexpr size_t kCopySlack = 16;  // strings are copied in 16-byte steps, up to 15 bytes past their end

// Images use 2..8. Size 1 occurs for two-colour images and decodes by the general rule (clear 2,
// end 3, 2-bit codes at first), not as if it were 2, which would misread every stream whose
// encoder honoured the byte. Up to 11 still fits 12-bit codes; a literal above 255 is then a bad
// code, since an index is one byte.
constexpr bool DecodableMinCodeSize(uint8_t size) { return size >= 1 && size <= 11; }

// A decode's work buffer (the image's pixels in stream order), kept for the next call on this
// thread: decoding frame after frame then reuses warm memory instead of faulting in fresh pages
// each time. Buffers larger than kKeptScratchBytes are given back after the call. Data() is null
// when memory runs out.
class Scratch {
public:
    explicit Scratch(size_t size) {
        Slot& slot = ThreadSlot();
        if (slot.Size < size) {
            slot.Bytes.reset();
            slot.Size = 0;
            slot.Bytes.reset(new (std::nothrow) uint8_t[size]);
            if (slot.Bytes) slot.Size = size;
        }
        Data_ = slot.Bytes.get();
    }
    ~Scratch() {
        Slot& slot = ThreadSlot();
        if (slot.Size > kKeptScratchBytes) {
            slot.Bytes.reset();
            slot.Size = 0;
        }
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    uint8_t* Data() const { return Data_; }

    static void Release() {
        Slot& slot = ThreadSlot();
        slot.Bytes.reset();
        slot.Size = 0;
    }

private:
    static constexpr size_t kKeptScratchBytes = size_t{16} << 20;
    struct Slot {
        std::unique_ptr<uint8_t[]> Bytes;
        size_t Size = 0;
    };
    static Slot& ThreadSlot() {
        thread_local Slot slot;
        return slot;
    }

    uint8_t* Data_ = nullptr;
};

// Decodes the codes in bits [firstBit, endBit) of bytes, the sub-blocks' data gathered into one
// run (codes packed as in the stream, followed by at least 8 readable bytes), as a stream that
// starts afresh at firstBit: the start of the data or just after a clear code. out has room for
// pixels + 16 bytes; the run delivers at most `pixels` of them, and ends without an error when it
// delivers exactly that many.
GifDecodeResult DecodeGatheredLzw(const uint8_t* bytes, uint64_t firstBit, uint64_t endBit, int minCodeSize,
                                  uint8_t* out, size_t pixels);

// Copies count pixels of the stream's order, from stream pixel `first` on, to their places in
// target's rows (de-interlaced when interlaced). first + count is at most the target's pixels.
void CopyRows(const uint8_t* pixels, uint64_t first, size_t count, bool interlaced,
              const IndexTarget& target);

}  // namespace quillmere::gif

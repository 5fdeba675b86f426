// SPDX-License-Identifier: MIT
// Decodes one GIF image's LZW data into colour indices, copying each code's string from output
// already written, and de-interlaces it into the caller's rows.
#include "gif/lzw_decoder.h"
#include "gif/lzw_stream_parts.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <cstring>
#include <optional>
#include <memory>
#include <new>

#include "gif/sub_blocks.h"

namespace quillmere::gif {
namespace {

// Codes are read with one 8-byte load whose first byte must be the low one, as GIF packs them.
static_assert(std::endian::native == std::endian::little, "the code reader assumes a little-endian machine");

// Table entries hold 32-bit offsets into the output, which a GIF image's pixels always fit.
constexpr uint64_t kMaxImagePixels = uint64_t{65535} * 65535;

// A code's string lies in the output already written, at Offset..Offset+Len-1, packed as
// Offset << 32 | Len: the entry a code adds (the previous string and one byte more) is then the
// previous one plus 1, and the whole table fits the first-level cache.
using Entry = uint64_t;
constexpr Entry MakeEntry(size_t offset, size_t len) { return Entry{offset} << 32 | len; }
constexpr uint32_t LengthOf(Entry entry) { return static_cast<uint32_t>(entry); }
constexpr size_t OffsetOf(Entry entry) { return entry >> 32; }
// The codes whose string is not in the output: literals before their first use, the clear and
// end codes and literals above 255. Their length is more than any output holds, so that the one
// room check of the common path sends them to the others.
constexpr Entry kNotInOutput = MakeEntry(0, 0xFFFFFFFF);

inline void Copy16(uint8_t* dst, const uint8_t* src) {
    uint8_t chunk[16];
    std::memcpy(chunk, src, 16);
    std::memcpy(dst, chunk, 16);
}

// Copies len bytes and up to 15 more. The string ends at or before dst, so the bytes it needs
// are never ones this copy has just written.
inline void CopyString(uint8_t* dst, const uint8_t* src, size_t len) {
    Copy16(dst, src);
    if (len <= 16) [[likely]] return;
    for (size_t done = 16; done < len; done += 16) Copy16(dst + done, src + done);
}

// Pixels n codes can deliver at most: after a clear the j-th code's string has at most j bytes,
// and no string is longer than the table. Bounds the work buffer for images whose data is short.
uint64_t MaxPixelsOfCodes(uint64_t codes) {
    if (codes <= kMaxCodes) return codes * (codes + 1) / 2;
    return uint64_t{kMaxCodes} * (kMaxCodes + 1) / 2 + (codes - kMaxCodes) * kMaxCodes;
}

// The sub-block chain as a window of contiguous bytes, refilled as the LZW loop consumes it, so
// that the loop never meets a length byte and the data is never copied whole. Eight zero bytes
// follow the window's bytes for the 8-byte code reads. A chain cut short by the end of the data
// gives the bytes that are there.
class ChainWindow {
public:
    explicit ChainWindow(std::span<const uint8_t> blocks) : Blocks_(blocks) { Fill(); }

    const uint8_t* Bytes() const { return Buffer_; }
    size_t BitCount() const { return Size_ * 8; }
    size_t FirstBit() const { return 0; }

    // Keeps the bytes from bitPos's byte on, appends more of the chain and returns where bitPos
    // now is.
    size_t Refill(size_t bitPos) {
        const size_t consumed = bitPos >> 3;
        std::memmove(Buffer_, Buffer_ + consumed, Size_ - consumed);
        Size_ -= consumed;
        Fill();
        return bitPos & 7;
    }

    // Whether the chain holds data beyond the window.
    bool MoreAfterWindow() const {
        if (Pos_ >= Blocks_.size()) return false;
        return BlockLeft_ > 0 || Blocks_[Pos_] != 0;
    }

private:
    static constexpr size_t kWindowBytes = 4096;

    void Fill() {
        while (Size_ < kWindowBytes && Pos_ < Blocks_.size()) {
            if (BlockLeft_ == 0) {
                BlockLeft_ = Blocks_[Pos_++];
                if (BlockLeft_ == 0) Pos_ = Blocks_.size();  // the terminator ends the chain
                continue;
            }
            const size_t n = std::min({BlockLeft_, kWindowBytes - Size_, Blocks_.size() - Pos_});
            std::memcpy(Buffer_ + Size_, Blocks_.data() + Pos_, n);
            Size_ += n;
            Pos_ += n;
            BlockLeft_ -= n;
        }
        std::memset(Buffer_ + Size_, 0, kReadSlack);
    }

    std::span<const uint8_t> Blocks_;
    size_t Pos_ = 0;        // next length byte, or next data byte while BlockLeft_ > 0
    size_t BlockLeft_ = 0;  // data bytes of the current sub-block not yet in the window
    size_t Size_ = 0;
    uint8_t Buffer_[kWindowBytes + kReadSlack];
};

// Bits [first, end) of data already gathered out of its sub-blocks, as a window that never
// refills.
class GatheredBits {
public:
    GatheredBits(const uint8_t* bytes, size_t firstBit, size_t endBit)
        : Bytes_(bytes), FirstBit_(firstBit), EndBit_(endBit) {}

    const uint8_t* Bytes() const { return Bytes_; }
    size_t BitCount() const { return EndBit_; }
    size_t FirstBit() const { return FirstBit_; }
    size_t Refill(size_t bitPos) { return bitPos; }
    bool MoreAfterWindow() const { return false; }

private:
    const uint8_t* Bytes_;
    size_t FirstBit_;
    size_t EndBit_;
};

struct LzwOutcome {
    GifDecodeError Error = GifDecodeError::None;
    size_t Written = 0;
};

// The LZW loop over the data in the window. out has room for capacity bytes plus kCopySlack,
// or with kTightEnd for capacity bytes only, and then the strings near the end are copied
// exactly; the image wants `wanted` pixels, capacity being the smaller of that and what the
// codes can deliver. A code that is in the window, has its string in the table and whose string
// fits with room for the 16-byte copy takes the first path, with one check each; every other
// case (clear and end codes, the first code after a clear, a literal's first use, the code being
// defined, the end of the window or of the output, bad codes) falls through to the checks after
// it. State lives in locals so that the byte stores cannot make the compiler reload it.
template <bool kTightEnd, class Window>
LzwOutcome DecodeLzw(Window& window, int minCodeSize, uint8_t* out, size_t capacity,
                     size_t wanted) {
    const uint32_t clearCode = 1u << minCodeSize;
    const uint32_t endCode = clearCode + 1;
    const uint32_t literals = std::min<uint32_t>(clearCode, 256);
    // Entries below `next` are valid; one slot more than codes exist takes the entries made
    // while the table is full, unread.
    Entry table[kMaxCodes + 1];
    // Marked 8 at a time, which the compiler turns into a few wide stores; the entries marked
    // beyond the end code are defined before they are read.
    for (uint32_t c = 0; c <= endCode; c += 8) std::fill_n(table + c, 8, kNotInOutput);

    const uint8_t* bits = window.Bytes();
    size_t bitCount = window.BitCount();
    size_t bitPos = window.FirstBit();
    // Up to here a code of any width is in the window.
    ptrdiff_t anyCodeBits = static_cast<ptrdiff_t>(bitCount) - kMaxCodeWidth;
    int width = 0;
    uint32_t mask = 0;
    // Next free code; 0 while the first code after a clear (or at the start), which adds no entry,
    // is due, so that the first path never takes it. Stays at kMaxCodes while the table is full.
    uint32_t next = 0;
    // Once next reaches it, codes get one bit wider, or, at 12 bits, the table is full. Reached
    // by an increment only, so that minimum code size 1 works too: its first free code, 4,
    // already needs 3 bits, which the codes get once that code is defined.
    uint32_t growAt = 0;
    size_t at = 0;  // bytes written
    // Where a string may end for its 16-byte copy to stay inside out.
    const ptrdiff_t copyLimit =
        static_cast<ptrdiff_t>(capacity) - (kTightEnd ? static_cast<ptrdiff_t>(kCopySlack) - 1 : 0);
    Entry prev = 0;  // string of the previous code

    const auto setWidth = [&](int newWidth) {
        width = newWidth;
        mask = (1u << newWidth) - 1;
        growAt = newWidth < kMaxCodeWidth ? 1u << newWidth : kMaxCodes;
    };
    // Adds the previous string plus the first byte of the one just written, of len bytes at `at`.
    // When the table is full, codes stay 12 bits wide and nothing is added until a clear.
    const auto addEntry = [&](size_t len) {
        table[next] = prev + 1;
        prev = MakeEntry(at, len);
        at += len;
        if (++next >= growAt) [[unlikely]] {
            if (width < kMaxCodeWidth) {
                setWidth(width + 1);
            } else {
                next = kMaxCodes;
            }
        }
    };
    const auto stop = [&](GifDecodeError error) { return LzwOutcome{error, at}; };
    // A stream that delivers every pixel but lacks its end code is common and harmless.
    const auto ended = [&] { return stop(at >= wanted ? GifDecodeError::None : GifDecodeError::Truncated); };
    // A valid string that does not fit: write what fits and report the excess.
    const auto overflow = [&](const uint8_t* src) {
        std::memcpy(out + at, src, capacity - at);
        at = capacity;
        return stop(GifDecodeError::TooMuchData);
    };

    setWidth(minCodeSize + 1);
    for (;;) {
        if (static_cast<ptrdiff_t>(bitPos) > anyCodeBits) [[unlikely]] {
            if (bitPos + static_cast<size_t>(width) > bitCount) {
                bitPos = window.Refill(bitPos);
                bits = window.Bytes();
                bitCount = window.BitCount();
                anyCodeBits = static_cast<ptrdiff_t>(bitCount) - kMaxCodeWidth;
                if (bitPos + static_cast<size_t>(width) > bitCount) return ended();
            }
        }
        uint64_t word;
        std::memcpy(&word, bits + (bitPos >> 3), sizeof word);
        const uint32_t code = static_cast<uint32_t>(word >> (bitPos & 7)) & mask;
        bitPos += static_cast<size_t>(width);

        if (code < next) [[likely]] {
            const Entry entry = table[code];
            const size_t len = LengthOf(entry);
            if (static_cast<ptrdiff_t>(at + len) <= copyLimit) [[likely]] {
                CopyString(out + at, out + OffsetOf(entry), len);
                addEntry(len);
                continue;
            }
        }

        if (code == clearCode) {
            next = 0;
            setWidth(minCodeSize + 1);
            continue;
        }
        if (code == endCode) return ended();
        if (at >= wanted) {
            // Without an end code, the zero bits that pad the last byte read as a code 0.
            const bool padding = code == 0 && !window.MoreAfterWindow() &&
                                 bitPos - static_cast<size_t>(width) + 8 > bitCount;
            return stop(padding ? GifDecodeError::None : GifDecodeError::TooMuchData);
        }
        const size_t room = capacity - at;
        if (next == 0) {
            if (code >= literals) return stop(GifDecodeError::BadLzwCode);
            if (room == 0) return stop(GifDecodeError::TooMuchData);
            out[at] = static_cast<uint8_t>(code);
            table[code] = prev = MakeEntry(at, 1);
            ++at;
            next = clearCode + 2;
            continue;
        }
        if (code > next || (code >= literals && code < clearCode)) {
            return stop(GifDecodeError::BadLzwCode);
        }
        if (code == next) {
            // The code being defined: the previous string followed by its own first byte.
            const size_t prevLen = LengthOf(prev);
            const uint8_t* src = out + OffsetOf(prev);
            if (prevLen + 1 > room) return overflow(src);
            // The copy reads the previous string whole before the byte after it is written.
            if (static_cast<ptrdiff_t>(at + prevLen + 1) <= copyLimit) {
                CopyString(out + at, src, prevLen);
            } else {
                std::memcpy(out + at, src, prevLen);
            }
            out[at + prevLen] = *src;
            addEntry(prevLen + 1);
        } else if (code < literals) {
            // A literal's first use, or one near the end of the output.
            if (room == 0) return stop(GifDecodeError::TooMuchData);
            out[at] = static_cast<uint8_t>(code);
            table[code] = MakeEntry(at, 1);
            addEntry(1);
        } else {
            // A string too close to the end of the output for the 16-byte copy.
            const Entry entry = table[code];
            const uint8_t* src = out + OffsetOf(entry);
            if (LengthOf(entry) > room) return overflow(src);
            std::memcpy(out + at, src, LengthOf(entry));
            addEntry(LengthOf(entry));
        }
    }
}

// Display row of the stored row r: interlaced images store every 8th row from 0, every 8th
// from 4, every 4th from 2, then every 2nd from 1.
class RowOrder {
public:
    RowOrder(bool interlaced, int32_t height) : Interlaced_(interlaced), Height_(height) {}

    int32_t DisplayRow(int32_t stored) const {
        if (!Interlaced_) return stored;
        constexpr int32_t kStart[4] = {0, 4, 2, 1};
        constexpr int32_t kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            const int32_t rows = Height_ > kStart[pass]
                                     ? (Height_ - kStart[pass] + kStep[pass] - 1) / kStep[pass]
                                     : 0;
            if (stored < rows) return kStart[pass] + stored * kStep[pass];
            stored -= rows;
        }
        return -1;
    }

private:
    bool Interlaced_;
    int32_t Height_;
};

// Copies n bytes. Rows of small images, as many as they have rows, are copied in 16-byte steps
// (the last one ending at the row's end) without the call; longer rows go through memcpy.
inline void CopyRow(uint8_t* dst, const uint8_t* src, size_t n) {
    if (n < 16 || n > 64) {
        std::memcpy(dst, src, n);
        return;
    }
    for (size_t done = 0; done + 16 < n; done += 16) Copy16(dst + done, src + done);
    Copy16(dst + n - 16, src + n - 16);
}

}  // namespace

void CopyRows(const uint8_t* pixels, uint64_t first, size_t count, bool interlaced,
              const IndexTarget& target) {
    const uint64_t width = static_cast<uint64_t>(target.Width);
    const RowOrder order(interlaced, target.Height);
    auto stored = static_cast<int32_t>(first / width);
    size_t column = static_cast<size_t>(first % width);
    for (; count > 0; ++stored, column = 0) {
        const size_t n = std::min<size_t>(count, width - column);
        const int32_t y = order.DisplayRow(stored);
        CopyRow(target.Base + static_cast<ptrdiff_t>(y) * target.StrideBytes + column, pixels, n);
        pixels += n;
        count -= n;
    }
}

GifDecodeResult DecodeGatheredLzw(const uint8_t* bytes, uint64_t firstBit, uint64_t endBit,
                                  int minCodeSize, uint8_t* out, size_t pixels) {
    GatheredBits window(bytes, firstBit, endBit);
    const LzwOutcome outcome = DecodeLzw<false>(window, minCodeSize, out, pixels, pixels);
    return {outcome.Error, outcome.Written};
}

std::string_view to_string(GifDecodeError error) {
    switch (error) {
        case GifDecodeError::None: return "none";
        case GifDecodeError::Truncated: return "truncated";
        case GifDecodeError::BadMinCodeSize: return "bad minimum code size";
        case GifDecodeError::BadLzwCode: return "bad LZW code";
        case GifDecodeError::TooMuchData: return "too much data";
        case GifDecodeError::NoMemory: return "no memory";
    }
    return "unknown";
}

namespace {

// Moves the stored rows, packed from bits on, to their places in the bottom-up rows of stride
// bytes: first spread to the stride (from the last row back, so no row is overwritten before it
// moves), padding zeroed, then each row into its display place, with rows held aside: in pairs
// swapped end for end when the image is not interlaced, else by following the cycles of the row
// order.
void PlaceRowsInPlace(uint8_t* bits, int32_t width, int32_t height, int32_t strideBytes,
                      bool interlaced) {
    const size_t w = size_t(width);
    const size_t stride = size_t(strideBytes);
    if (stride != w) {
        for (size_t r = size_t(height); r-- > 0;) {
            std::memmove(bits + r * stride, bits + r * w, w);
            std::memset(bits + r * stride + w, 0, stride - w);
        }
    }
    // Two rows held aside: the one on its way and the one it displaces.
    static thread_local uint8_t held[2][65536];
    if (!interlaced) {
        // Stored row r goes to place height - 1 - r, so no record of moved rows is needed.
        for (size_t low = 0, high = size_t(height) - 1; low < high; ++low, --high) {
            std::memcpy(held[0], bits + low * stride, w);
            std::memcpy(bits + low * stride, bits + high * stride, w);
            std::memcpy(bits + high * stride, held[0], w);
        }
        return;
    }
    const RowOrder order(interlaced, height);
    const auto placeOf = [&](int32_t stored) { return height - 1 - order.DisplayRow(stored); };
    std::bitset<65536> placed;
    for (int32_t start = 0; start < height; ++start) {
        if (placed[size_t(start)] || placeOf(start) == start) continue;
        uint8_t* moving = held[0];
        uint8_t* displaced = held[1];
        std::memcpy(moving, bits + size_t(start) * stride, w);
        int32_t at = start;
        do {
            at = placeOf(at);
            uint8_t* row = bits + size_t(at) * stride;
            std::memcpy(displaced, row, w);
            std::memcpy(row, moving, w);
            std::swap(moving, displaced);
            placed[size_t(at)] = true;
        } while (at != start);
    }
}

// The checks both entries make; nothing when the data can be decoded.
std::optional<GifDecodeResult> Unusable(std::span<const uint8_t> data, int32_t width, int32_t height,
                                        const uint8_t* base) {
    if (data.empty()) return GifDecodeResult{GifDecodeError::Truncated, 0};
    if (!DecodableMinCodeSize(data[0])) return GifDecodeResult{GifDecodeError::BadMinCodeSize, 0};
    if (base == nullptr || width <= 0 || height <= 0) return GifDecodeResult{};
    return std::nullopt;
}

// Pixels the codes of the data can deliver, at most `wanted` and no more than a GIF image has.
uint64_t CapacityFor(std::span<const uint8_t> blocks, int minCodeSize, uint64_t wanted) {
    const uint64_t dataBytes = gif::WalkSubBlocks(blocks, 0).DataBytes;
    return std::min({wanted, kMaxImagePixels,
                     MaxPixelsOfCodes(dataBytes * 8 / static_cast<uint64_t>(minCodeSize + 1))});
}

}  // namespace

GifDecodeResult DecodeGifImageData(std::span<const uint8_t> data, bool interlaced,
                                   const IndexTarget& target) {
    if (const auto unusable = Unusable(data, target.Width, target.Height, target.Base)) return *unusable;
    const int minCodeSize = data[0];
    const std::span<const uint8_t> blocks = data.subspan(1);
    const uint64_t wanted = uint64_t(target.Width) * uint64_t(target.Height);
    const uint64_t capacity = CapacityFor(blocks, minCodeSize, wanted);

    const Scratch pixels(capacity + kCopySlack);
    if (!pixels.Data()) return {GifDecodeError::NoMemory, 0};
    ChainWindow window(blocks);
    const LzwOutcome outcome =
        DecodeLzw<false>(window, minCodeSize, pixels.Data(), capacity, wanted);
    CopyRows(pixels.Data(), 0, outcome.Written, interlaced, target);
    return {outcome.Error, outcome.Written};
}

GifDecodeResult DecodeGifImageInPlace(std::span<const uint8_t> data, bool interlaced, uint8_t* bits,
                                      int32_t width, int32_t height, int32_t strideBytes) {
    const std::optional<GifDecodeResult> unusable = Unusable(data, width, height, bits);
    const bool surface = bits != nullptr && width > 0 && height > 0 && strideBytes >= width;
    // Data that cannot be decoded delivers no pixel, and the rows end 0 as for any other.
    if (unusable && surface) std::memset(bits, 0, size_t(strideBytes) * size_t(height));
    if (unusable) return *unusable;
    if (!surface) return {};
    const int minCodeSize = data[0];
    const std::span<const uint8_t> blocks = data.subspan(1);
    const uint64_t wanted = uint64_t(width) * uint64_t(height);
    ChainWindow window(blocks);
    const LzwOutcome outcome =
        DecodeLzw<true>(window, minCodeSize, bits, CapacityFor(blocks, minCodeSize, wanted), wanted);
    std::memset(bits + outcome.Written, 0, wanted - outcome.Written);
    PlaceRowsInPlace(bits, width, height, strideBytes, interlaced);
    return {outcome.Error, outcome.Written};
}

void ReleaseDecodeBuffer() { Scratch::Release(); }

}  // namespace quillmere::gif

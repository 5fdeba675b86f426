// SPDX-License-Identifier: MIT
// The specialised loops of unscaled block copies, one per pair of formats and raster op.
#include "platform/gdi_kernels.h"

#include <bit>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quillmere::platform::gdi_detail {
namespace {

static_assert(std::endian::native == std::endian::little, "the DIB formats are little-endian");

constexpr uint32_t kTopByte = ~kColorBits;

template <RasterOp Op>
using OpTag = std::integral_constant<RasterOp, Op>;

template <class Fn>
void WithOp(RasterOp op, Fn&& fn) {
    switch (op) {
        case RasterOp::Copy:
            fn(OpTag<RasterOp::Copy>{});
            break;
        case RasterOp::And:
            fn(OpTag<RasterOp::And>{});
            break;
        case RasterOp::Paint:
            fn(OpTag<RasterOp::Paint>{});
            break;
    }
}

// A colour prepared for combining into a 32-bit pixel whose top byte stays as it is.
template <RasterOp Op>
constexpr uint32_t Prepared32(uint32_t color) {
    return Op == RasterOp::And ? (color | kTopByte) : color;
}

template <RasterOp Op>
inline uint32_t Combine32(uint32_t pixel, uint32_t prepared) {
    if constexpr (Op == RasterOp::Copy) return (pixel & kTopByte) | prepared;
    if constexpr (Op == RasterOp::And) return pixel & prepared;
    return pixel | prepared;
}

template <RasterOp Op, class Word>
inline Word CombineWord(Word old, Word value) {
    if constexpr (Op == RasterOp::Copy) return value;
    if constexpr (Op == RasterOp::And) return old & value;
    return old | value;
}

template <RasterOp Op>
inline void CombineByte(uint8_t& byte, uint8_t value) {
    byte = CombineWord<Op>(byte, value);
}

template <RasterOp Op>
inline void CombineBit(uint8_t* row, int32_t x, uint32_t bit) {
    const auto mask = static_cast<uint8_t>(0x80u >> (x & 7));
    uint8_t& byte = row[x >> 3];
    if constexpr (Op == RasterOp::Copy)
        byte = static_cast<uint8_t>(bit ? byte | mask : byte & ~mask);
    if constexpr (Op == RasterOp::And) byte = static_cast<uint8_t>(bit ? byte : byte & ~mask);
    if constexpr (Op == RasterOp::Paint) byte = static_cast<uint8_t>(bit ? byte | mask : byte);
}

// The bit of each index (bit i & 7 of byte i >> 3), for looking 32 indices up at once.
struct IndexBits {
    alignas(16) uint8_t Bytes[32];
};

template <class RowFn>
void ForEachRow(const BlockRun& run, RowFn&& row) {
    const uint8_t* s = run.SrcRow;
    uint8_t* d = run.DstRow;
    for (int32_t r = 0; r < run.Rows; ++r, s += run.SrcStep, d += run.DstStep) row(s, d);
}

// ---- Equal byte formats ----------------------------------------------------------------------

template <RasterOp Op>
void SameBytesRow(const uint8_t* s, uint8_t* d, size_t bytes) {
    if constexpr (Op == RasterOp::Copy) {
        std::memcpy(d, s, bytes);
    } else {
        for (size_t k = 0; k < bytes; ++k) CombineByte<Op>(d[k], s[k]);
    }
}

// A mirrored run: s is the first source pixel, the run goes left from it. Indices are copied
// eight at a time with their byte order reversed.
template <RasterOp Op, size_t Bpp>
void SameBytesReversedRow(const uint8_t* s, uint8_t* d, int32_t count) {
    int32_t k = 0;
    if constexpr (Bpp == 1 && Op == RasterOp::Copy) {
        for (; count - k >= 8; k += 8) {
            uint64_t eight;
            std::memcpy(&eight, s - k - 7, 8);
            eight = __builtin_bswap64(eight);
            std::memcpy(d + k, &eight, 8);
        }
    }
    constexpr auto kStep = static_cast<ptrdiff_t>(Bpp);
    for (; k < count; ++k) {
        uint8_t* const to = d + kStep * k;
        const uint8_t* const from = s - kStep * k;
        for (size_t b = 0; b < Bpp; ++b) CombineByte<Op>(to[b], from[b]);
    }
}

// ---- 1 bit onto 32 ---------------------------------------------------------------------------

// Eight pixels per source byte; a byte whose colours all leave the destination as it is (white
// under AND, black under OR) is skipped.
template <RasterOp Op>
void OneTo32Row(const uint8_t* srcRow, int32_t sx, uint32_t* d, int32_t count,
                const uint32_t (&pair)[2]) {
    constexpr uint32_t kNeutral = Op == RasterOp::And ? UINT32_MAX : 0;
    const bool skipZeros = Op != RasterOp::Copy && pair[0] == kNeutral;
    const bool skipOnes = Op != RasterOp::Copy && pair[1] == kNeutral;
    const uint8_t* p = srcRow + (sx >> 3);
    const int shift = sx & 7;
    int32_t k = 0;
    for (; count - k >= 8; k += 8, ++p) {
        // Both bytes hold pixels of this run, so neither read leaves the row.
        const uint32_t byte =
            shift == 0 ? uint32_t{p[0]} : ((uint32_t{p[0]} << shift) | (uint32_t{p[1]} >> (8 - shift))) & 0xFFu;
        if ((byte == 0 && skipZeros) || (byte == 0xFF && skipOnes)) continue;
        for (int j = 0; j < 8; ++j)
            d[k + j] = Combine32<Op>(d[k + j], pair[(byte >> (7 - j)) & 1u]);
    }
    for (; k < count; ++k) d[k] = Combine32<Op>(d[k], pair[BitAt(srcRow, sx + k)]);
}

// ---- 24 bits onto 32 -------------------------------------------------------------------------

#if defined(__x86_64__)
bool HasByteShuffles() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

// Sixteen 24-bit pixels spread into four registers of four 32-bit pixels (top bytes zero): three
// loads that stay inside the 48 bytes, four byte shuffles.
struct Spread16 {
    __m128i Pixels[4];
};
__attribute__((target("ssse3"))) inline Spread16 Spread24(const uint8_t* s) {
    const __m128i spread =
        _mm_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
    return Spread16{{
        _mm_shuffle_epi8(v0, spread),
        _mm_shuffle_epi8(_mm_alignr_epi8(v1, v0, 12), spread),
        _mm_shuffle_epi8(_mm_alignr_epi8(v2, v1, 8), spread),
        _mm_shuffle_epi8(_mm_srli_si128(v2, 4), spread),
    }};
}

// Returns the number of pixels done (a multiple of 16); the caller finishes the rest.
template <RasterOp Op>
__attribute__((target("ssse3"))) int32_t TwentyFourTo32Shuffled(const uint8_t* s, uint32_t* d,
                                                                int32_t count) {
    const __m128i topByte = _mm_set1_epi32(static_cast<int32_t>(kTopByte));
    int32_t k = 0;
    for (; count - k >= 16; k += 16, s += 48) {
        const Spread16 spread = Spread24(s);
        for (int q = 0; q < 4; ++q) {
            auto* out = reinterpret_cast<__m128i*>(d + k + 4 * q);
            const __m128i old = _mm_loadu_si128(out);
            const __m128i pixels = spread.Pixels[q];
            __m128i combined;
            if constexpr (Op == RasterOp::Copy)
                combined = _mm_or_si128(_mm_and_si128(old, topByte), pixels);
            if constexpr (Op == RasterOp::And)
                combined = _mm_and_si128(old, _mm_or_si128(pixels, topByte));
            if constexpr (Op == RasterOp::Paint) combined = _mm_or_si128(old, pixels);
            _mm_storeu_si128(out, combined);
        }
    }
    return k;
}

// Sixteen bits of a mask row from bit x on, bit x as bit 15. Reads only the bytes that hold them.
inline uint32_t SixteenBits(const uint8_t* row, int32_t x) {
    const uint8_t* p = row + (x >> 3);
    const int shift = x & 7;
    const uint32_t two = (static_cast<uint32_t>(p[0]) << 8) | p[1];
    if (shift == 0) return two;
    return (((two << 8) | p[2]) >> (8 - shift)) & 0xFFFFu;
}

bool HasWideVectors() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// For each byte of mask bits, the eight 32-bit words that a pixel is ANDed with before the source
// is ORed on: all ones where the bit is 1 (the OR keeps the destination), the top byte alone where
// it is 0 (the source replaces the colour).
struct KeepWords {
    alignas(32) uint32_t Words[256][8];
};
constexpr KeepWords MakeKeepWords() {
    KeepWords keep{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        for (uint32_t j = 0; j < 8; ++j)
            keep.Words[byte][j] = ((byte >> (7 - j)) & 1u) != 0 ? UINT32_MAX : kTopByte;
    }
    return keep;
}
constexpr KeepWords kKeepWords = MakeKeepWords();

// Eight 24-bit pixels spread into one register of 32-bit pixels (top bytes zero): their 24 bytes
// loaded as two overlapping halves of 16, bytes 0-15 and 8-23, so that nothing past the pixels is
// read; each half spreads its four pixels to words.
__attribute__((target("avx2"))) inline __m256i SpreadEight24(const uint8_t* s) {
    const __m256i spread =
        _mm256_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128, 4, 5, 6,
                         -128, 7, 8, 9, -128, 10, 11, 12, -128, 13, 14, 15, -128);
    const __m256i packed = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8)), 1);
    return _mm256_shuffle_epi8(packed, spread);
}

// Eight pixels per register. Returns the number of pixels done (a multiple of 16); the caller
// finishes the rest.
__attribute__((target("avx2"))) int32_t MaskedWide(const uint8_t* s, const uint8_t* maskRow,
                                                   int32_t maskX, uint32_t* d, int32_t count) {
    int32_t k = 0;
    for (; count - k >= 16; k += 16, s += 48) {
        const uint32_t bits = SixteenBits(maskRow, maskX + k);
        for (int half = 0; half < 2; ++half) {
            const __m256i pixels = SpreadEight24(s + 24 * half);
            const __m256i keep = _mm256_load_si256(reinterpret_cast<const __m256i*>(
                kKeepWords.Words[(bits >> (8 - 8 * half)) & 0xFF]));
            auto* out = reinterpret_cast<__m256i*>(d + k + 8 * half);
            _mm256_storeu_si256(
                out, _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(out), keep), pixels));
        }
    }
    return k;
}

// The unmasked copy, eight pixels per register.
template <RasterOp Op>
__attribute__((target("avx2"))) int32_t TwentyFourTo32Wide(const uint8_t* s, uint32_t* d,
                                                           int32_t count) {
    const __m256i topByte = _mm256_set1_epi32(static_cast<int32_t>(kTopByte));
    int32_t k = 0;
    for (; count - k >= 8; k += 8, s += 24) {
        const __m256i pixels = SpreadEight24(s);
        auto* out = reinterpret_cast<__m256i*>(d + k);
        const __m256i old = _mm256_loadu_si256(out);
        __m256i combined;
        if constexpr (Op == RasterOp::Copy)
            combined = _mm256_or_si256(_mm256_and_si256(old, topByte), pixels);
        if constexpr (Op == RasterOp::And)
            combined = _mm256_and_si256(old, _mm256_or_si256(pixels, topByte));
        if constexpr (Op == RasterOp::Paint) combined = _mm256_or_si256(old, pixels);
        _mm256_storeu_si256(out, combined);
    }
    return k;
}

// 8 bits onto 1, 32 pixels a step from a byte-aligned destination: each index's byte of the bit
// set is picked by two 16-entry shuffles, its bit tested, and the 32 results gathered into four
// bytes, first pixel in the high bit. Returns the number of pixels done.
template <RasterOp Op>
__attribute__((target("avx2"))) int32_t EightTo1Wide(const uint8_t* s, uint8_t* d, int32_t count,
                                                     const IndexBits& bits) {
    const __m256i lowBytes =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(bits.Bytes)));
    const __m256i highBytes = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(bits.Bytes + 16)));
    const __m256i bitOf =
        _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16,
                         32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    // Movemask puts a group's first pixel in bit 0 of its byte; reversing each group of eight
    // first puts it in bit 7.
    const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,
                                             7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    const __m256i fifteen = _mm256_set1_epi8(15);
    const __m256i seven = _mm256_set1_epi8(7);
    int32_t k = 0;
    for (; count - k >= 32; k += 32) {
        const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + k));
        // Bits 3-6 of each index (the 16-bit shift's spill into bits 5-7 is masked off); bit 7
        // chooses the half of the set.
        const __m256i byteOf = _mm256_and_si256(_mm256_srli_epi16(index, 3), fifteen);
        const __m256i setByte = _mm256_blendv_epi8(_mm256_shuffle_epi8(lowBytes, byteOf),
                                                   _mm256_shuffle_epi8(highBytes, byteOf), index);
        const __m256i bit = _mm256_shuffle_epi8(bitOf, _mm256_and_si256(index, seven));
        const __m256i set = _mm256_cmpeq_epi8(_mm256_and_si256(setByte, bit), bit);
        const auto packed =
            static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_shuffle_epi8(set, reverse)));
        uint8_t* out = d + k / 8;
        uint32_t old;
        std::memcpy(&old, out, 4);
        const uint32_t word = CombineWord<Op>(old, packed);
        std::memcpy(out, &word, 4);
    }
    return k;
}
#endif

// Four pixels at a time through whole words, after the shuffling loop where the processor has one.
template <RasterOp Op>
void TwentyFourTo32Row(const uint8_t* s, uint32_t* d, int32_t count) {
    int32_t k = 0;
#if defined(__x86_64__)
    if (HasWideVectors()) {
        k = TwentyFourTo32Wide<Op>(s, d, count);
    } else if (HasByteShuffles()) {
        k = TwentyFourTo32Shuffled<Op>(s, d, count);
    }
    s += 3 * static_cast<ptrdiff_t>(k);
#endif
    for (; count - k >= 4; k += 4, s += 12) {
        uint64_t low;
        uint32_t high;
        std::memcpy(&low, s, 8);
        std::memcpy(&high, s + 8, 4);
        const auto p0 = static_cast<uint32_t>(low) & kColorBits;
        const auto p1 = static_cast<uint32_t>(low >> 24) & kColorBits;
        const auto p2 = static_cast<uint32_t>((low >> 48) | (uint64_t{high} << 16)) & kColorBits;
        const uint32_t p3 = high >> 8;
        d[k] = Combine32<Op>(d[k], Prepared32<Op>(p0));
        d[k + 1] = Combine32<Op>(d[k + 1], Prepared32<Op>(p1));
        d[k + 2] = Combine32<Op>(d[k + 2], Prepared32<Op>(p2));
        d[k + 3] = Combine32<Op>(d[k + 3], Prepared32<Op>(p3));
    }
    for (; k < count; ++k, s += 3) d[k] = Combine32<Op>(d[k], Prepared32<Op>(Color24(s)));
}

void MaskedRow(const uint8_t* s, const uint8_t* maskRow, int32_t maskX, uint32_t* d,
               int32_t count) {
    int32_t k = 0;
#if defined(__x86_64__)
    if (HasWideVectors()) {
        k = MaskedWide(s, maskRow, maskX, d, count);
        s += 3 * static_cast<ptrdiff_t>(k);
    }
#endif
    for (; k < count; ++k, s += 3) {
        const uint32_t keep = BitAt(maskRow, maskX + k) ? UINT32_MAX : kTopByte;
        d[k] = (d[k] & keep) | Color24(s);
    }
}

// ---- 8 bits onto 32 and 24 -------------------------------------------------------------------

#if defined(__x86_64__)
// The colours of eight indices (read as one word, first index lowest) in one register, each
// looked up with its own load: on processors whose gathers are slow, inserting the loads is
// faster, and where gathers are fast it is as fast.
__attribute__((target("avx2"))) inline __m256i EightColors(uint64_t indices, const uint32_t* colors) {
    const auto at = [&](int j) { return static_cast<int>(colors[(indices >> (8 * j)) & 0xFF]); };
    __m128i low = _mm_cvtsi32_si128(at(0));
    low = _mm_insert_epi32(low, at(1), 1);
    low = _mm_insert_epi32(low, at(2), 2);
    low = _mm_insert_epi32(low, at(3), 3);
    __m128i high = _mm_cvtsi32_si128(at(4));
    high = _mm_insert_epi32(high, at(5), 1);
    high = _mm_insert_epi32(high, at(6), 2);
    high = _mm_insert_epi32(high, at(7), 3);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

template <RasterOp Op>
__attribute__((target("avx2"))) inline __m256i Combine32Wide(__m256i old, __m256i prepared) {
    if constexpr (Op == RasterOp::Copy)
        return _mm256_or_si256(_mm256_and_si256(old, _mm256_set1_epi32(static_cast<int>(kTopByte))),
                               prepared);
    if constexpr (Op == RasterOp::And) return _mm256_and_si256(old, prepared);
    return _mm256_or_si256(old, prepared);
}

template <RasterOp Op>
__attribute__((target("avx2"))) inline __m128i CombineWide(__m128i old, __m128i value) {
    if constexpr (Op == RasterOp::Copy) return value;
    if constexpr (Op == RasterOp::And) return _mm_and_si128(old, value);
    return _mm_or_si128(old, value);
}

// Eight pixels per register. Returns the number of pixels done (a multiple of 8).
template <RasterOp Op>
__attribute__((target("avx2"))) int32_t EightTo32Wide(const uint8_t* s, uint32_t* d, int32_t count,
                                                      const uint32_t* prepared) {
    int32_t k = 0;
    for (; count - k >= 8; k += 8) {
        uint64_t indices;
        std::memcpy(&indices, s + k, 8);
        auto* out = reinterpret_cast<__m256i*>(d + k);
        _mm256_storeu_si256(
            out, Combine32Wide<Op>(_mm256_loadu_si256(out), EightColors(indices, prepared)));
    }
    return k;
}

// Sixteen pixels per step: their colours packed from words to three bytes within each half of
// two registers, then the four runs of twelve bytes joined into three stores of sixteen. Returns
// the number of pixels done (a multiple of 16).
template <RasterOp Op>
__attribute__((target("avx2"))) int32_t EightTo24Wide(const uint8_t* s, uint8_t* d, int32_t count,
                                                      const uint32_t* colors) {
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128,
                                          -128, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128,
                                          -128, -128);
    int32_t k = 0;
    for (; count - k >= 16; k += 16, d += 48) {
        uint64_t first;
        uint64_t second;
        std::memcpy(&first, s + k, 8);
        std::memcpy(&second, s + k + 8, 8);
        const __m256i a = _mm256_shuffle_epi8(EightColors(first, colors), pack);
        const __m256i b = _mm256_shuffle_epi8(EightColors(second, colors), pack);
        const __m128i p0 = _mm256_castsi256_si128(a);
        const __m128i p1 = _mm256_extracti128_si256(a, 1);
        const __m128i p2 = _mm256_castsi256_si128(b);
        const __m128i p3 = _mm256_extracti128_si256(b, 1);
        const __m128i words[3] = {_mm_or_si128(p0, _mm_slli_si128(p1, 12)),
                                  _mm_or_si128(_mm_srli_si128(p1, 4), _mm_slli_si128(p2, 8)),
                                  _mm_or_si128(_mm_srli_si128(p2, 8), _mm_slli_si128(p3, 4))};
        for (int q = 0; q < 3; ++q) {
            auto* out = reinterpret_cast<__m128i*>(d + 16 * q);
            __m128i old = _mm_setzero_si128();
            if constexpr (Op != RasterOp::Copy) old = _mm_loadu_si128(out);
            _mm_storeu_si128(out, CombineWide<Op>(old, words[q]));
        }
    }
    return k;
}
#endif

template <RasterOp Op>
void EightTo32Row(const uint8_t* s, uint32_t* d, int32_t count, const uint32_t* prepared) {
    int32_t k = 0;
#if defined(__x86_64__)
    if (HasWideVectors()) k = EightTo32Wide<Op>(s, d, count, prepared);
#endif
    for (; k < count; ++k) d[k] = Combine32<Op>(d[k], prepared[s[k]]);
}

// Four pixels per step, built in registers and stored whole as 8 + 4 bytes: a staging array
// would make the stores forward badly into wider loads. The table's colours have a zero top
// byte, so neighbours can be ORed together.
template <RasterOp Op>
void EightTo24Row(const uint8_t* s, uint8_t* d, int32_t count, const uint32_t* colors) {
    int32_t k = 0;
#if defined(__x86_64__)
    if (HasWideVectors()) {
        k = EightTo24Wide<Op>(s, d, count, colors);
        d += 3 * static_cast<ptrdiff_t>(k);
    }
#endif
    for (; count - k >= 4; k += 4, d += 12) {
        const uint32_t c0 = colors[s[k]];
        const uint32_t c1 = colors[s[k + 1]];
        const uint32_t c2 = colors[s[k + 2]];
        const uint32_t c3 = colors[s[k + 3]];
        uint64_t low = c0 | (uint64_t{c1} << 24) | (uint64_t{c2} << 48);
        uint32_t high = (c2 >> 16) | (c3 << 8);
        if constexpr (Op != RasterOp::Copy) {
            uint64_t oldLow;
            uint32_t oldHigh;
            std::memcpy(&oldLow, d, 8);
            std::memcpy(&oldHigh, d + 8, 4);
            low = CombineWord<Op>(oldLow, low);
            high = CombineWord<Op>(oldHigh, high);
        }
        std::memcpy(d, &low, 8);
        std::memcpy(d + 8, &high, 4);
    }
    for (; k < count; ++k, d += 3) {
        const uint32_t color = colors[s[k]];
        CombineByte<Op>(d[0], static_cast<uint8_t>(color));
        CombineByte<Op>(d[1], static_cast<uint8_t>(color >> 8));
        CombineByte<Op>(d[2], static_cast<uint8_t>(color >> 16));
    }
}

// ---- 8 bits onto 1 ---------------------------------------------------------------------------

// Each index's bit from a table; eight pixels make one destination byte. Once the destination
// is byte-aligned the wide loop runs where the processor has it.
template <RasterOp Op>
void EightTo1Row(const uint8_t* s, uint8_t* d, int32_t dx, int32_t count, const uint8_t* bits,
                 const IndexBits& bitSet) {
    int32_t k = 0;
    for (; k < count && ((dx + k) & 7) != 0; ++k) CombineBit<Op>(d, dx + k, bits[s[k]]);
#if defined(__x86_64__)
    if (HasWideVectors()) k += EightTo1Wide<Op>(s + k, d + ((dx + k) >> 3), count - k, bitSet);
#else
    static_cast<void>(bitSet);
#endif
    for (; count - k >= 8; k += 8) {
        uint64_t eight;
        std::memcpy(&eight, s + k, 8);
        uint32_t byte = 0;
        for (int j = 0; j < 8; ++j) byte |= uint32_t{bits[(eight >> (8 * j)) & 0xFF]} << (7 - j);
        CombineByte<Op>(d[(dx + k) >> 3], static_cast<uint8_t>(byte));
    }
    for (; k < count; ++k) CombineBit<Op>(d, dx + k, bits[s[k]]);
}

}  // namespace

bool CopyBlockFast(const BlockRun& run, int32_t srcBits, int32_t dstBits, bool sameBytes,
                   const std::array<uint32_t, 256>& lookup, RasterOp op) {
    if (run.Reversed && !sameBytes) return false;
    const int32_t n = run.Count;
    const ptrdiff_t sx = run.SrcX;
    const ptrdiff_t dx = run.DstX;
    bool done = true;
    WithOp(op, [&](auto tag) {
        constexpr RasterOp Op = decltype(tag)::value;
        if (sameBytes && run.Reversed && srcBits == 8) {
            ForEachRow(run, [&](const uint8_t* s, uint8_t* d) {
                SameBytesReversedRow<Op, 1>(s + sx, d + dx, n);
            });
        } else if (sameBytes && run.Reversed) {
            ForEachRow(run, [&](const uint8_t* s, uint8_t* d) {
                SameBytesReversedRow<Op, 3>(s + 3 * sx, d + 3 * dx, n);
            });
        } else if (sameBytes) {
            const auto bpp = static_cast<size_t>(srcBits / 8);
            ForEachRow(run, [&](const uint8_t* s, uint8_t* d) {
                SameBytesRow<Op>(s + bpp * static_cast<size_t>(sx),
                                 d + bpp * static_cast<size_t>(dx), bpp * static_cast<size_t>(n));
            });
        } else if (dstBits == 32 && srcBits == 1) {
            const uint32_t pair[2] = {Prepared32<Op>(lookup[0]), Prepared32<Op>(lookup[1])};
            ForEachRow(run, [&](const uint8_t* s, uint8_t* d) {
                OneTo32Row<Op>(s, run.SrcX, reinterpret_cast<uint32_t*>(d) + dx, n, pair);
            });
        } else if (dstBits == 32 && srcBits == 8) {
            std::array<uint32_t, 256> prepared;
            for (size_t i = 0; i < 256; ++i) prepared[i] = Prepared32<Op>(lookup[i]);
            ForEachRow(run, [&](const uint8_t* s, uint8_t* d) {
                EightTo32Row<Op>(s + sx, reinterpret_cast<uint32_t*>(d) + dx, n, prepared.data());
            });
        } else if (dstBits == 32 && srcBits == 24) {
            ForEachRow(run, [&](const uint8_t* s, uint8_t* d) {
                TwentyFourTo32Row<Op>(s + 3 * sx, reinterpret_cast<uint32_t*>(d) + dx, n);
            });
        } else if (dstBits == 24 && srcBits == 8) {
            ForEachRow(run, [&](const uint8_t* s, uint8_t* d) {
                EightTo24Row<Op>(s + sx, d + 3 * dx, n, lookup.data());
            });
        } else if (dstBits == 1 && srcBits == 8) {
            std::array<uint8_t, 256> bits;
            IndexBits bitSet{};
            for (size_t i = 0; i < 256; ++i) {
                bits[i] = static_cast<uint8_t>(lookup[i] & 1u);
                bitSet.Bytes[i >> 3] =
                    static_cast<uint8_t>(bitSet.Bytes[i >> 3] | bits[i] << (i & 7));
            }
            ForEachRow(run, [&](const uint8_t* s, uint8_t* d) {
                EightTo1Row<Op>(s + sx, d, run.DstX, n, bits.data(), bitSet);
            });
        } else {
            done = false;
        }
    });
    return done;
}

void MaskedCopy24To32(const BlockRun& run, const uint8_t* maskRow, ptrdiff_t maskStep,
                      int32_t maskX) {
    const ptrdiff_t sx = run.SrcX;
    ForEachRow(run, [&](const uint8_t* s, uint8_t* d) {
        MaskedRow(s + 3 * sx, maskRow, maskX, reinterpret_cast<uint32_t*>(d) + run.DstX, run.Count);
        maskRow += maskStep;
    });
}

}  // namespace quillmere::platform::gdi_detail

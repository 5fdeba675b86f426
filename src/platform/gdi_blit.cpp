// Block copies between views: clipping, mirroring, nearest-pixel stretching and the fast row loops.
#include "platform/gdi_blit.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/gdi_rows.h"

namespace quillmere::platform::gdi_detail {
namespace {

// The destination pixels of one axis that a copy writes, each with its source coordinate.
struct AxisMap {
    int32_t First = 0;            // destination view coordinate of Source[0]'s pixel
    std::vector<int32_t> Source;  // source view coordinate of each written pixel
    bool Contiguous = false;      // Source[k] == Source[0] + k
    bool Reversed = false;        // Source[k] == Source[0] - k (a mirror at equal size)
    int32_t Count() const { return static_cast<int32_t>(Source.size()); }
};

// Nearest pixel: destination pixel i samples the source at the centre of its footprint. Pixels
// outside the clip, or whose source is outside the source view, are not written; the mapping is
// monotone, so the written ones are one run.
void MapAxis(const AxisSpan& d, int32_t clipLow, int32_t clipHigh, const AxisSpan& s,
             int32_t sourceLimit, AxisMap& out) {
    out.Source.clear();
    const int64_t low = std::max<int64_t>(0, clipLow - d.Start);
    const int64_t high = std::min<int64_t>(d.Size, clipHigh - d.Start);
    if (low >= high) return;
    const bool mirror = d.Reversed != s.Reversed;
    const bool sameSize = d.Size == s.Size;
    out.Contiguous = sameSize && !mirror;
    out.Reversed = sameSize && mirror;
    out.Source.reserve(static_cast<size_t>(high - low));
    for (int64_t i = low; i < high; ++i) {
        int64_t offset = sameSize ? i : ((2 * i + 1) * s.Size) / (2 * d.Size);
        if (mirror) offset = s.Size - 1 - offset;
        const int64_t x = s.Start + offset;
        if (x < 0 || x >= sourceLimit) {
            if (!out.Source.empty()) break;
            continue;
        }
        if (out.Source.empty()) out.First = static_cast<int32_t>(d.Start + i);
        out.Source.push_back(static_cast<int32_t>(x));
    }
}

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
    return Op == RasterOp::And ? (color | ~kColorBits) : color;
}

template <RasterOp Op>
inline uint32_t Combine32(uint32_t pixel, uint32_t prepared) {
    if constexpr (Op == RasterOp::Copy) return (pixel & ~kColorBits) | prepared;
    if constexpr (Op == RasterOp::And) return pixel & prepared;
    return pixel | prepared;
}

template <RasterOp Op>
inline void CombineByte(uint8_t& byte, uint8_t value) {
    if constexpr (Op == RasterOp::Copy) byte = value;
    if constexpr (Op == RasterOp::And) byte &= value;
    if constexpr (Op == RasterOp::Paint) byte |= value;
}

// 1 bit to 32: eight pixels per source byte through a table of the byte's eight colours. A byte
// whose colours leave the destination as it is (white under AND, black under OR) is skipped.
template <RasterOp Op>
class OneTo32 {
public:
    explicit OneTo32(const std::array<uint32_t, 256>& lookup) {
        Pair_[0] = Prepared32<Op>(lookup[0]);
        Pair_[1] = Prepared32<Op>(lookup[1]);
        const uint32_t neutral = Op == RasterOp::And ? UINT32_MAX : 0;
        for (uint32_t byte = 0; byte < 256; ++byte) {
            bool allNeutral = Op != RasterOp::Copy;
            for (int j = 0; j < 8; ++j) {
                Expand_[byte][j] = Pair_[(byte >> (7 - j)) & 1u];
                allNeutral = allNeutral && Expand_[byte][j] == neutral;
            }
            Skip_[byte] = allNeutral;
        }
    }

    void Row(const uint8_t* srcRow, int32_t sx, uint32_t* d, int32_t count) const {
        const uint8_t* p = srcRow + (sx >> 3);
        const int shift = sx & 7;
        int32_t k = 0;
        for (; count - k >= 8; k += 8, ++p) {
            // Both bytes hold pixels of this run, so neither read leaves the row.
            const uint32_t byte =
                shift == 0 ? p[0] : ((p[0] << shift) | (p[1] >> (8 - shift))) & 0xFFu;
            if (Skip_[byte]) continue;
            const uint32_t* colors = Expand_[byte];
            for (int j = 0; j < 8; ++j) d[k + j] = Combine32<Op>(d[k + j], colors[j]);
        }
        for (; k < count; ++k) {
            const int32_t x = sx + k;
            const uint32_t bit = (srcRow[x >> 3] >> (7 - (x & 7))) & 1u;
            d[k] = Combine32<Op>(d[k], Pair_[bit]);
        }
    }

private:
    uint32_t Expand_[256][8];
    bool Skip_[256];
    uint32_t Pair_[2];
};

template <RasterOp Op>
void EightTo32Row(const uint8_t* s, uint32_t* d, int32_t count, const uint32_t* prepared) {
    for (int32_t k = 0; k < count; ++k) d[k] = Combine32<Op>(d[k], prepared[s[k]]);
}

#if defined(__x86_64__)
// Sixteen 24-bit pixels per step: three loads, four byte shuffles, four whole-register combines.
// Returns the number of pixels done (a multiple of 16); the caller finishes the rest.
template <RasterOp Op>
__attribute__((target("ssse3"))) int32_t TwentyFourTo32Shuffled(const uint8_t* s, uint32_t* d,
                                                                int32_t count) {
    const __m128i spread =
        _mm_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
    const __m128i topByte = _mm_set1_epi32(static_cast<int32_t>(~kColorBits));
    int32_t k = 0;
    for (; count - k >= 16; k += 16, s += 48) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
        const __m128i pixels[4] = {
            _mm_shuffle_epi8(v0, spread),
            _mm_shuffle_epi8(_mm_alignr_epi8(v1, v0, 12), spread),
            _mm_shuffle_epi8(_mm_alignr_epi8(v2, v1, 8), spread),
            _mm_shuffle_epi8(_mm_srli_si128(v2, 4), spread),
        };
        for (int q = 0; q < 4; ++q) {
            auto* out = reinterpret_cast<__m128i*>(d + k + 4 * q);
            const __m128i old = _mm_loadu_si128(out);
            __m128i combined;
            if constexpr (Op == RasterOp::Copy)
                combined = _mm_or_si128(_mm_and_si128(old, topByte), pixels[q]);
            if constexpr (Op == RasterOp::And)
                combined = _mm_and_si128(old, _mm_or_si128(pixels[q], topByte));
            if constexpr (Op == RasterOp::Paint) combined = _mm_or_si128(old, pixels[q]);
            _mm_storeu_si128(out, combined);
        }
    }
    return k;
}

bool HasByteShuffles() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

// Four pixels at a time through whole words (little-endian byte order, as the DIB formats are),
// after the shuffling loop where the processor has one.
template <RasterOp Op>
void TwentyFourTo32Row(const uint8_t* s, uint32_t* d, int32_t count) {
    static_assert(std::endian::native == std::endian::little);
    int32_t k = 0;
#if defined(__x86_64__)
    if (HasByteShuffles()) {
        k = TwentyFourTo32Shuffled<Op>(s, d, count);
        s += 3 * static_cast<ptrdiff_t>(k);
    }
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
    for (; k < count; ++k, s += 3) {
        const uint32_t color = static_cast<uint32_t>(s[0]) | (static_cast<uint32_t>(s[1]) << 8) |
                               (static_cast<uint32_t>(s[2]) << 16);
        d[k] = Combine32<Op>(d[k], Prepared32<Op>(color));
    }
}

template <RasterOp Op>
void EightTo24Row(const uint8_t* s, uint8_t* d, int32_t count, const uint32_t* colors) {
    int32_t k = 0;
    for (; count - k >= 4; k += 4, d += 12) {
        const uint32_t c0 = colors[s[k]];
        const uint32_t c1 = colors[s[k + 1]];
        const uint32_t c2 = colors[s[k + 2]];
        const uint32_t c3 = colors[s[k + 3]];
        // Built in registers and stored whole: a staging array would make the stores forward
        // badly into wider loads.
        uint64_t low = (c0 | (uint64_t{c1} << 24) | (uint64_t{c2} << 48));
        uint32_t high = (c2 >> 16) | (c3 << 8);
        if constexpr (Op != RasterOp::Copy) {
            uint64_t oldLow;
            uint32_t oldHigh;
            std::memcpy(&oldLow, d, 8);
            std::memcpy(&oldHigh, d + 8, 4);
            low = Op == RasterOp::And ? (oldLow & low) : (oldLow | low);
            high = Op == RasterOp::And ? (oldHigh & high) : (oldHigh | high);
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

// 8 bits to 1: each index's bit comes from a table built once; eight pixels make one byte.
template <RasterOp Op>
class EightTo1 {
public:
    explicit EightTo1(const std::array<uint32_t, 256>& bits) {
        for (int j = 0; j < 8; ++j) {
            for (size_t i = 0; i < 256; ++i)
                Placed_[j][i] = static_cast<uint8_t>((bits[i] & 1u) << (7 - j));
        }
    }

    void Row(const uint8_t* s, uint8_t* d, int32_t dx, int32_t count) const {
        int32_t k = 0;
        for (; k < count && ((dx + k) & 7) != 0; ++k) Put(d, dx + k, s[k]);
        for (; count - k >= 8; k += 8) {
            uint8_t byte = 0;
            for (int j = 0; j < 8; ++j) byte |= Placed_[j][s[k + j]];
            CombineByte<Op>(d[(dx + k) >> 3], byte);
        }
        for (; k < count; ++k) Put(d, dx + k, s[k]);
    }

private:
    void Put(uint8_t* d, int32_t x, uint8_t index) const {
        const auto mask = static_cast<uint8_t>(0x80u >> (x & 7));
        const bool set = Placed_[0][index] != 0;
        uint8_t& byte = d[x >> 3];
        if constexpr (Op == RasterOp::Copy)
            byte = static_cast<uint8_t>(set ? byte | mask : byte & ~mask);
        if constexpr (Op == RasterOp::And) byte = static_cast<uint8_t>(set ? byte : byte & ~mask);
        if constexpr (Op == RasterOp::Paint) byte = static_cast<uint8_t>(set ? byte | mask : byte);
    }

    uint8_t Placed_[8][256];
};

// Same format and, for indices, equal tables: the raster op works on the bytes themselves.
template <RasterOp Op>
void SameBytesRow(const uint8_t* s, uint8_t* d, size_t bytes) {
    if constexpr (Op == RasterOp::Copy) {
        std::memcpy(d, s, bytes);
    } else {
        for (size_t k = 0; k < bytes; ++k) CombineByte<Op>(d[k], s[k]);
    }
}

// The same for a mirrored run: s is the first source pixel, the run goes left from it. Indices
// are copied eight at a time with their byte order reversed.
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
    for (; k < count; ++k) {
        for (size_t b = 0; b < Bpp; ++b)
            CombineByte<Op>(d[Bpp * k + b],
                            s[static_cast<ptrdiff_t>(b) - static_cast<ptrdiff_t>(Bpp) * k]);
    }
}

template <class RowFn>
void ForEachRow(const PixelView& dst, const PixelView& src, const AxisMap& ys, RowFn&& row) {
    for (int32_t k = 0; k < ys.Count(); ++k) row(src.Row(ys.Source[k]), dst.Row(ys.First + k));
}

// The specialised loops for an unscaled run of columns (mirrored ones only between equal byte
// formats); false when none fits.
bool CopyRowsFast(const PixelView& dst, const PixelView& src, const AxisMap& xs, const AxisMap& ys,
                  const ValueMapper& mapper, RasterOp op) {
    const int32_t n = xs.Count();
    const int32_t sx = xs.Source[0];
    const int32_t dx = xs.First;
    const bool sameBytes =
        src.BitCount == dst.BitCount &&
        (src.BitCount == 24 || (src.BitCount == 8 && ColorTablesEqual(src, dst)));
    if (xs.Reversed && !sameBytes) return false;
    bool done = true;
    WithOp(op, [&](auto tag) {
        constexpr RasterOp Op = decltype(tag)::value;
        if (sameBytes && xs.Reversed && src.BitCount == 8) {
            ForEachRow(dst, src, ys, [&](const uint8_t* s, uint8_t* d) {
                SameBytesReversedRow<Op, 1>(s + sx, d + dx, n);
            });
        } else if (sameBytes && xs.Reversed) {
            ForEachRow(dst, src, ys, [&](const uint8_t* s, uint8_t* d) {
                SameBytesReversedRow<Op, 3>(s + 3 * static_cast<ptrdiff_t>(sx),
                                            d + 3 * static_cast<ptrdiff_t>(dx), n);
            });
        } else if (sameBytes) {
            const size_t bpp = static_cast<size_t>(src.BitCount / 8);
            ForEachRow(dst, src, ys, [&](const uint8_t* s, uint8_t* d) {
                SameBytesRow<Op>(s + bpp * static_cast<size_t>(sx),
                                 d + bpp * static_cast<size_t>(dx), bpp * static_cast<size_t>(n));
            });
        } else if (dst.BitCount == 32 && src.BitCount == 1) {
            const auto kernel = std::make_unique<OneTo32<Op>>(mapper.Lookup());
            ForEachRow(dst, src, ys, [&](const uint8_t* s, uint8_t* d) {
                kernel->Row(s, sx, reinterpret_cast<uint32_t*>(d) + dx, n);
            });
        } else if (dst.BitCount == 32 && src.BitCount == 8) {
            std::array<uint32_t, 256> prepared;
            for (size_t i = 0; i < 256; ++i) prepared[i] = Prepared32<Op>(mapper.Lookup()[i]);
            ForEachRow(dst, src, ys, [&](const uint8_t* s, uint8_t* d) {
                EightTo32Row<Op>(s + sx, reinterpret_cast<uint32_t*>(d) + dx, n, prepared.data());
            });
        } else if (dst.BitCount == 32 && src.BitCount == 24) {
            ForEachRow(dst, src, ys, [&](const uint8_t* s, uint8_t* d) {
                TwentyFourTo32Row<Op>(s + 3 * static_cast<ptrdiff_t>(sx),
                                      reinterpret_cast<uint32_t*>(d) + dx, n);
            });
        } else if (dst.BitCount == 1 && src.BitCount == 8) {
            const auto kernel = std::make_unique<EightTo1<Op>>(mapper.Lookup());
            ForEachRow(dst, src, ys,
                       [&](const uint8_t* s, uint8_t* d) { kernel->Row(s + sx, d, dx, n); });
        } else if (dst.BitCount == 24 && src.BitCount == 8) {
            ForEachRow(dst, src, ys, [&](const uint8_t* s, uint8_t* d) {
                EightTo24Row<Op>(s + sx, d + 3 * static_cast<ptrdiff_t>(dx), n,
                                 mapper.Lookup().data());
            });
        } else {
            done = false;
        }
    });
    return done;
}

void CopyRows(const PixelView& dst, const PixelView& src, const AxisMap& xs, const AxisMap& ys,
              RasterOp op) {
    const ValueMapper mapper = ValueMapper::ToDestination(src, dst);
    if ((xs.Contiguous || xs.Reversed) && CopyRowsFast(dst, src, xs, ys, mapper, op)) return;
    const int32_t n = xs.Count();
    std::vector<uint32_t> values(static_cast<size_t>(n));
    ForEachRow(dst, src, ys, [&](const uint8_t* s, uint8_t* d) {
        if (xs.Contiguous) {
            ReadRowRaw(src, s, xs.Source[0], n, values.data());
        } else {
            GatherRowRaw(src, s, xs.Source.data(), n, values.data());
        }
        mapper.Apply(values.data(), n);
        WriteRow(dst, d, xs.First, n, values.data(), op);
    });
}

void NearestBlit(const PixelView& dst, const AxisSpan& dx, const AxisSpan& dy, const PixelView& src,
                 const AxisSpan& sx, const AxisSpan& sy, RasterOp op) {
    AxisMap xs;
    AxisMap ys;
    MapAxis(dx, dst.Clip.left, dst.Clip.right, sx, src.Width, xs);
    if (xs.Source.empty()) return;
    MapAxis(dy, dst.Clip.top, dst.Clip.bottom, sy, src.Height, ys);
    if (ys.Source.empty()) return;
    if (!SharesMemory(dst, src)) {
        CopyRows(dst, src, xs, ys, op);
        return;
    }
    const auto [xMin, xMax] = std::minmax_element(xs.Source.begin(), xs.Source.end());
    const auto [yMin, yMax] = std::minmax_element(ys.Source.begin(), ys.Source.end());
    SourceSnapshot snapshot;
    TakeSnapshot(src, *xMin, *xMax, *yMin, *yMax, snapshot);
    for (int32_t& x : xs.Source) x -= snapshot.ColumnBase;
    for (int32_t& y : ys.Source) y -= snapshot.RowBase;
    CopyRows(dst, snapshot.View, xs, ys, op);
}

}  // namespace

bool Blit(const PixelView& dst, const BlitRect& to, const PixelView& src, const BlitRect& from,
          RasterOp op, bool halftone) {
    if (to.Width == 0 || to.Height == 0) return true;
    if (from.Width == 0 || from.Height == 0) return false;
    const AxisSpan dx = SpanOf(to.X, to.Width, dst.Origin.x);
    const AxisSpan dy = SpanOf(to.Y, to.Height, dst.Origin.y);
    const AxisSpan sx = SpanOf(from.X, from.Width, src.Origin.x);
    const AxisSpan sy = SpanOf(from.Y, from.Height, src.Origin.y);
    const bool scaled = dx.Size != sx.Size || dy.Size != sy.Size;
    // A 1-bit source keeps to whole pixels under halftone, so a mask stays a mask; its AND pass
    // goes through the filter, whose AND rule is binary and lines up with the colour pass.
    if (halftone && scaled && (src.BitCount != 1 || op == RasterOp::And)) {
        HalftoneBlit(dst, to, src, from, op);
    } else {
        NearestBlit(dst, dx, dy, src, sx, sy, op);
    }
    return true;
}

}  // namespace quillmere::platform::gdi_detail

// SPDX-License-Identifier: MIT
// Block copies between views: clipping, mirroring, nearest-pixel stretching and masked copies.
#include "platform/gdi_blit.h"

#include <algorithm>
#include <initializer_list>

#include "platform/gdi_kernels.h"
#include "platform/gdi_rows.h"

namespace quillmere::platform::gdi_detail {
namespace {

// Pixels per piece of the general row loop, whose buffers live on the stack.
constexpr int32_t kChunkPixels = 256;

// The destination pixels of one axis that a copy writes, and the source coordinate of each.
// Nearest pixel: destination pixel i samples the source at the centre of its footprint. Pixels
// outside the clip, or whose source is outside the source view, are not written; the mapping is
// monotone, so the written ones are one run, found by bisection without listing the pixels.
class AxisMap {
public:
    AxisMap(const AxisSpan& d, int32_t clipLow, int32_t clipHigh, const AxisSpan& s,
            int32_t sourceLimit)
        : SourceStart_(s.Start),
          SourceSize_(s.Size),
          DestSize_(d.Size),
          Mirror_(d.Reversed != s.Reversed),
          SameSize_(d.Size == s.Size) {
        const int64_t low = std::max<int64_t>(0, clipLow - d.Start);
        const int64_t high = std::min<int64_t>(d.Size, clipHigh - d.Start);
        if (low >= high) return;
        // Rising coordinates enter the source at 0 and leave it at the limit, mirrored ones the
        // other way round.
        const auto inFromLow = [&](int64_t i) { return SourceAt(i) >= 0; };
        const auto pastHigh = [&](int64_t i) { return SourceAt(i) >= sourceLimit; };
        const auto inFromHigh = [&](int64_t i) { return SourceAt(i) < sourceLimit; };
        const auto pastLow = [&](int64_t i) { return SourceAt(i) < 0; };
        const int64_t begin =
            Mirror_ ? FirstWhere(low, high, inFromHigh) : FirstWhere(low, high, inFromLow);
        const int64_t end =
            Mirror_ ? FirstWhere(begin, high, pastLow) : FirstWhere(begin, high, pastHigh);
        if (begin >= end) return;
        FirstIndex_ = begin;
        First_ = static_cast<int32_t>(d.Start + begin);
        Count_ = static_cast<int32_t>(end - begin);
    }

    int32_t First() const { return First_; }  // destination view coordinate of written pixel 0
    int32_t Count() const { return Count_; }
    bool Contiguous() const { return SameSize_ && !Mirror_; }  // Source(k) == Source(0) + k
    bool Reversed() const { return SameSize_ && Mirror_; }     // Source(k) == Source(0) - k

    // Source view coordinate of written pixel k.
    int32_t Source(int32_t k) const { return static_cast<int32_t>(SourceAt(FirstIndex_ + k)); }
    int32_t SourceLow() const { return std::min(Source(0), Source(Count_ - 1)); }
    int32_t SourceHigh() const { return std::max(Source(0), Source(Count_ - 1)); }

    // Source(k0) .. Source(k0 + n - 1), stepping through the footprints without a division each.
    void Sources(int32_t k0, int32_t n, int32_t* out) const {
        const int64_t i0 = FirstIndex_ + k0;
        if (SameSize_) {
            for (int32_t k = 0; k < n; ++k) out[k] = static_cast<int32_t>(SourceAt(i0 + k));
            return;
        }
        const int64_t divisor = 2 * DestSize_;
        const int64_t numerator = (2 * i0 + 1) * SourceSize_;
        int64_t quotient = numerator / divisor;
        int64_t remainder = numerator % divisor;
        const int64_t stepQuotient = 2 * SourceSize_ / divisor;
        const int64_t stepRemainder = 2 * SourceSize_ % divisor;
        for (int32_t k = 0; k < n; ++k) {
            const int64_t offset = Mirror_ ? SourceSize_ - 1 - quotient : quotient;
            out[k] = static_cast<int32_t>(SourceStart_ + offset);
            quotient += stepQuotient;
            remainder += stepRemainder;
            if (remainder >= divisor) {
                ++quotient;
                remainder -= divisor;
            }
        }
    }

    // From now on source coordinates count from base (the first column or row of a snapshot).
    void Rebase(int32_t base) { SourceStart_ -= base; }

private:
    int64_t SourceAt(int64_t i) const {
        int64_t offset = SameSize_ ? i : ((2 * i + 1) * SourceSize_) / (2 * DestSize_);
        if (Mirror_) offset = SourceSize_ - 1 - offset;
        return SourceStart_ + offset;
    }
    // The first i of low..high-1 where pred holds, high if none; pred turns true once and stays.
    template <class Pred>
    static int64_t FirstWhere(int64_t low, int64_t high, Pred&& pred) {
        while (low < high) {
            const int64_t middle = low + (high - low) / 2;
            if (pred(middle)) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        return low;
    }

    int64_t SourceStart_;
    int64_t SourceSize_;
    int64_t DestSize_;
    bool Mirror_;
    bool SameSize_;
    int64_t FirstIndex_ = 0;
    int32_t First_ = 0;
    int32_t Count_ = 0;
};

// The raster op may work on the stored bytes themselves: 24 bits onto 24, and indices between
// equal colour tables. (32-bit destinations keep their top byte, so they never qualify.)
bool SameBytes(const PixelView& src, const PixelView& dst) {
    return src.BitCount == dst.BitCount &&
           (src.BitCount == 24 || (src.BitCount == 8 && ColorTablesEqual(src, dst)));
}

// The general loop: raw pixels read (or gathered) a piece at a time, mapped, written.
void CopyRowsGeneral(const PixelView& dst, const PixelView& src, const AxisMap& xs,
                     const AxisMap& ys, const ValueMapper& mapper, RasterOp op) {
    int32_t columns[kChunkPixels];
    uint32_t values[kChunkPixels];
    for (int32_t r = 0; r < ys.Count(); ++r) {
        const uint8_t* s = src.Row(ys.Source(r));
        uint8_t* d = dst.Row(ys.First() + r);
        for (int32_t k0 = 0; k0 < xs.Count(); k0 += kChunkPixels) {
            const int32_t n = std::min(kChunkPixels, xs.Count() - k0);
            if (xs.Contiguous()) {
                ReadRowRaw(src, s, xs.Source(k0), n, values);
            } else {
                xs.Sources(k0, n, columns);
                GatherRowRaw(src, s, columns, n, values);
            }
            mapper.Apply(values, n);
            WriteRow(dst, d, xs.First() + k0, n, values, op);
        }
    }
}

void CopyRows(const PixelView& dst, const PixelView& src, const AxisMap& xs, const AxisMap& ys,
              RasterOp op) {
    const ValueMapper mapper = ValueMapper::ToDestination(src, dst);
    if (!xs.Contiguous() && !xs.Reversed()) {
        CopyRowsGeneral(dst, src, xs, ys, mapper, op);
        return;
    }
    BlockRun run;
    run.SrcRow = src.Row(ys.Source(0));
    run.SrcStep = ys.Reversed() ? -src.RowStep : src.RowStep;
    run.SrcX = xs.Source(0);
    run.DstRow = dst.Row(ys.First());
    run.DstStep = dst.RowStep;
    run.DstX = xs.First();
    run.Count = xs.Count();
    run.Rows = ys.Count();
    run.Reversed = xs.Reversed();
    const bool sameBytes = SameBytes(src, dst);
    if (ys.Contiguous() || ys.Reversed()) {
        if (!CopyBlockFast(run, src.BitCount, dst.BitCount, sameBytes, mapper.Lookup(), op))
            CopyRowsGeneral(dst, src, xs, ys, mapper, op);
        return;
    }
    // Stretched along y only: each row is an unscaled run of its own.
    run.Rows = 1;
    for (int32_t r = 0; r < ys.Count(); ++r) {
        run.SrcRow = src.Row(ys.Source(r));
        run.DstRow = dst.Row(ys.First() + r);
        if (!CopyBlockFast(run, src.BitCount, dst.BitCount, sameBytes, mapper.Lookup(), op)) {
            CopyRowsGeneral(dst, src, xs, ys, mapper, op);
            return;
        }
    }
}

void NearestBlit(const PixelView& dst, const AxisSpan& dx, const AxisSpan& dy, const PixelView& src,
                 const AxisSpan& sx, const AxisSpan& sy, RasterOp op);

bool SameSpan(const AxisSpan& a, const AxisSpan& b) { return a.Start == b.Start && a.Size == b.Size; }

// A rectangle copied onto itself in the same view, unclipped and unscaled: an in-place flip.
bool FlipsItself(const PixelView& dst, const AxisSpan& dx, const AxisSpan& dy, const PixelView& src,
                 const AxisSpan& sx, const AxisSpan& sy, const AxisMap& xs, const AxisMap& ys) {
    return dst.Top == src.Top && dst.RowStep == src.RowStep && SameSpan(dx, sx) && SameSpan(dy, sy) &&
           xs.Count() == dx.Size && ys.Count() == dy.Size && (xs.Contiguous() || xs.Reversed()) &&
           (ys.Contiguous() || ys.Reversed());
}

// Each row of an in-place flip reads only itself or its mirror partner, so the flip goes a pair
// of rows at a time through copies of those two rows instead of a copy of the whole rectangle.
void FlipRowPairs(const PixelView& dst, const AxisSpan& dx, const AxisSpan& dy, const PixelView& src,
                  const AxisSpan& sx, const AxisSpan& sy, RasterOp op) {
    const bool mirrorRows = dy.Reversed != sy.Reversed;
    const int64_t pairs = mirrorRows ? (dy.Size + 1) / 2 : dy.Size;
    const int32_t x0 = static_cast<int32_t>(sx.Start);
    const int32_t x1 = static_cast<int32_t>(sx.Start + sx.Size - 1);
    const AxisSpan oneRow{0, 1, false};
    const auto copyRow = [&](int64_t row, const SourceSnapshot& from) {
        const AxisSpan columns{sx.Start - from.ColumnBase, sx.Size, sx.Reversed};
        NearestBlit(dst, dx, AxisSpan{row, 1, false}, from.View, columns, oneRow, op);
    };
    for (int64_t k = 0; k < pairs; ++k) {
        const int64_t a = dy.Start + k;
        const int64_t b = mirrorRows ? dy.Start + dy.Size - 1 - k : a;
        SourceSnapshot rowA;
        SourceSnapshot rowB;
        TakeSnapshot(src, x0, x1, static_cast<int32_t>(a), static_cast<int32_t>(a), rowA);
        if (b != a) TakeSnapshot(src, x0, x1, static_cast<int32_t>(b), static_cast<int32_t>(b), rowB);
        copyRow(a, b != a ? rowB : rowA);
        if (b != a) copyRow(b, rowA);
    }
}

void NearestBlit(const PixelView& dst, const AxisSpan& dx, const AxisSpan& dy, const PixelView& src,
                 const AxisSpan& sx, const AxisSpan& sy, RasterOp op) {
    AxisMap xs(dx, dst.Clip.left, dst.Clip.right, sx, src.Width);
    if (xs.Count() == 0) return;
    AxisMap ys(dy, dst.Clip.top, dst.Clip.bottom, sy, src.Height);
    if (ys.Count() == 0) return;
    if (!SharesMemory(dst, src)) {
        CopyRows(dst, src, xs, ys, op);
        return;
    }
    if (FlipsItself(dst, dx, dy, src, sx, sy, xs, ys)) {
        FlipRowPairs(dst, dx, dy, src, sx, sy, op);
        return;
    }
    SourceSnapshot snapshot;
    TakeSnapshot(src, xs.SourceLow(), xs.SourceHigh(), ys.SourceLow(), ys.SourceHigh(), snapshot);
    xs.Rebase(snapshot.ColumnBase);
    ys.Rebase(snapshot.RowBase);
    CopyRows(dst, snapshot.View, xs, ys, op);
}

// The pixels 0..Size-1 of an unscaled axis that every view involved covers: the destination
// clip, and each source (or mask) between 0 and its limit.
struct CoveredRun {
    int64_t Begin = 0;
    int64_t End = 0;
};
struct AxisSource {
    int64_t Start;  // view coordinate of pixel 0
    int64_t Limit;  // the view's width or height
};
CoveredRun Cover(int64_t destStart, int64_t size, int32_t clipLow, int32_t clipHigh,
                 std::initializer_list<AxisSource> sources) {
    CoveredRun run{std::max<int64_t>(0, clipLow - destStart),
                   std::min<int64_t>(size, clipHigh - destStart)};
    for (const AxisSource& source : sources) {
        run.Begin = std::max(run.Begin, -source.Start);
        run.End = std::min(run.End, source.Limit - source.Start);
    }
    return run;
}

// Pixels whose mask bit is 1 get the fore op, the others the back op, one run of equal bits at a
// time through the general row writer. Positions are those of the run's first pixel.
void MaskedRowsGeneral(const PixelView& dst, POINT at, const PixelView& src, POINT from,
                       const PixelView& mask, POINT maskAt, int32_t width, int32_t height,
                       RasterOp fore, RasterOp back) {
    const ValueMapper mapper = ValueMapper::ToDestination(src, dst);
    uint32_t values[kChunkPixels];
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* s = src.Row(from.y + r);
        const uint8_t* m = mask.Row(maskAt.y + r);
        uint8_t* d = dst.Row(at.y + r);
        for (int32_t k0 = 0; k0 < width; k0 += kChunkPixels) {
            const int32_t n = std::min(kChunkPixels, width - k0);
            ReadRowRaw(src, s, from.x + k0, n, values);
            mapper.Apply(values, n);
            const auto bitAt = [&](int32_t k) { return BitAt(m, maskAt.x + k0 + k); };
            for (int32_t k = 0; k < n;) {
                const uint32_t bit = bitAt(k);
                int32_t end = k + 1;
                while (end < n && bitAt(end) == bit) ++end;
                WriteRow(dst, d, at.x + k0 + k, end - k, values + k, bit ? fore : back);
                k = end;
            }
        }
    }
}

}  // namespace

bool Blit(const PixelView& dst, const BlitRect& to, const PixelView& src, const BlitRect& from,
          RasterOp op, bool halftone, HalftoneCoverage* coverage) {
    HalftoneCoverage unused;
    if (!coverage) coverage = &unused;
    if (to.Width == 0 || to.Height == 0 || from.Width == 0 || from.Height == 0) {
        coverage->Valid = false;
        return to.Width == 0 || to.Height == 0;
    }
    const AxisSpan dx = SpanOf(to.X, to.Width, dst.Origin.x);
    const AxisSpan dy = SpanOf(to.Y, to.Height, dst.Origin.y);
    const AxisSpan sx = SpanOf(from.X, from.Width, src.Origin.x);
    const AxisSpan sy = SpanOf(from.Y, from.Height, src.Origin.y);
    const bool scaled = dx.Size != sx.Size || dy.Size != sy.Size;
    // A 1-bit source keeps to whole pixels under halftone, so a mask stays a mask; its AND pass
    // goes through the filter, whose AND rule is binary and lines up with the colour pass.
    if (halftone && scaled && (src.BitCount != 1 || op == RasterOp::And)) {
        HalftoneBlit(dst, to, src, from, op, coverage);
    } else {
        coverage->Valid = false;
        NearestBlit(dst, dx, dy, src, sx, sy, op);
    }
    return true;
}

bool MaskedBlit(const PixelView& dst, const BlitRect& to, const PixelView& src, POINT from,
                const PixelView& mask, POINT maskAt, RasterOp fore, RasterOp back) {
    if (mask.BitCount != 1 || SharesMemory(dst, mask)) return false;
    if (to.Width <= 0 || to.Height <= 0) return true;
    const int64_t dx = int64_t{to.X} + dst.Origin.x;
    const int64_t dy = int64_t{to.Y} + dst.Origin.y;
    const int64_t sx = int64_t{from.x} + src.Origin.x;
    const int64_t sy = int64_t{from.y} + src.Origin.y;
    const int64_t mx = int64_t{maskAt.x} + mask.Origin.x;
    const int64_t my = int64_t{maskAt.y} + mask.Origin.y;
    const CoveredRun xs =
        Cover(dx, to.Width, dst.Clip.left, dst.Clip.right, {{sx, src.Width}, {mx, mask.Width}});
    const CoveredRun ys =
        Cover(dy, to.Height, dst.Clip.top, dst.Clip.bottom, {{sy, src.Height}, {my, mask.Height}});
    if (xs.Begin >= xs.End || ys.Begin >= ys.End) return true;
    const auto width = static_cast<int32_t>(xs.End - xs.Begin);
    const auto height = static_cast<int32_t>(ys.End - ys.Begin);
    // The first covered pixel in each view; all of them lie inside their views.
    const auto startOf = [&](int64_t x, int64_t y) {
        return POINT{static_cast<int32_t>(x + xs.Begin), static_cast<int32_t>(y + ys.Begin)};
    };
    const POINT dstAt = startOf(dx, dy);
    POINT srcAt = startOf(sx, sy);
    const POINT maskStart = startOf(mx, my);

    const PixelView* source = &src;
    SourceSnapshot snapshot;
    if (SharesMemory(dst, src)) {
        TakeSnapshot(src, srcAt.x, srcAt.x + width - 1, srcAt.y, srcAt.y + height - 1, snapshot);
        srcAt.x -= snapshot.ColumnBase;
        srcAt.y -= snapshot.RowBase;
        source = &snapshot.View;
    }

    if (source->BitCount == 24 && dst.BitCount == 32 && fore == RasterOp::Paint &&
        back == RasterOp::Copy) {
        BlockRun run;
        run.SrcRow = source->Row(srcAt.y);
        run.SrcStep = source->RowStep;
        run.SrcX = srcAt.x;
        run.DstRow = dst.Row(dstAt.y);
        run.DstStep = dst.RowStep;
        run.DstX = dstAt.x;
        run.Count = width;
        run.Rows = height;
        MaskedCopy24To32(run, mask.Row(maskStart.y), mask.RowStep, maskStart.x);
        return true;
    }
    MaskedRowsGeneral(dst, dstAt, *source, srcAt, mask, maskStart, width, height, fore, back);
    return true;
}

}  // namespace quillmere::platform::gdi_detail

// The smoothing filter of halftone stretching: an exact area average, and a binary rule for AND.
#include <algorithm>
#include <array>
#include <vector>

#include "platform/gdi_blit.h"
#include "platform/gdi_rows.h"

namespace quillmere::platform::gdi_detail {
namespace {

constexpr uint32_t kWeightOne = 1u << 16;
// Not a colour (colours have a zero top byte): marks a footprint holding more than one colour.
constexpr uint32_t kMixed = UINT32_MAX;

// For each written destination pixel of one axis, the source pixels its footprint overlaps
// (taps) and their weights, which sum to kWeightOne exactly.
struct FilterAxis {
    int32_t First = 0;               // destination view coordinate of the first written pixel
    std::vector<int32_t> TapBegin;   // pixel k has taps TapBegin[k]..TapBegin[k+1]-1
    std::vector<int32_t> TapSource;  // source view coordinate of each tap
    std::vector<uint32_t> TapWeight;
    int32_t Count() const {
        return TapBegin.empty() ? 0 : static_cast<int32_t>(TapBegin.size()) - 1;
    }
};

// Destination pixel i covers the source interval [i*S/W, (i+1)*S/W). Integer coordinates in
// units of 1/W source pixel make the overlaps exact; the weights are rounded from running sums,
// so they never drift and a footprint of one colour gives that colour back. A pixel whose
// footprint reaches outside the source is not written; the written ones are one run.
void BuildFilterAxis(const AxisSpan& d, int32_t clipLow, int32_t clipHigh, const AxisSpan& s,
                     int32_t sourceLimit, FilterAxis& out) {
    const int64_t low = std::max<int64_t>(0, clipLow - d.Start);
    const int64_t high = std::min<int64_t>(d.Size, clipHigh - d.Start);
    const int64_t w = d.Size;
    const int64_t size = s.Size;
    const bool mirror = d.Reversed != s.Reversed;
    const auto sourceOf = [&](int64_t offset) {
        return s.Start + (mirror ? size - 1 - offset : offset);
    };
    for (int64_t i = low; i < high; ++i) {
        const int64_t first = i * size / w;
        const int64_t last = ((i + 1) * size - 1) / w;
        const int64_t lowest = std::min(sourceOf(first), sourceOf(last));
        const int64_t highest = std::max(sourceOf(first), sourceOf(last));
        if (lowest < 0 || highest >= sourceLimit) {
            if (!out.TapBegin.empty()) break;
            continue;
        }
        if (out.TapBegin.empty()) out.First = static_cast<int32_t>(d.Start + i);
        out.TapBegin.push_back(static_cast<int32_t>(out.TapSource.size()));
        int64_t covered = 0;
        uint32_t given = 0;
        for (int64_t r = first; r <= last; ++r) {
            covered += std::min((i + 1) * size, (r + 1) * w) - std::max(i * size, r * w);
            const auto upTo = static_cast<uint32_t>((covered * kWeightOne + size / 2) / size);
            out.TapWeight.push_back(upTo - given);
            out.TapSource.push_back(static_cast<int32_t>(sourceOf(r)));
            given = upTo;
        }
    }
    if (!out.TapBegin.empty()) out.TapBegin.push_back(static_cast<int32_t>(out.TapSource.size()));
}

// Source rows filtered along x onto the destination columns: per column three channel sums with
// 8 fractional bits (average) or one colour / kMixed (AND rule). Consecutive destination rows
// share source rows, so the last few filtered rows are kept.
class FilteredRows {
public:
    FilteredRows(const PixelView& source, const FilterAxis& xs, int32_t columnLow, int32_t width,
                 bool andRule)
        : Source_(source),
          Xs_(xs),
          ColumnLow_(columnLow),
          AndRule_(andRule),
          ToColors_(ValueMapper::ToColors(source)),
          Colors_(static_cast<size_t>(width)) {
        for (Slot& slot : Slots_)
            slot.Values.resize(static_cast<size_t>(xs.Count()) * (andRule ? 1 : 3));
    }

    const uint32_t* Row(int32_t y) {
        for (Slot& slot : Slots_) {
            if (slot.SourceRow == y) return slot.Values.data();
        }
        Slot& slot = Slots_[Next_];
        Next_ = (Next_ + 1) % Slots_.size();
        slot.SourceRow = y;
        Filter(y, slot.Values.data());
        return slot.Values.data();
    }

private:
    void Filter(int32_t y, uint32_t* out) {
        const auto width = static_cast<int32_t>(Colors_.size());
        ReadRowRaw(Source_, Source_.Row(y), ColumnLow_, width, Colors_.data());
        ToColors_.Apply(Colors_.data(), width);
        const uint32_t* colors = Colors_.data() - ColumnLow_;
        for (int32_t j = 0; j < Xs_.Count(); ++j) {
            const int32_t begin = Xs_.TapBegin[j];
            const int32_t end = Xs_.TapBegin[j + 1];
            if (AndRule_) {
                uint32_t only = colors[Xs_.TapSource[begin]];
                for (int32_t t = begin + 1; t < end && only != kMixed; ++t) {
                    if (colors[Xs_.TapSource[t]] != only) only = kMixed;
                }
                out[j] = only;
                continue;
            }
            uint32_t sums[3] = {0, 0, 0};
            for (int32_t t = begin; t < end; ++t) {
                const uint32_t weight = Xs_.TapWeight[t];
                const uint32_t color = colors[Xs_.TapSource[t]];
                sums[0] += weight * (color & 0xFF);
                sums[1] += weight * ((color >> 8) & 0xFF);
                sums[2] += weight * ((color >> 16) & 0xFF);
            }
            // Down to 8 fractional bits, so that the vertical sums fit 32 bits.
            for (int c = 0; c < 3; ++c) out[3 * j + c] = (sums[c] + 128) >> 8;
        }
    }

    struct Slot {
        int32_t SourceRow = -1;
        std::vector<uint32_t> Values;
    };
    const PixelView& Source_;
    const FilterAxis& Xs_;
    int32_t ColumnLow_;
    bool AndRule_;
    ValueMapper ToColors_;
    std::vector<uint32_t> Colors_;
    std::array<Slot, 3> Slots_;
    size_t Next_ = 0;
};

// The filtered rows and the sums never overlap; saying so lets the compiler vectorise the loop.
void AddWeighted(const uint32_t* __restrict row, uint32_t weight, uint32_t* __restrict sums,
                 size_t lanes) {
    for (size_t lane = 0; lane < lanes; ++lane) sums[lane] += weight * row[lane];
}

}  // namespace

// SRCCOPY and SRCPAINT take the weighted average of the footprint. SRCAND takes the footprint's
// colour when it has only one, and black when it mixes several: the AND pass of a transparent copy
// then keeps a destination pixel only where every source pixel it covers is transparent (white),
// and there the OR pass, whose transparent pixels are black, averages to black and adds nothing.
// An averaged AND pass would instead leave bit patterns of the background under partly covered
// pixels for the OR pass to mix into. Opaque copies are unaffected: (d AND x) OR avg == avg,
// since x is either the one colour (== avg) or black.
void HalftoneBlit(const PixelView& dst, const BlitRect& to, const PixelView& src,
                  const BlitRect& from, RasterOp op) {
    FilterAxis xs;
    FilterAxis ys;
    BuildFilterAxis(SpanOf(to.X, to.Width, dst.Origin.x), dst.Clip.left, dst.Clip.right,
                    SpanOf(from.X, from.Width, src.Origin.x), src.Width, xs);
    if (xs.Count() == 0) return;
    BuildFilterAxis(SpanOf(to.Y, to.Height, dst.Origin.y), dst.Clip.top, dst.Clip.bottom,
                    SpanOf(from.Y, from.Height, src.Origin.y), src.Height, ys);
    if (ys.Count() == 0) return;

    const auto [xMin, xMax] = std::minmax_element(xs.TapSource.begin(), xs.TapSource.end());
    const auto [yMin, yMax] = std::minmax_element(ys.TapSource.begin(), ys.TapSource.end());
    int32_t columnLow = *xMin;
    const int32_t width = *xMax - *xMin + 1;
    const PixelView* source = &src;
    SourceSnapshot snapshot;
    if (SharesMemory(dst, src)) {
        TakeSnapshot(src, *xMin, *xMax, *yMin, *yMax, snapshot);
        for (int32_t& x : xs.TapSource) x -= snapshot.ColumnBase;
        for (int32_t& y : ys.TapSource) y -= snapshot.RowBase;
        columnLow -= snapshot.ColumnBase;
        source = &snapshot.View;
    }

    const bool andRule = op == RasterOp::And;
    FilteredRows rows(*source, xs, columnLow, width, andRule);
    const auto count = static_cast<size_t>(xs.Count());
    std::vector<uint32_t> sums(andRule ? count : 3 * count);
    std::vector<uint32_t> out(count);

    for (int32_t k = 0; k < ys.Count(); ++k) {
        const int32_t begin = ys.TapBegin[k];
        const int32_t end = ys.TapBegin[k + 1];
        if (andRule) {
            std::copy_n(rows.Row(ys.TapSource[begin]), count, sums.begin());
            for (int32_t t = begin + 1; t < end; ++t) {
                const uint32_t* row = rows.Row(ys.TapSource[t]);
                for (size_t j = 0; j < count; ++j) {
                    if (row[j] != sums[j]) sums[j] = kMixed;
                }
            }
            for (size_t j = 0; j < count; ++j) out[j] = sums[j] == kMixed ? 0 : sums[j];
        } else {
            std::fill(sums.begin(), sums.end(), 0u);
            for (int32_t t = begin; t < end; ++t) {
                const uint32_t weight = ys.TapWeight[t];
                if (weight == 0) continue;
                AddWeighted(rows.Row(ys.TapSource[t]), weight, sums.data(), sums.size());
            }
            constexpr uint32_t kHalf = 1u << 23;
            for (size_t j = 0; j < count; ++j) {
                out[j] = ((sums[3 * j] + kHalf) >> 24) | (((sums[3 * j + 1] + kHalf) >> 24) << 8) |
                         (((sums[3 * j + 2] + kHalf) >> 24) << 16);
            }
        }
        if (dst.Paletted()) {
            for (uint32_t& value : out) value = DestinationValueOf(dst, value);
        }
        WriteRow(dst, dst.Row(ys.First + k), xs.First, xs.Count(), out.data(), op);
    }
}

}  // namespace quillmere::platform::gdi_detail

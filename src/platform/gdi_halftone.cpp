// SPDX-License-Identifier: MIT
// The smoothing filter of halftone stretching: an area average, a binary rule for AND, and for a
// shrinking transparent copy an average over the opaque pixels only.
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
// The AND source's colour that keeps the destination: a transparent pixel.
constexpr uint32_t kTransparent = kColorBits;

// For each written destination pixel of one axis, the source pixels its footprint overlaps
// (taps) and their weights, which sum to kWeightOne exactly.
struct FilterAxis {
    int32_t First = 0;               // destination view coordinate of the first written pixel
    std::vector<size_t> TapBegin;    // pixel k has taps TapBegin[k]..TapBegin[k+1]-1
    std::vector<int32_t> TapSource;  // source view coordinate of each tap
    std::vector<uint32_t> TapWeight;
    // Destination pixels with taps: at most a destination extent, so an int32 as well.
    size_t Pixels() const { return TapBegin.empty() ? 0 : TapBegin.size() - 1; }
    int32_t Count() const {
        return static_cast<int32_t>(Pixels());
    }
};

// Destination pixel i covers the source interval [i*S/W, (i+1)*S/W). Integer coordinates in
// units of 1/W source pixel make the overlaps exact; the weights are rounded from running sums,
// so they never drift and a footprint of one colour gives that colour back. A footprint wider
// than kMaxFilterTaps pixels is sampled once in each of kMaxFilterTaps equal parts, with equal
// weights. A pixel whose footprint reaches outside the source is not written; the written ones
// are one run.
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
        out.TapBegin.push_back(out.TapSource.size());
        uint32_t given = 0;
        if (last - first + 1 > kMaxFilterTaps) {
            for (int64_t j = 0; j < kMaxFilterTaps; ++j) {
                // Stepping the sample one pixel further for j = 1, 2, 3 keeps the samples of
                // every footprint off a single phase of a dither of period 2 or 4.
                const int64_t centre = (i * size + (2 * j + 1) * size / (2 * kMaxFilterTaps)) / w;
                const int64_t at = std::min(centre + j % 4, last);
                const auto upTo = static_cast<uint32_t>(((j + 1) * kWeightOne + kMaxFilterTaps / 2) /
                                                        kMaxFilterTaps);
                out.TapWeight.push_back(upTo - given);
                out.TapSource.push_back(static_cast<int32_t>(sourceOf(at)));
                given = upTo;
            }
            continue;
        }
        int64_t covered = 0;
        for (int64_t r = first; r <= last; ++r) {
            covered += std::min((i + 1) * size, (r + 1) * w) - std::max(i * size, r * w);
            const auto upTo = static_cast<uint32_t>((covered * kWeightOne + size / 2) / size);
            out.TapWeight.push_back(upTo - given);
            out.TapSource.push_back(static_cast<int32_t>(sourceOf(r)));
            given = upTo;
        }
    }
    if (!out.TapBegin.empty()) out.TapBegin.push_back(out.TapSource.size());
}

// How a filtered row holds each destination column.
enum class RowRule {
    Average,         // three channel sums with 8 fractional bits
    And,             // the footprint's one colour, or kMixed
    AndWithCoverage  // the same, then the opaque share of the footprint with 8 fractional bits
};

size_t LanesOf(RowRule rule) { return rule == RowRule::And ? 1 : rule == RowRule::Average ? 3 : 2; }

// Source rows filtered along x onto the destination columns. Only the columns some tap reads are
// read from the source, so a row costs what the destination needs. Consecutive destination rows
// share source rows, so the last few filtered rows are kept.
class FilteredRows {
public:
    FilteredRows(const PixelView& source, const FilterAxis& xs, RowRule rule)
        : Source_(source), Xs_(xs), Rule_(rule), ToColors_(ValueMapper::ToColors(source)) {
        Columns_ = xs.TapSource;
        std::sort(Columns_.begin(), Columns_.end());
        Columns_.erase(std::unique(Columns_.begin(), Columns_.end()), Columns_.end());
        Contiguous_ = Columns_.back() - Columns_.front() + 1 == static_cast<int32_t>(Columns_.size());
        TapColumn_.reserve(xs.TapSource.size());
        for (const int32_t x : xs.TapSource) {
            TapColumn_.push_back(static_cast<int32_t>(
                std::lower_bound(Columns_.begin(), Columns_.end(), x) - Columns_.begin()));
        }
        Colors_.resize(Columns_.size());
        for (Slot& slot : Slots_) slot.Values.resize(xs.Pixels() * LanesOf(rule));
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
        if (Contiguous_) {
            ReadRowRaw(Source_, Source_.Row(y), Columns_.front(), width, Colors_.data());
        } else {
            GatherRowRaw(Source_, Source_.Row(y), Columns_.data(), width, Colors_.data());
        }
        ToColors_.Apply(Colors_.data(), width);
        // Contiguous columns are addressed by their source coordinate directly.
        const int32_t* taps = Contiguous_ ? Xs_.TapSource.data() : TapColumn_.data();
        const uint32_t* colors = Contiguous_ ? Colors_.data() - Columns_.front() : Colors_.data();
        const uint32_t* weights = Xs_.TapWeight.data();
        const size_t count = Xs_.Pixels();
        switch (Rule_) {
            case RowRule::Average:
                for (size_t j = 0; j < count; ++j) {
                    uint32_t sums[3] = {0, 0, 0};
                    for (size_t t = Xs_.TapBegin[j]; t < Xs_.TapBegin[j + 1]; ++t) {
                        const uint32_t color = colors[taps[t]];
                        sums[0] += weights[t] * (color & 0xFF);
                        sums[1] += weights[t] * ((color >> 8) & 0xFF);
                        sums[2] += weights[t] * ((color >> 16) & 0xFF);
                    }
                    // Down to 8 fractional bits, so that the vertical sums fit 32 bits.
                    for (size_t c = 0; c < 3; ++c) out[3 * j + c] = (sums[c] + 128) >> 8;
                }
                return;
            case RowRule::And:
                for (size_t j = 0; j < count; ++j) {
                    const size_t end = Xs_.TapBegin[j + 1];
                    uint32_t only = colors[taps[Xs_.TapBegin[j]]];
                    for (size_t t = Xs_.TapBegin[j] + 1; t < end && only != kMixed; ++t) {
                        if (colors[taps[t]] != only) only = kMixed;
                    }
                    out[j] = only;
                }
                return;
            case RowRule::AndWithCoverage:
                for (size_t j = 0; j < count; ++j) {
                    const size_t begin = Xs_.TapBegin[j];
                    uint32_t only = colors[taps[begin]];
                    uint32_t opaque = 0;
                    for (size_t t = begin; t < Xs_.TapBegin[j + 1]; ++t) {
                        const uint32_t color = colors[taps[t]];
                        only = color == only ? only : kMixed;
                        opaque += color != kTransparent ? weights[t] : 0;
                    }
                    out[2 * j] = only;
                    out[2 * j + 1] = (opaque + 128) >> 8;
                }
                return;
        }
    }

    struct Slot {
        int32_t SourceRow = -1;
        std::vector<uint32_t> Values;
    };
    const PixelView& Source_;
    const FilterAxis& Xs_;
    RowRule Rule_;
    ValueMapper ToColors_;
    std::vector<int32_t> Columns_;    // the source columns the taps read, ascending
    std::vector<int32_t> TapColumn_;  // each tap's place in Columns_
    bool Contiguous_ = false;
    std::vector<uint32_t> Colors_;
    std::array<Slot, 3> Slots_;
    size_t Next_ = 0;
};

// The filtered rows and the sums never overlap; saying so lets the compiler vectorise the loop.
void AddWeighted(const uint32_t* __restrict row, uint32_t weight, uint32_t* __restrict sums,
                 size_t lanes) {
    for (size_t lane = 0; lane < lanes; ++lane) sums[lane] += weight * row[lane];
}

// One channel of the colour average: sums carry 24 fractional bits of weight, opaque the share
// of the footprint they came from. Transparent source pixels are black in the OR pass, so the
// sums hold the opaque pixels alone, and dividing by their share averages over them.
uint32_t AverageChannel(uint32_t sum, uint32_t opaque) {
    if (opaque == kFullCoverage) return (sum + (1u << 23)) >> 24;
    if (opaque == 0) return 0;
    return std::min<uint32_t>(255, static_cast<uint32_t>((uint64_t{sum} + opaque / 2) / opaque));
}

}  // namespace

// SRCCOPY and SRCPAINT take the weighted average of the footprint. SRCAND takes the footprint's
// colour when it has only one, and black when it mixes several: the AND pass of a transparent copy
// then keeps a destination pixel only where every source pixel it covers is transparent (white),
// and there the OR pass, whose transparent pixels are black, averages to black and adds nothing.
// An averaged AND pass would instead leave bit patterns of the background under partly covered
// pixels for the OR pass to mix into. Opaque copies are unaffected: (d AND x) OR avg == avg,
// since x is either the one colour (== avg) or black.
// When the copy shrinks, a pixel the AND pass cleared can cover transparent source pixels, whose
// black would darken its average into an outline along every transparent edge. So the AND pass
// records each footprint's opaque share in the context's coverage, and the OR pass over the same
// rectangles averages the colours of the opaque pixels only. Scale 1 and enlarging keep the plain
// average.
void HalftoneBlit(const PixelView& dst, const BlitRect& to, const PixelView& src,
                  const BlitRect& from, RasterOp op, HalftoneCoverage* coverage) {
    const AxisSpan dx = SpanOf(to.X, to.Width, dst.Origin.x);
    const AxisSpan dy = SpanOf(to.Y, to.Height, dst.Origin.y);
    const AxisSpan sx = SpanOf(from.X, from.Width, src.Origin.x);
    const AxisSpan sy = SpanOf(from.Y, from.Height, src.Origin.y);
    const bool shrinking = dx.Size < sx.Size || dy.Size < sy.Size;
    const bool recordCoverage = shrinking && op == RasterOp::And;
    bool useCoverage = false;
    FilterAxis xs;
    FilterAxis ys;
    BuildFilterAxis(dx, dst.Clip.left, dst.Clip.right, sx, src.Width, xs);
    if (xs.Count() != 0) BuildFilterAxis(dy, dst.Clip.top, dst.Clip.bottom, sy, src.Height, ys);
    if (coverage->Valid && shrinking && op == RasterOp::Paint) {
        const HalftoneCoverage& c = *coverage;
        useCoverage = c.To.X == to.X && c.To.Y == to.Y && c.To.Width == to.Width &&
                      c.To.Height == to.Height && c.From.X == from.X && c.From.Y == from.Y &&
                      c.From.Width == from.Width && c.From.Height == from.Height &&
                      c.FirstX == xs.First && c.CountX == xs.Count() && c.FirstY == ys.First &&
                      c.CountY == ys.Count();
    }
    if (!recordCoverage && !useCoverage) coverage->Valid = false;
    if (xs.Count() == 0 || ys.Count() == 0) {
        coverage->Valid = false;
        return;
    }

    const PixelView* source = &src;
    SourceSnapshot snapshot;
    if (SharesMemory(dst, src)) {
        const auto [xMin, xMax] = std::minmax_element(xs.TapSource.begin(), xs.TapSource.end());
        const auto [yMin, yMax] = std::minmax_element(ys.TapSource.begin(), ys.TapSource.end());
        TakeSnapshot(src, *xMin, *xMax, *yMin, *yMax, snapshot);
        for (int32_t& x : xs.TapSource) x -= snapshot.ColumnBase;
        for (int32_t& y : ys.TapSource) y -= snapshot.RowBase;
        source = &snapshot.View;
    }

    const bool andRule = op == RasterOp::And;
    const RowRule rule = !andRule ? RowRule::Average : recordCoverage ? RowRule::AndWithCoverage
                                                                      : RowRule::And;
    FilteredRows rows(*source, xs, rule);
    const size_t count = xs.Pixels();
    std::vector<uint32_t> sums(andRule ? count : 3 * count);
    std::vector<uint32_t> opaque(recordCoverage ? count : 0);
    std::vector<uint32_t> out(count);
    if (recordCoverage) {
        coverage->Valid = true;
        coverage->To = to;
        coverage->From = from;
        coverage->FirstX = xs.First;
        coverage->CountX = xs.Count();
        coverage->FirstY = ys.First;
        coverage->CountY = ys.Count();
        coverage->Opaque.resize(count * ys.Pixels());
    }

    for (size_t k = 0; k < ys.Pixels(); ++k) {
        const size_t begin = ys.TapBegin[k];
        const size_t end = ys.TapBegin[k + 1];
        if (andRule) {
            const size_t lanes = LanesOf(rule);
            const uint32_t* first = rows.Row(ys.TapSource[begin]);
            for (size_t j = 0; j < count; ++j) sums[j] = first[lanes * j];
            std::fill(opaque.begin(), opaque.end(), 0u);
            for (size_t t = begin; t < end; ++t) {
                const uint32_t* row = rows.Row(ys.TapSource[t]);
                for (size_t j = 0; j < count; ++j) {
                    if (row[lanes * j] != sums[j]) sums[j] = kMixed;
                }
                if (recordCoverage) {
                    for (size_t j = 0; j < count; ++j) opaque[j] += ys.TapWeight[t] * row[2 * j + 1];
                }
            }
            for (size_t j = 0; j < count; ++j) out[j] = sums[j] == kMixed ? 0 : sums[j];
            if (recordCoverage) {
                std::copy(opaque.begin(), opaque.end(), coverage->Opaque.data() + count * k);
            }
        } else {
            std::fill(sums.begin(), sums.end(), 0u);
            for (size_t t = begin; t < end; ++t) {
                const uint32_t weight = ys.TapWeight[t];
                if (weight == 0) continue;
                AddWeighted(rows.Row(ys.TapSource[t]), weight, sums.data(), sums.size());
            }
            const uint32_t* share = useCoverage ? coverage->Opaque.data() + count * k : nullptr;
            for (size_t j = 0; j < count; ++j) {
                const uint32_t covered = share ? share[j] : kFullCoverage;
                out[j] = AverageChannel(sums[3 * j], covered) |
                         (AverageChannel(sums[3 * j + 1], covered) << 8) |
                         (AverageChannel(sums[3 * j + 2], covered) << 16);
            }
        }
        if (dst.Paletted()) {
            for (uint32_t& value : out) value = DestinationValueOf(dst, value);
        }
        WriteRow(dst, dst.Row(ys.First + static_cast<int32_t>(k)), xs.First, xs.Count(), out.data(), op);
    }
    if (useCoverage) coverage->Valid = false;
}

}  // namespace quillmere::platform::gdi_detail

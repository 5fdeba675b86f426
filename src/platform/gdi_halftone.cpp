// The smoothing filter of halftone stretching: an exact area average, and a binary rule for AND.
#include <algorithm>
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
    int32_t First = 0;                // destination view coordinate of the first written pixel
    std::vector<int32_t> TapBegin;    // pixel k has taps TapBegin[k]..TapBegin[k+1]-1
    std::vector<int32_t> TapSource;   // source view coordinate of each tap
    std::vector<uint32_t> TapWeight;
    int32_t Count() const { return TapBegin.empty() ? 0 : static_cast<int32_t>(TapBegin.size()) - 1; }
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
    const auto sourceOf = [&](int64_t offset) { return s.Start + (mirror ? size - 1 - offset : offset); };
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

    const ValueMapper toColors = ValueMapper::ToColors(*source);
    const bool andRule = op == RasterOp::And;
    std::vector<uint32_t> colors(static_cast<size_t>(width));
    std::vector<uint32_t> column(static_cast<size_t>(width) * (andRule ? 1 : 3));
    std::vector<uint32_t> out(static_cast<size_t>(xs.Count()));

    for (int32_t k = 0; k < ys.Count(); ++k) {
        std::fill(column.begin(), column.end(), 0u);
        for (int32_t t = ys.TapBegin[k]; t < ys.TapBegin[k + 1]; ++t) {
            const uint32_t weight = ys.TapWeight[t];
            if (!andRule && weight == 0) continue;
            ReadRowRaw(*source, source->Row(ys.TapSource[t]), columnLow, width, colors.data());
            toColors.Apply(colors.data(), width);
            if (andRule) {
                const bool firstTap = t == ys.TapBegin[k];
                for (int32_t c = 0; c < width; ++c) {
                    if (firstTap) {
                        column[c] = colors[c];
                    } else if (column[c] != colors[c]) {
                        column[c] = kMixed;
                    }
                }
            } else {
                for (int32_t c = 0; c < width; ++c) {
                    const uint32_t color = colors[c];
                    column[3 * c] += weight * (color & 0xFF);
                    column[3 * c + 1] += weight * ((color >> 8) & 0xFF);
                    column[3 * c + 2] += weight * ((color >> 16) & 0xFF);
                }
            }
        }
        if (!andRule) {
            // Down to 8 fractional bits, so the horizontal sums fit 32 bits.
            for (uint32_t& sum : column) sum = (sum + 128) >> 8;
        }
        for (int32_t j = 0; j < xs.Count(); ++j) {
            uint32_t color = 0;
            if (andRule) {
                uint32_t only = column[xs.TapSource[xs.TapBegin[j]] - columnLow];
                for (int32_t t = xs.TapBegin[j] + 1; t < xs.TapBegin[j + 1] && only != kMixed; ++t) {
                    if (column[xs.TapSource[t] - columnLow] != only) only = kMixed;
                }
                color = only == kMixed ? 0 : only;
            } else {
                uint32_t sums[3] = {0, 0, 0};
                for (int32_t t = xs.TapBegin[j]; t < xs.TapBegin[j + 1]; ++t) {
                    const uint32_t weight = xs.TapWeight[t];
                    const size_t c = 3 * static_cast<size_t>(xs.TapSource[t] - columnLow);
                    sums[0] += weight * column[c];
                    sums[1] += weight * column[c + 1];
                    sums[2] += weight * column[c + 2];
                }
                constexpr uint32_t kHalf = 1u << 23;
                color = ((sums[0] + kHalf) >> 24) | (((sums[1] + kHalf) >> 24) << 8) |
                        (((sums[2] + kHalf) >> 24) << 16);
            }
            out[j] = dst.Paletted() ? DestinationValueOf(dst, color) : color;
        }
        WriteRow(dst, dst.Row(ys.First + k), xs.First, xs.Count(), out.data(), op);
    }
}

}  // namespace quillmere::platform::gdi_detail

// SPDX-License-Identifier: MIT
// An anti-aliased drawing surface: shapes are filled at several samples per pixel and averaged
// into RGBA pixels.
#include "samples/canvas.h"

#include <algorithm>
#include <cmath>

namespace quillmere::samples {

// Shapes become pixels through a grid of samples finer than the pixels. A fill runs through
// Rasterize, which turns contours into runs of covered samples, and then Apply, which asks the
// paint for a colour at each covered sample and blends it into Samples_. FillClipped intersects
// two run lists in between. Samples_ holds premultiplied colour and is the state all drawing
// shares, so the order of calls decides what ends up on top. Resolve reads it without changing it
// and divides the opacity back out.
Rgba Hex(uint32_t rgb, float alpha) {
    return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f,
            alpha};
}

Rgba Mix(Rgba a, Rgba b, float t) {
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t, a.A + (b.A - a.A) * t};
}

Rgba Shade(Rgba c, float factor) {
    if (factor <= 1) return {c.R * factor, c.G * factor, c.B * factor, c.A};
    // A factor of 1.25 moves each channel a quarter of the way to white, and from 2 on the result
    // is white.
    const float t = std::min(factor - 1, 1.0f);
    return {c.R + (1 - c.R) * t, c.G + (1 - c.G) * t, c.B + (1 - c.B) * t, c.A};
}

Paint Solid(Rgba c) {
    return [c](Vec2) { return c; };
}

Paint LinearGradient(Vec2 from, Rgba c0, Vec2 to, Rgba c1) {
    const Vec2 d = to - from;
    // The lower bound keeps the division defined when from equals to; the projection is then 0 and
    // the paint is c0 everywhere.
    const float length2 = std::max(d.X * d.X + d.Y * d.Y, 1e-6f);
    return [=](Vec2 p) {
        const Vec2 r = p - from;
        // Projects p onto the line from c0 to c1; points beyond either end take that end's colour.
        return Mix(c0, c1, std::clamp((r.X * d.X + r.Y * d.Y) / length2, 0.0f, 1.0f));
    };
}

// Radius is a divisor and has to be positive; beyond it the colour stays at outer.
Paint RadialGradient(Vec2 centre, float radius, Rgba inner, Rgba outer) {
    return [=](Vec2 p) { return Mix(inner, outer, std::clamp(Length(p - centre) / radius, 0.0f, 1.0f)); };
}

// Samples_ is sized from SampleWidth_ and SampleHeight_, so those must stay declared before it in
// the class. All samples start transparent.
Canvas::Canvas(int32_t widthPx, int32_t heightPx)
    : WidthPx_(widthPx),
      HeightPx_(heightPx),
      SampleWidth_(widthPx * kSamplesPerAxis),
      SampleHeight_(heightPx * kSamplesPerAxis),
      Samples_(size_t(SampleWidth_) * size_t(SampleHeight_)) {}

namespace {

constexpr float kSamplesPerPixel = float(Canvas::kSamplesPerAxis * Canvas::kSamplesPerAxis);

}  // namespace

// Scanline fill with the non-zero winding rule, testing each sample at its centre.
Canvas::Coverage Canvas::Rasterize(const Shape& shape) const {
    // Kept with Y0 < Y1; Winding remembers whether the contour ran down (1) or up (-1).
    struct Edge {
        float X0, Y0, X1, Y1;
        int Winding;
    };
    std::vector<Edge> edges;
    // Starting values are the wrong way round on purpose: a shape without edges leaves firstRow
    // below lastRow on the surface, and no row is scanned.
    float top = float(SampleHeight_), bottom = 0;
    const float s = float(kSamplesPerAxis);
    for (const auto& contour : shape.Contours()) {
        for (size_t i = 0; i < contour.size(); ++i) {
            // The modulo joins the last point to the first, so contours need not repeat their
            // starting point.
            const Vec2 a = contour[i] * s, b = contour[(i + 1) % contour.size()] * s;
            // A horizontal edge encloses nothing by itself and would divide by zero in the
            // crossing formula.
            if (a.Y == b.Y) continue;
            edges.push_back(a.Y < b.Y ? Edge{a.X, a.Y, b.X, b.Y, 1} : Edge{b.X, b.Y, a.X, a.Y, -1});
            top = std::min(top, std::min(a.Y, b.Y));
            bottom = std::max(bottom, std::max(a.Y, b.Y));
        }
    }
    Coverage coverage;
    const int32_t firstRow = std::max(0, static_cast<int32_t>(std::floor(top)));
    const int32_t lastRow = std::min(SampleHeight_ - 1, static_cast<int32_t>(std::ceil(bottom)));
    std::vector<std::pair<float, int>> crossings;
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        const float y = float(row) + 0.5f;
        crossings.clear();
        for (const Edge& e : edges) {
            // Half-open in y: a vertex exactly on the sample line counts for the edge starting
            // there, not for the one ending there, which keeps the winding balanced.
            if (y < e.Y0 || y >= e.Y1) continue;
            crossings.emplace_back(e.X0 + (y - e.Y0) * (e.X1 - e.X0) / (e.Y1 - e.Y0), e.Winding);
        }
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        for (size_t k = 0; k + 1 < crossings.size(); ++k) {
            winding += crossings[k].second;
            if (winding == 0) continue;
            // The samples whose centres lie in [crossing k, crossing k + 1).
            const int32_t from = std::max(0, static_cast<int32_t>(std::ceil(crossings[k].first - 0.5f)));
            // Crossings at 2.3 and 5.5 give from 2 and to 5: centres 2.5, 3.5 and 4.5 are in, 5.5
            // is not.
            const int32_t to = std::min(SampleWidth_, static_cast<int32_t>(std::ceil(crossings[k + 1].first - 0.5f)));
            if (from >= to) continue;
            // Joins touching runs, so [2, 5) and [5, 9) become [2, 9).
            if (!coverage.empty() && coverage.back().Row == row && coverage.back().To >= from) {
                coverage.back().To = std::max(coverage.back().To, to);
            } else {
                coverage.push_back({row, from, to});
            }
        }
    }
    return coverage;
}

// Indices are not checked here, so coverage must already lie within the surface, and its runs must
// be disjoint or a translucent paint would be blended twice.
void Canvas::Apply(const Coverage& coverage, const Paint& paint, Blend blend) {
    const float s = float(kSamplesPerAxis);
    for (const Span& span : coverage) {
        for (int32_t col = span.From; col < span.To; ++col) {
            Sample& d = Samples_[size_t(span.Row) * size_t(SampleWidth_) + size_t(col)];
            if (blend == Blend::Atop && d.A <= 0) continue;
            // Paints work in pixels, so sample column 5 is asked for at x = 5.5 / 4 = 1.375.
            const Rgba c = paint({(float(col) + 0.5f) / s, (float(span.Row) + 0.5f) / s});
            const float a = std::clamp(c.A, 0.0f, 1.0f);
            if (blend == Blend::Over) {
                // The paint's colour is multiplied by its alpha here, while d is premultiplied
                // already.
                d = {c.R * a + d.R * (1 - a), c.G * a + d.G * (1 - a), c.B * a + d.B * (1 - a), a + d.A * (1 - a)};
            } else {
                // Atop keeps the coverage already there and mixes the colour within it.
                d = {c.R * a * d.A + d.R * (1 - a), c.G * a * d.A + d.G * (1 - a), c.B * a * d.A + d.B * (1 - a), d.A};
            }
        }
    }
}

void Canvas::Fill(const Shape& shape, const Paint& paint, Blend blend) { Apply(Rasterize(shape), paint, blend); }

void Canvas::FillClipped(const Shape& shape, const Shape& clip, const Paint& paint, Blend blend) {
    const Coverage a = Rasterize(shape), b = Rasterize(clip);
    Coverage both;
    size_t i = 0, j = 0;
    // Walks both sorted lists together and always advances the run that ends first. In one row,
    // [2, 10) against [4, 6) and [8, 12) yields [4, 6) and [8, 10).
    while (i < a.size() && j < b.size()) {
        if (a[i].Row != b[j].Row) {
            (a[i].Row < b[j].Row ? i : j)++;
            continue;
        }
        const int32_t from = std::max(a[i].From, b[j].From), to = std::min(a[i].To, b[j].To);
        if (from < to) both.push_back({a[i].Row, from, to});
        (a[i].To < b[j].To ? i : j)++;
    }
    Apply(both, paint, blend);
}

// Goes through Apply like other fills, so with Atop the empty samples stay empty.
void Canvas::FillAll(const Paint& paint, Blend blend) {
    Coverage all;
    for (int32_t row = 0; row < SampleHeight_; ++row) all.push_back({row, 0, SampleWidth_});
    Apply(all, paint, blend);
}

// Call it after the fills: the outline grows from what is drawn so far, and later fills would
// cover it.
void Canvas::OutlineBehind(Rgba colour, float widthPx) {
    // 0.8 pixels become lround(3.2) = 3 samples; even a very thin outline reaches one sample.
    const int32_t reach = std::max(1, static_cast<int32_t>(std::lround(widthPx * float(kSamplesPerAxis))));
    const size_t w = size_t(SampleWidth_), h = size_t(SampleHeight_);
    // A square dilation of the drawn samples, done as a row pass and then a column pass, both
    // counting the drawn samples in a sliding window.
    const size_t r = size_t(reach);
    std::vector<uint8_t> drawn(Samples_.size()), across(Samples_.size()), grown(Samples_.size());
    // Samples under half opacity do not grow an outline of their own.
    for (size_t i = 0; i < Samples_.size(); ++i) drawn[i] = Samples_[i].A >= 0.5f;
    // The window is [k - r, k + r], cut off at the ends. The count starts with the first r
    // entries; each step adds the entering one before writing and drops the leaving one after, so
    // the cost does not depend on r.
    const auto dilateRow = [r](const uint8_t* in, uint8_t* out, size_t n) {
        size_t count = 0;
        for (size_t k = 0; k < std::min(n, r); ++k) count += in[k];
        for (size_t k = 0; k < n; ++k) {
            if (k + r < n) count += in[k + r];
            out[k] = count > 0;
            if (k >= r) count -= in[k - r];
        }
    };
    for (size_t y = 0; y < h; ++y) dilateRow(&drawn[y * w], &across[y * w], w);
    // The column pass sweeps whole rows, with one window count per column.
    std::vector<uint32_t> count(w, 0);
    // Seeds the counts with the first r rows of across, not drawn; building on the row pass is
    // what fills the corners of the square.
    for (size_t y = 0; y < std::min(h, r); ++y) {
        for (size_t x = 0; x < w; ++x) count[x] += across[y * w + x];
    }
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x) {
            if (y + r < h) count[x] += across[(y + r) * w + x];
            grown[y * w + x] = count[x] > 0;
            // Subtracts only a row that was added earlier, so the unsigned count cannot wrap.
            if (y >= r) count[x] -= across[(y - r) * w + x];
        }
    }
    for (size_t i = 0; i < Samples_.size(); ++i) {
        if (!grown[i]) continue;
        Sample& d = Samples_[i];
        // Only the uncovered share takes the outline: an opaque sample gets nothing, an empty one
        // the full colour.
        const float behind = (1 - d.A) * colour.A;
        d = {d.R + colour.R * behind, d.G + colour.G * behind, d.B + colour.B * behind, d.A + behind};
    }
}

RgbaImage Canvas::Resolve() const {
    RgbaImage image{WidthPx_, HeightPx_, std::vector<Pixel>(size_t(WidthPx_) * size_t(HeightPx_))};
    const auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (int32_t y = 0; y < HeightPx_; ++y) {
        for (int32_t x = 0; x < WidthPx_; ++x) {
            Sample sum;
            for (int sy = 0; sy < kSamplesPerAxis; ++sy) {
                for (int sx = 0; sx < kSamplesPerAxis; ++sx) {
                    const Sample& s = Samples_[size_t(y * kSamplesPerAxis + sy) * size_t(SampleWidth_) +
                                               size_t(x * kSamplesPerAxis + sx)];
                    sum.R += s.R;
                    sum.G += s.G;
                    sum.B += s.B;
                    sum.A += s.A;
                }
            }
            Pixel& p = image.Pixels[size_t(y) * size_t(WidthPx_) + size_t(x)];
            // Dividing by the summed alpha keeps edge colours from darkening. With 4 of 16 samples
            // opaque red, red is 4 / 4 = 255 and alpha 4 / 16 = 64. Pixels without coverage skip
            // the division and stay zero.
            if (sum.A > 0) p = {byte(sum.R / sum.A), byte(sum.G / sum.A), byte(sum.B / sum.A), byte(sum.A / kSamplesPerPixel)};
        }
    }
    return image;
}

}  // namespace quillmere::samples

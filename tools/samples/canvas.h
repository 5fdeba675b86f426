// SPDX-License-Identifier: MIT
// An anti-aliased drawing surface: shapes are filled at several samples per pixel and averaged
// into RGBA pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "samples/geometry.h"
#include "samples/shape.h"

namespace quillmere::samples {

// A colour with opacity, each 0..1, not premultiplied.
struct Rgba {
    float R = 0, G = 0, B = 0, A = 1;
};

// 0xRRGGBB as an opaque colour.
Rgba Hex(uint32_t rgb, float alpha = 1);
Rgba Mix(Rgba a, Rgba b, float t);
// The colour scaled towards black (factor < 1) or white (factor > 1).
Rgba Shade(Rgba c, float factor);

// The colour a fill puts at a point (in pixels).
using Paint = std::function<Rgba(Vec2)>;
Paint Solid(Rgba c);
Paint LinearGradient(Vec2 from, Rgba c0, Vec2 to, Rgba c1);
Paint RadialGradient(Vec2 centre, float radius, Rgba inner, Rgba outer);

enum class Blend {
    Over,  // the paint over whatever is there
    Atop,  // the paint only where something is already drawn, keeping its coverage
};

// One pixel after averaging: 8-bit colour and coverage (0 = nothing drawn there).
struct Pixel {
    uint8_t R = 0, G = 0, B = 0, A = 0;
};

struct RgbaImage {
    int32_t WidthPx = 0;
    int32_t HeightPx = 0;
    std::vector<Pixel> Pixels;  // rows top-down
    const Pixel& At(int32_t x, int32_t y) const { return Pixels[size_t(y) * size_t(WidthPx) + size_t(x)]; }
};

class Canvas {
public:
    static constexpr int kSamplesPerAxis = 4;

    Canvas(int32_t widthPx, int32_t heightPx);

    int32_t WidthPx() const { return WidthPx_; }
    int32_t HeightPx() const { return HeightPx_; }

    void Fill(const Shape& shape, const Paint& paint, Blend blend = Blend::Over);
    void Fill(const Shape& shape, Rgba colour, Blend blend = Blend::Over) { Fill(shape, Solid(colour), blend); }
    // Fills the part of shape that lies inside clip.
    void FillClipped(const Shape& shape, const Shape& clip, const Paint& paint, Blend blend = Blend::Over);
    // Paints every sample of the surface.
    void FillAll(const Paint& paint, Blend blend = Blend::Over);

    // Puts colour behind everything drawn, widthPx around it: an outline that follows the
    // silhouette.
    void OutlineBehind(Rgba colour, float widthPx);

    RgbaImage Resolve() const;

private:
    struct Sample {
        float R = 0, G = 0, B = 0, A = 0;  // premultiplied
    };
    // Runs of covered samples [From, To) of one row; rows ascending, runs in a row ascending
    // and disjoint.
    struct Span {
        int32_t Row, From, To;
    };
    using Coverage = std::vector<Span>;

    int32_t WidthPx_;
    int32_t HeightPx_;
    int32_t SampleWidth_;
    int32_t SampleHeight_;
    std::vector<Sample> Samples_;

    Coverage Rasterize(const Shape& shape) const;
    void Apply(const Coverage& coverage, const Paint& paint, Blend blend);
};

}  // namespace quillmere::samples

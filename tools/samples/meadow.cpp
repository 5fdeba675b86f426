// SPDX-License-Identifier: MIT
// A meadow under a summer sky: sun, clouds, rolling hills, a tree and flowers, as a 256-colour
// bitmap.
#include <algorithm>
#include <array>
#include <cmath>

#include "samples/bmp_writer.h"
#include "samples/samples.h"

namespace quillmere::samples {
namespace {

// Paints the picture back to front on one canvas, sky, sun, clouds, hills, tree and flowers, so
// each later fill covers what lies behind it. The result is then reduced to a colour table with
// indices, and on request encoded as a BMP. Y grows downwards throughout, so subtracting from a
// height raises a point. Flower placement draws on one running number sequence, so adding,
// removing or reordering a draw changes the flowers that follow.
constexpr int32_t kSizePx = 256;
constexpr float kHorizonY = 150;

// A fixed pseudo-random sequence, so the flowers land in the same places every time.
class Scatter {
public:
    // The state wraps modulo 2^32. Its upper 24 bits, which a float holds exactly, are divided by
    // 2^24, so the result is at least 0 and below 1.
    float Next() {
        State_ = State_ * 1664525u + 1013904223u;
        return float(State_ >> 8) / float(1u << 24);
    }
    float Between(float low, float high) { return low + (high - low) * Next(); }

private:
    uint32_t State_ = 20240611u;
};

// Crest points every 4 px from x = -2 to 258, closed along y = 258. The outline runs 2 px past the
// canvas so that its side and bottom edges stay out of sight.
std::vector<Vec2> Hill(float baseY, float amplitude, float wavelength, float phase) {
    std::vector<Vec2> points = {{-2, kSizePx + 2}};
    for (float x = -2; x <= kSizePx + 2; x += 4) {
        const float y = baseY - amplitude * std::sin(2 * kPi * x / wavelength + phase) -
                        amplitude * 0.4f * std::sin(2 * kPi * x / (wavelength * 0.43f) + phase * 1.7f);
        points.push_back({x, y});
    }
    points.push_back({kSizePx + 2, kSizePx + 2});
    return points;
}

void Cloud(Canvas& canvas, Vec2 at, float scale) {
    // All six circles go into one shape, so a single gradient shades the whole cloud rather than
    // each puff.
    Shape puff;
    for (const auto& [dx, dy, r] : std::array<std::array<float, 3>, 6>{{{-16, 2, 8}, {-6, -5, 11}, {8, -3, 10}, {18, 3, 7}, {0, 4, 9}, {-24, 6, 5}}}) {
        puff.AddCircle(at + Vec2{dx, dy} * scale, r * scale);
    }
    canvas.Fill(puff, LinearGradient(at + Vec2{0, -14 * scale}, Hex(0xFFFFFF), at + Vec2{0, 12 * scale}, Hex(0xD6E4F2)));
}

RgbaImage DrawMeadow() {
    Canvas canvas(kSizePx, kSizePx);
    canvas.FillAll(LinearGradient({0, 0}, Hex(0x2F7FD8), {0, kHorizonY}, Hex(0xCBEBFF)));

    const Vec2 sun = {196, 46};
    canvas.Fill(Shape().AddCircle(sun, 40), RadialGradient(sun, 40, Hex(0xFFF6C0, 0.7f), Hex(0xFFF6C0, 0)));
    canvas.Fill(Shape().AddCircle(sun, 17), RadialGradient(sun + Vec2{-4, -4}, 20, Hex(0xFFFFE8), Hex(0xFFD23C)));
    Cloud(canvas, {64, 40}, 1.2f);
    Cloud(canvas, {150, 86}, 0.8f);
    Cloud(canvas, {236, 110}, 0.6f);

    canvas.Fill(Shape().AddPolygon(Hill(kHorizonY - 6, 9, 190, 0.6f)), LinearGradient({0, 120}, Hex(0x8CC0A0), {0, 160}, Hex(0x6AA878)));
    canvas.Fill(Shape().AddPolygon(Hill(kHorizonY + 14, 11, 230, 2.4f)), LinearGradient({0, 140}, Hex(0x78C050), {0, 190}, Hex(0x4E9A38)));

    // A round tree on the near hill.
    const Vec2 foot = {58, 166};
    canvas.Fill(Shape().AddCapsule(foot, foot + Vec2{1, -26}, 3.6f, 2.6f), Hex(0x6A4424));
    Shape crown;
    for (const auto& [dx, dy, r] : std::array<std::array<float, 3>, 5>{{{0, -36, 14}, {-11, -28, 10}, {11, -27, 10}, {-5, -46, 9}, {7, -44, 9}}}) {
        crown.AddCircle(foot + Vec2{dx, dy}, r);
    }
    canvas.Fill(crown, RadialGradient(foot + Vec2{-6, -46}, 30, Hex(0x7CCB4A), Hex(0x2E7424)));

    canvas.Fill(Shape().AddPolygon(Hill(kHorizonY + 40, 7, 300, 4.0f)), LinearGradient({0, 175}, Hex(0x6CC040), {0, kSizePx}, Hex(0x2F7A24)));

    // Flowers: more and larger towards the front.
    constexpr std::array<uint32_t, 5> kPetals = {0xFF4A5A, 0xFFE040, 0xFFFFFF, 0xB070FF, 0xFF9A30};
    Scatter scatter;
    for (int i = 0; i < 170; ++i) {
        // The square root crowds values towards 1: only a quarter fall below 0.5, which gives y =
        // 221 and radius 1.9.
        const float depth = std::sqrt(scatter.Next());
        const Vec2 at = {scatter.Between(-4, kSizePx + 4), 186 + depth * 70};
        const float r = 0.8f + depth * 2.2f;
        const Rgba petal = Hex(kPetals[size_t(scatter.Next() * kPetals.size()) % kPetals.size()]);
        const std::array<Vec2, 2> stem = {at, at + Vec2{scatter.Between(-1.5f, 1.5f), r * 3}};
        // The stem goes first so that the petals cover its upper end.
        canvas.Fill(Shape().AddStroke(stem, 0.35f + depth * 0.3f), Hex(0x2A6A1E));
        canvas.Fill(Shape().AddCircle(at, r), petal);
        canvas.Fill(Shape().AddCircle(at, r * 0.4f), Hex(0xFFC020));
    }
    return canvas.Resolve();
}

}  // namespace

IndexedBitmap MeadowBitmap() {
    const std::array<RgbaImage, 1> image = {DrawMeadow()};
    Quantized q = Quantize(image, 256, Dither::FloydSteinberg);
    return {kSizePx, kSizePx, std::move(q.Table), std::move(q.Indices[0])};
}

std::vector<uint8_t> MeadowBmp() {
    const IndexedBitmap bitmap = MeadowBitmap();
    return EncodeBmp8(bitmap.WidthPx, bitmap.HeightPx, bitmap.Table, bitmap.Indices);
}

}  // namespace quillmere::samples

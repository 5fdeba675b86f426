// SPDX-License-Identifier: MIT
// A crimson ribbon carrying the project's name in gold letters, waving like a flag held at its
// left end, with a sheen that runs along it and sparkles that come and go.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "samples/animation_encoder.h"
#include "samples/samples.h"

namespace quillmere::samples {
namespace {

// Draws the flat ribbon once, then makes each frame from a copy of it: the sheen is added, the
// drawing is resolved to pixels, the columns are shifted by the wave and the sparkles are laid on
// top. The sheen goes on before the wave so that it bends with the cloth, and the sparkles after
// it so that they stay in place. Everything that moves is a function of frame / kFrames and
// completes whole cycles, so the last frame leads back into the first.
constexpr uint16_t kWidthPx = 324;
constexpr uint16_t kHeightPx = 72;
constexpr int kFrames = 45;
constexpr uint16_t kDelayCs = 10;
constexpr uint16_t kLoopCount = 0;

// The ribbon leaves 17 pixels free above and below; the wave moves it by at most 7, so a larger
// amplitude has to fit in that margin.
constexpr float kRibbonLeft = 8, kRibbonRight = 316, kRibbonTop = 17, kRibbonBottom = 55;
constexpr float kNotch = 10;
constexpr float kWaveLengthPx = 170;
constexpr float kLetterHeightPx = 24;
constexpr float kLetterTop = 24;
constexpr float kStrokePx = 2.7f;
constexpr float kLetterGapPx = 6.5f;

const Rgba kRibbon = Hex(0xC4122F);
const Rgba kRibbonEdge = Hex(0x7A0A1E);
const Rgba kTrim = Hex(0xF2C14E);
const Rgba kGoldLight = Hex(0xFFF0A0);
const Rgba kGoldDeep = Hex(0xD08A10);
const Rgba kLetterOutline = Hex(0x4A0614);

// Stroke letters: polylines in a box one unit high (y down), Width units wide.
struct Glyph {
    char Letter;
    float Width;
    std::vector<std::vector<Vec2>> Strokes;
};

// Returns 17 points with both ends included. As y runs down, 180 to 0 degrees passes through the
// bottom, which gives the bowl of the U, and -90 to 90 bulges to the right for the R.
std::vector<Vec2> Arc(Vec2 centre, float rx, float ry, float fromDegrees, float toDegrees) {
    std::vector<Vec2> out;
    constexpr int kSteps = 16;
    for (int i = 0; i <= kSteps; ++i) {
        const float a = Radians(fromDegrees + (toDegrees - fromDegrees) * float(i) / kSteps);
        out.push_back(centre + Vec2{rx * std::cos(a), ry * std::sin(a)});
    }
    return out;
}

std::vector<Vec2> Join(std::vector<Vec2> a, const std::vector<Vec2>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<Glyph>& Font() {
    static const std::vector<Glyph> glyphs = {
        {'Q', 0.92f, {Arc({0.46f, 0.5f}, 0.46f, 0.5f, 0, 360), {{0.58f, 0.7f}, {0.95f, 1.05f}}}},
        {'U', 0.78f, {Join({{0, 0}, {0, 0.62f}}, Join(Arc({0.39f, 0.62f}, 0.39f, 0.38f, 180, 0), {{0.78f, 0}}))}},
        {'I', 0.0f, {{{0, 0}, {0, 1}}}},
        {'L', 0.62f, {{{0, 0}, {0, 1}, {0.62f, 1}}}},
        {'M', 0.95f, {{{0, 1}, {0, 0}, {0.475f, 0.62f}, {0.95f, 0}, {0.95f, 1}}}},
        {'E', 0.66f, {{{0.66f, 0}, {0, 0}, {0, 1}, {0.66f, 1}}, {{0, 0.5f}, {0.52f, 0.5f}}}},
        {'R', 0.74f, {Join({{0, 1}, {0, 0}, {0.4f, 0}}, Join(Arc({0.4f, 0.26f}, 0.3f, 0.26f, -90, 90), {{0, 0.52f}})), {{0.36f, 0.52f}, {0.74f, 1}}}},
    };
    return glyphs;
}

// A letter missing from the font comes out as the first glyph, Q, so new words may need new
// glyphs. The reference stays valid because the font is a static built on first use.
const Glyph& GlyphFor(char letter) {
    for (const Glyph& g : Font()) {
        if (g.Letter == letter) return g;
    }
    return Font().front();
}

// The word laid out centred on the ribbon, as strokes in pixels.
std::vector<std::vector<Vec2>> LayOut(std::string_view word) {
    float total = 0;
    for (const char c : word) total += GlyphFor(c).Width * kLetterHeightPx + 2 * kStrokePx;
    total += kLetterGapPx * float(word.size() - 1);
    float x = (kRibbonLeft + kRibbonRight) / 2 - total / 2 + kStrokePx;
    std::vector<std::vector<Vec2>> strokes;
    for (const char c : word) {
        const Glyph& g = GlyphFor(c);
        const Affine place = Affine::Translate({x, kLetterTop}) * Affine::ScaleBy(kLetterHeightPx, kLetterHeightPx);
        for (const auto& s : g.Strokes) strokes.push_back(Transformed(s, place));
        x += g.Width * kLetterHeightPx + 2 * kStrokePx + kLetterGapPx;
    }
    return strokes;
}

// The flat ribbon before it waves: cloth, trim and letters.
Canvas FlatRibbon() {
    Canvas flat(kWidthPx, kHeightPx);
    const float mid = (kRibbonTop + kRibbonBottom) / 2;
    const std::array<Vec2, 6> cloth = {{{kRibbonLeft, kRibbonTop}, {kRibbonRight, kRibbonTop}, {kRibbonRight - kNotch, mid},
                                        {kRibbonRight, kRibbonBottom}, {kRibbonLeft, kRibbonBottom}, {kRibbonLeft + kNotch, mid}}};
    const Shape ribbon = Shape().AddPolygon(cloth);
    flat.Fill(ribbon, [mid](Vec2 p) {
        // t runs from 0 at the middle to 1 at either edge; squaring keeps the dark near the edges,
        // with only a quarter of it halfway out.
        const float t = std::fabs(p.Y - mid) / ((kRibbonBottom - kRibbonTop) / 2);
        return Mix(kRibbon, kRibbonEdge, t * t);
    });
    Shape trim;
    for (const float y : {kRibbonTop + 3.0f, kRibbonBottom - 3.0f}) trim.AddCapsule({kRibbonLeft, y}, {kRibbonRight, y}, 0.7f);
    flat.FillClipped(trim, ribbon, Solid(kTrim), Blend::Atop);

    // All outlines are filled before any gold, so the wider outline of one letter cannot cover its
    // neighbour.
    Shape outline, letters;
    for (const auto& stroke : LayOut("QUILLMERE")) {
        outline.AddStroke(stroke, kStrokePx + 1.3f);
        letters.AddStroke(stroke, kStrokePx);
    }
    flat.Fill(outline, kLetterOutline);
    flat.Fill(letters, LinearGradient({0, kLetterTop}, kGoldLight, {0, kLetterTop + kLetterHeightPx}, kGoldDeep));
    flat.OutlineBehind(kLetterOutline, 0.5f);
    return flat;
}

// The sheen of frame k on the flat ribbon: a slanted band of light crossing it once per loop.
void AddSheen(Canvas& flat, int frame) {
    // The band starts and ends clear of the ribbon, which hides the jump when the loop restarts:
    // frame 0 puts it at -52 to -26, left of the cloth at 8, and frame 44 at about 335 to 361,
    // past the right end at 316.
    const float x = -40 + (kRibbonRight + 80) * float(frame) / kFrames;
    const std::array<Vec2, 4> band = {{{x, kRibbonTop}, {x + 14, kRibbonTop}, {x + 2, kRibbonBottom}, {x - 12, kRibbonBottom}}};
    flat.Fill(Shape().AddPolygon(band), Hex(0xFFFFFF, 0.35f), Blend::Atop);
}

// Vertical displacement of the cloth at x: a travelling wave, held still at the left end.
float Wave(float x, int frame) {
    // The amplitude grows from 1.5 pixels at the left end to 7 at the right. Subtracting the frame
    // term sends the crests rightward by one wavelength per loop, about 3.8 pixels a frame.
    const float amplitude = 1.5f + 5.5f * (x - kRibbonLeft) / (kRibbonRight - kRibbonLeft);
    return amplitude * std::sin(2 * kPi * (x / kWaveLengthPx - float(frame) / kFrames));
}

// The two samples lie one pixel apart, so their difference is already the slope; positive means
// the cloth drops towards the right.
float WaveSlope(float x, int frame) { return (Wave(x + 0.5f, frame) - Wave(x - 0.5f, frame)); }

// A four-pointed star.
Shape Sparkle(Vec2 centre, float r) {
    std::vector<Vec2> points;
    for (int i = 0; i < 8; ++i) {
        const float a = kPi / 4 * float(i);
        points.push_back(centre + Direction(a) * (i % 2 == 0 ? r : r * 0.28f));
    }
    return Shape().AddPolygon(points);
}

// Premultiplied colour of one pixel, 0..1.
struct Premultiplied {
    float R = 0, G = 0, B = 0, A = 0;
};

Premultiplied Load(const Pixel& p) {
    const float a = float(p.A) / 255;
    return {float(p.R) / 255 * a, float(p.G) / 255 * a, float(p.B) / 255 * a, a};
}

// Undoes Load by dividing the alpha out again, with zero alpha returned early to avoid the
// division. Blending in this form keeps empty pixels from darkening an edge: red 200 mixed half
// and half with nothing stays 200, at alpha 128.
Pixel Store(const Premultiplied& c) {
    if (c.A <= 0) return {};
    const auto byte = [&](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v / c.A, 0.0f, 1.0f) * 255)); };
    return {byte(c.R), byte(c.G), byte(c.B), static_cast<uint8_t>(std::lround(std::clamp(c.A, 0.0f, 1.0f) * 255))};
}

// The cloth of frame k: every column of the flat ribbon moved up or down by the wave, the rows
// in between blended, and shaded by how the cloth there faces the light.
RgbaImage WaveCloth(const RgbaImage& flat, int frame) {
    RgbaImage out{kWidthPx, kHeightPx, std::vector<Pixel>(size_t(kWidthPx) * kHeightPx)};
    for (int32_t x = 0; x < kWidthPx; ++x) {
        const float centre = float(x) + 0.5f;
        const float shift = Wave(centre, frame);
        // Cloth dropping to the right darkens and cloth rising brightens. With the present wave
        // the slope stays within about 0.26, so light runs from 0.86 to 1.14 and the clamp matters
        // only for a steeper one.
        const float light = std::clamp(1 - 0.55f * WaveSlope(centre, frame), 0.6f, 1.35f);
        for (int32_t y = 0; y < kHeightPx; ++y) {
            // Looks backwards from the output row to its source. A shift of 2.25 makes row 20 read
            // from 17.75: a quarter of row 17 and three quarters of row 18. Floor, unlike a cast,
            // keeps t in range above the top edge too, and rows outside the picture count as
            // empty.
            const float from = float(y) - shift;
            const int32_t row = static_cast<int32_t>(std::floor(from));
            const float t = from - float(row);
            const auto at = [&](int32_t r) { return r >= 0 && r < kHeightPx ? Load(flat.At(x, r)) : Premultiplied{}; };
            const Premultiplied a = at(row), b = at(row + 1);
            Premultiplied c = {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t, a.A + (b.A - a.A) * t};
            if (light <= 1) {
                c = {c.R * light, c.G * light, c.B * light, c.A};
            } else {
                // In premultiplied form white equals the alpha, so moving towards c.A brightens
                // without any channel exceeding it.
                const float k = light - 1;
                c = {c.R + (c.A - c.R) * k, c.G + (c.A - c.G) * k, c.B + (c.A - c.B) * k, c.A};
            }
            out.Pixels[size_t(y) * kWidthPx + size_t(x)] = Store(c);
        }
    }
    return out;
}

// Sparkles twinkling in turn round the ribbon; each flashes once or twice per loop.
void AddSparkles(RgbaImage& image, int frame) {
    struct Twinkle {
        Vec2 At;
        float Phase;
        int PerLoop;
    };
    constexpr std::array<Twinkle, 6> kTwinkles = {{{{22, 8}, 0.0f, 2}, {{96, 64}, 0.3f, 1}, {{170, 7}, 0.55f, 2},
                                                   {{236, 65}, 0.15f, 1}, {{300, 9}, 0.75f, 2}, {{318, 60}, 0.45f, 1}}};
    Canvas canvas(kWidthPx, kHeightPx);
    for (const Twinkle& t : kTwinkles) {
        // PerLoop has to be a whole number for the loop to close. The star grows and shrinks with
        // the positive half of the sine and is skipped for the rest; the first one is absent at
        // frame 0 and almost full size at frame 5.
        const float s = std::sin(2 * kPi * (float(t.PerLoop) * float(frame) / kFrames + t.Phase));
        if (s <= 0.15f) continue;
        canvas.Fill(Sparkle(t.At, 8.0f * s), Hex(0xF0A000));
        canvas.Fill(Sparkle(t.At, 4.5f * s), Hex(0xFFFFF0));
    }
    const RgbaImage sparkles = canvas.Resolve();
    for (size_t i = 0; i < image.Pixels.size(); ++i) {
        const Premultiplied top = Load(sparkles.Pixels[i]), under = Load(image.Pixels[i]);
        const float k = 1 - top.A;
        image.Pixels[i] = Store({top.R + under.R * k, top.G + under.G * k, top.B + under.B * k, top.A + under.A * k});
    }
}

RgbaImage DrawFrame(const Canvas& ribbon, int frame) {
    // The copy keeps one frame's sheen from piling up on the next.
    Canvas flat = ribbon;
    AddSheen(flat, frame);
    RgbaImage image = WaveCloth(flat.Resolve(), frame);
    AddSparkles(image, frame);
    return image;
}

}  // namespace

std::vector<uint8_t> BannerGif() {
    std::vector<DrawnFrame> frames;
    const Canvas ribbon = FlatRibbon();
    for (int k = 0; k < kFrames; ++k) frames.push_back({DrawFrame(ribbon, k), 0, 0, kDelayCs});
    return EncodeAnimation({kWidthPx, kHeightPx, kLoopCount, 256}, frames);
}

}  // namespace quillmere::samples

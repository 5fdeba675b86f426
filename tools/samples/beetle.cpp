// SPDX-License-Identifier: MIT
// A jewel beetle seen from above, crawling round an oval track: its six legs step in two
// alternating tripods while its antennae wave.
#include <algorithm>
#include <array>
#include <cmath>

#include "samples/animation_encoder.h"
#include "samples/samples.h"

namespace quillmere::samples {
namespace {

constexpr uint16_t kWidthPx = 225;
constexpr uint16_t kHeightPx = 150;
constexpr int kFrames = 16;
constexpr uint16_t kDelayCs = 10;
constexpr uint16_t kLoopCount = 0;
constexpr Vec2 kTrackCentre = {112.5f, 75};
constexpr float kTrackRx = 40;
constexpr float kTrackRy = 18;
// Four steps per lap: each tripod is on the ground for three frames and swings for one.
constexpr int kStepsPerLap = 4;
constexpr float kScale = 1.25f;  // the drawing below is in units of 0.8 pixel

const Rgba kShellLight = Hex(0x7CE05A);
const Rgba kShellMid = Hex(0x1E9C4A);
const Rgba kShellDark = Hex(0x0B3F3A);
const Rgba kShellRim = Hex(0xC8A428);
const Rgba kThorax = Hex(0x146E5A);
const Rgba kLegColour = Hex(0x2C2416);
const Rgba kOutline = Hex(0x101410);

// Where the beetle is and where it heads at each frame: equal steps along the oval.
struct Place {
    Vec2 Centre;
    float Heading;  // radians
};

std::array<Place, kFrames> Track() {
    constexpr int kSamples = 1440;
    std::array<Vec2, kSamples + 1> points;
    std::array<float, kSamples + 1> run{};
    for (int i = 0; i <= kSamples; ++i) {
        const float a = 2 * kPi * float(i) / kSamples;
        points[size_t(i)] = kTrackCentre + Vec2{kTrackRx * std::sin(a), -kTrackRy * std::cos(a)};
        if (i > 0) run[size_t(i)] = run[size_t(i) - 1] + Length(points[size_t(i)] - points[size_t(i) - 1]);
    }
    std::array<Place, kFrames> places;
    size_t j = 0;
    for (int k = 0; k < kFrames; ++k) {
        const float want = run[kSamples] * float(k) / kFrames;
        while (j + 1 < size_t(kSamples) && run[j + 1] < want) ++j;
        const Vec2 d = points[j + 1] - points[j];
        places[size_t(k)] = {points[j], std::atan2(d.Y, d.X)};
    }
    return places;
}

struct LegPlan {
    Vec2 Hip;   // in the beetle's frame: x forward, y to its right
    Vec2 Foot;  // where the foot rests in mid stance
    int Tripod;
};

// Front, middle and hind legs of the left side (y < 0) and the right side.
constexpr std::array<LegPlan, 6> kLegs = {{
    {{12, -7}, {31, -25}, 0}, {{3, -9}, {4, -33}, 1}, {{-4, -9}, {-27, -29}, 0},
    {{12, 7}, {31, 25}, 1}, {{3, 9}, {4, 33}, 0}, {{-4, 9}, {-27, 29}, 1},
}};

void DrawLegs(Canvas& canvas, const Affine& toWorld, int frame, float stride) {
    Shape legs;
    for (const LegPlan& leg : kLegs) {
        // Stance: the foot slides back under the body from +1/2 to -1/2 stride over three
        // frames, then it is lifted and swung forward in one.
        const int step = (frame + leg.Tripod * 2) % 4;
        const float along = step < 3 ? 0.5f - 0.5f * float(step) : 0.0f;
        const bool lifted = step == 3;
        Vec2 foot = leg.Foot + Vec2{along * stride, 0};
        if (lifted) foot = Lerp(leg.Hip, foot, 0.8f);
        const float side = leg.Hip.Y < 0 ? -1.0f : 1.0f;
        const Vec2 knee = Lerp(leg.Hip, foot, 0.45f) + Vec2{0, side * 4.5f} + Vec2{leg.Foot.X > 10 ? 2.0f : -2.0f, 0};
        const std::array<Vec2, 3> joints = {toWorld(leg.Hip), toWorld(knee), toWorld(foot)};
        legs.AddCapsule(joints[0], joints[1], 2.3f * kScale, 1.8f * kScale);
        legs.AddCapsule(joints[1], joints[2], 1.5f * kScale, 1.0f * kScale);
        // Two little claws.
        const Vec2 out = (joints[2] - joints[1]) * (1 / std::max(Length(joints[2] - joints[1]), 0.01f));
        const Vec2 across = {-out.Y, out.X};
        legs.AddCapsule(joints[2], joints[2] + (out + across * 0.6f) * 2.2f, 0.6f, 0.4f);
        legs.AddCapsule(joints[2], joints[2] + (out - across * 0.6f) * 2.2f, 0.6f, 0.4f);
    }
    canvas.Fill(legs, kLegColour);
}

void DrawAntennae(Canvas& canvas, const Affine& toWorld, int frame) {
    Shape antennae;
    for (const float side : {-1.0f, 1.0f}) {
        const float wave = 2.5f * std::sin(2 * kPi * float(frame) / 8 + (side > 0 ? 1.6f : 0));
        const std::array<Vec2, 4> controls = {Vec2{26, side * 4}, Vec2{32, side * (8 + wave * 0.3f)},
                                              Vec2{38, side * (11 + wave * 0.7f)}, Vec2{45, side * (15 + wave)}};
        const std::vector<Vec2> line = Transformed(SplinePoints(controls, 4), toWorld);
        antennae.AddStroke(line, 0.9f * kScale, 0.7f * kScale);
        // Beaded segments towards the tip.
        for (size_t i = line.size() / 2; i < line.size(); i += 2) antennae.AddCircle(line[i], 1.25f * kScale);
    }
    canvas.Fill(antennae, kLegColour);
}

RgbaImage DrawBeetle(const Place& place, int frame, float stride) {
    Canvas canvas(kWidthPx, kHeightPx);
    const Affine toWorld = Affine::Translate(place.Centre) * Affine::Rotate(place.Heading) * Affine::ScaleBy(kScale, kScale);
    const auto world = [&](std::span<const Vec2> local) { return Transformed(local, toWorld); };

    DrawLegs(canvas, toWorld, frame, stride);
    DrawAntennae(canvas, toWorld, frame);

    // Head with its mandibles and eyes.
    Shape head;
    head.AddPolygon(world(EllipsePoints({22, 0}, 6.5f, 8.0f)));
    for (const float side : {-1.0f, 1.0f}) {
        const std::array<Vec2, 3> jaw = {Vec2{26, side * 4.5f}, Vec2{31, side * 4.0f}, Vec2{32.5f, side * 0.8f}};
        head.AddStroke(world(SplinePoints(jaw, 4)), 1.6f * kScale, 0.6f * kScale);
    }
    canvas.Fill(head, Hex(0x0E4A3C));
    for (const float side : {-1.0f, 1.0f}) canvas.Fill(Shape().AddCircle(toWorld({23, side * 6.2f}), 2.0f * kScale), Hex(0x0A0A0A));

    // Pronotum: the shield behind the head, darker and bluer than the wing cases.
    const std::array<Vec2, 8> shield = {{{3, -17}, {12, -16}, {18.5f, -9}, {19.5f, 0}, {18.5f, 9}, {12, 16}, {3, 17}, {2, 0}}};
    const Shape pronotum = Shape().AddPolygon(world(ClosedSplinePoints(shield, 6)));
    canvas.Fill(pronotum, RadialGradient(toWorld({10, 0}), 18 * kScale, Hex(0x2FA08A), Hex(0x0C3A48)));

    // Wing cases: an oval split down the middle, brightest where the light from the upper left
    // meets them, with a golden rim.
    const std::array<Vec2, 10> shell = {{{4, -19.5f}, {-6, -21.5f}, {-20, -19.5f}, {-30, -12}, {-35.5f, 0}, {-30, 12}, {-20, 19.5f}, {-6, 21.5f}, {4, 19.5f}, {5, 0}}};
    const Shape elytra = Shape().AddPolygon(world(ClosedSplinePoints(shell, 6)));
    canvas.Fill(elytra, kShellRim);
    const std::array<Vec2, 10> inner = {{{3, -17.5f}, {-6, -19.5f}, {-19.5f, -17.5f}, {-29, -10.5f}, {-33.5f, 0}, {-29, 10.5f}, {-19.5f, 17.5f}, {-6, 19.5f}, {3, 17.5f}, {4, 0}}};
    const Vec2 lit = toWorld({-12, 0}) + Vec2{-6, -6};
    canvas.FillClipped(Shape().AddPolygon(world(ClosedSplinePoints(inner, 6))), elytra,
                       [&](Vec2 p) {
                           const float d = Length(p - lit) / (30 * kScale);
                           if (d < 0.5f) return Mix(kShellLight, kShellMid, d / 0.5f);
                           return Mix(kShellMid, kShellDark, std::min(1.0f, (d - 0.5f) / 0.6f));
                       });
    // Grooves along each case and the seam between them.
    Shape grooves;
    for (const float y : {-13.0f, -7.0f, 7.0f, 13.0f}) {
        const std::array<Vec2, 3> g = {Vec2{1, y}, Vec2{-15, y * 1.08f}, Vec2{-28, y * 0.55f}};
        grooves.AddStroke(world(SplinePoints(g, 5)), 0.45f * kScale);
    }
    canvas.FillClipped(grooves, elytra, Solid(Hex(0x0B3F3A, 0.55f)), Blend::Atop);
    const std::array<Vec2, 2> seam = {Vec2{4.5f, 0}, Vec2{-35, 0}};
    canvas.Fill(Shape().AddStroke(world(seam), 0.7f * kScale), Hex(0x082A26));
    // A gloss streak on each case.
    for (const float side : {-1.0f, 1.0f}) {
        canvas.FillClipped(Shape().AddPolygon(world(EllipsePoints({-8, side * 9.5f}, 9, 2.2f, side * 0.12f))), elytra,
                           Solid(Hex(0xEFFFE0, 0.45f)), Blend::Atop);
    }
    canvas.FillClipped(Shape().AddPolygon(world(EllipsePoints({11, -5}, 4, 1.6f, -0.3f))), pronotum,
                       Solid(Hex(0xE0FFF8, 0.4f)), Blend::Atop);

    canvas.OutlineBehind(kOutline, 0.5f);
    return canvas.Resolve();
}

}  // namespace

std::vector<uint8_t> BeetleGif() {
    const std::array<Place, kFrames> track = Track();
    // The stride that keeps a standing foot in place while the body moves on.
    const float lap = 2 * kPi * std::sqrt((kTrackRx * kTrackRx + kTrackRy * kTrackRy) / 2);
    const float stride = lap / kStepsPerLap * 0.5f / kScale;
    std::vector<DrawnFrame> frames;
    for (int k = 0; k < kFrames; ++k) frames.push_back({DrawBeetle(track[size_t(k)], k, stride), 0, 0, kDelayCs});
    return EncodeAnimation({kWidthPx, kHeightPx, kLoopCount, 256}, frames);
}

}  // namespace quillmere::samples

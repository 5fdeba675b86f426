// SPDX-License-Identifier: MIT
// A white swan on the water beating its wings, seen from the side and facing right: four poses
// from wings folded to wings raised high, each frame only as large as its pose.
#include <algorithm>
#include <array>
#include <cmath>

#include "samples/animation_encoder.h"
#include "samples/samples.h"

namespace quillmere::samples {
namespace {

constexpr uint16_t kWidthPx = 150;
constexpr uint16_t kHeightPx = 127;
constexpr uint16_t kDelayCs = 20;
constexpr uint16_t kLoopCount = 1000;
constexpr int kTableSize = 16;

const Rgba kWhite = Hex(0xFFFFFF);
const Rgba kShadow = Hex(0xC8D2DC);
const Rgba kDeepShadow = Hex(0x98A4B4);
const Rgba kFeatherLine = Hex(0xB0BCC8);
const Rgba kBeak = Hex(0xF07818);
const Rgba kBlack = Hex(0x141414);
const Rgba kWater = Hex(0x6AAEE0);
const Rgba kOutline = Hex(0x5A6678);

struct Pose {
    Vec2 Wrist;     // the bend of the near wing's leading edge
    Vec2 Tip;       // the tip of its longest feathers
    Vec2 Head;      // centre of the head
    Vec2 NeckBend;  // where the neck curves
    std::array<int32_t, 4> Rect;  // the frame: left, top, width, height
};

// Folded, lifting, raised high, sweeping down.
constexpr std::array<Pose, 4> kPoses = {{
    {{62, 95}, {30, 99}, {110, 81}, {102, 97}, {23, 74, 104, 53}},
    {{74, 62}, {34, 40}, {113, 67}, {104, 91}, {11, 33, 131, 94}},
    {{80, 32}, {16, 9}, {115, 56}, {106, 86}, {0, 0, 150, 127}},
    {{73, 72}, {10, 84}, {112, 71}, {104, 92}, {5, 62, 124, 65}},
}};

constexpr Vec2 kShoulder = {74, 102};
constexpr Vec2 kWingRoot = {40, 106};

// The wing: leading edge from the shoulder over the wrist to the tip, then the trailing edge
// back to the body with a scallop for every flight feather.
Shape Wing(const Pose& p, Vec2 shift, std::vector<Vec2>* featherTips) {
    const Vec2 s = kShoulder + shift, w = p.Wrist + shift, t = p.Tip + shift, r = kWingRoot + shift;
    const std::array<Vec2, 3> leading = {s, w, t};
    std::vector<Vec2> outline = SplinePoints(leading, 8);
    // The trailing edge bows out away from the wrist.
    const Vec2 mid = Lerp(t, r, 0.5f);
    const Vec2 bow = mid + (mid - w) * 0.18f;
    const std::vector<Vec2> trailing = CubicPoints(t, Lerp(t, bow, 0.7f), Lerp(r, bow, 0.7f), r, 10);
    outline.insert(outline.end(), trailing.begin() + 1, trailing.end());
    Shape wing;
    wing.AddPolygon(ClosedSplinePoints(outline, 2));
    const float spread = Length(t - r);
    for (size_t i = 1; i + 1 < trailing.size(); ++i) {
        wing.AddCircle(trailing[i], std::max(2.0f, spread * 0.045f));
        if (featherTips) featherTips->push_back(trailing[i]);
    }
    return wing;
}

void DrawFeatherLines(Canvas& canvas, const Shape& wing, const Pose& p, Vec2 shift, const std::vector<Vec2>& tips) {
    const Vec2 w = p.Wrist + shift;
    for (size_t i = 0; i < tips.size(); ++i) {
        const Vec2 from = Lerp(tips[i], w, 0.55f);
        const std::array<Vec2, 2> line = {tips[i], from};
        canvas.FillClipped(Shape().AddStroke(line, 0.55f), wing, Solid(kFeatherLine), Blend::Atop);
    }
    // Coverts: a soft grey band across the wing near its leading edge.
    canvas.FillClipped(Shape().AddStroke(std::array<Vec2, 3>{kShoulder + shift, Lerp(kShoulder + shift, w, 0.5f) + Vec2{-6, 3}, Lerp(w, p.Tip + shift, 0.3f)}, 2.4f),
                       wing, Solid(Hex(0xE6ECF2)), Blend::Atop);
}

Shape Body() {
    const std::array<Vec2, 11> outline = {{
        {25, 101}, {33, 99}, {58, 97}, {84, 98}, {97, 104}, {101, 112}, {96, 119}, {84, 122}, {50, 122},
        {34, 118}, {27, 108},
    }};
    return Shape().AddPolygon(ClosedSplinePoints(outline, 6));
}

RgbaImage DrawPose(const Pose& p) {
    Canvas canvas(kWidthPx, kHeightPx);

    // The far wing shows above the back when raised, a little ahead of the near one.
    const bool raised = p.Wrist.Y < 90;
    if (raised) {
        const Vec2 shift = {9, -3};
        std::vector<Vec2> tips;
        const Shape far = Wing(p, shift, &tips);
        canvas.Fill(far, LinearGradient(p.Tip, kShadow, kShoulder, kDeepShadow));
        DrawFeatherLines(canvas, far, p, shift, tips);
    }

    const Shape body = Body();
    canvas.Fill(body, LinearGradient({0, 96}, kWhite, {0, 122}, kShadow));

    // Neck rising from the breast in an S, the head held forward.
    const Vec2 base = {92, 106};
    const std::array<Vec2, 4> neck = {base, p.NeckBend, p.Head + Vec2{-6, 8}, p.Head};
    const std::vector<Vec2> neckLine = SplinePoints(neck, 8);
    Shape headAndNeck;
    headAndNeck.AddStroke(neckLine, 7.0f, 4.0f);
    headAndNeck.AddEllipse(p.Head + Vec2{0.5f, 0}, 6.0f, 4.4f, Radians(10));
    canvas.Fill(headAndNeck, LinearGradient(base + Vec2{-6, 0}, kShadow, base + Vec2{6, -6}, kWhite));

    // Orange beak with its black knob and the bare black skin round the eye.
    const Vec2 beakRoot = p.Head + Vec2{4.5f, 1.0f};
    const std::array<Vec2, 3> beak = {beakRoot, beakRoot + Vec2{5.5f, 2.2f}, beakRoot + Vec2{10.5f, 4.8f}};
    canvas.Fill(Shape().AddStroke(beak, 2.5f, 1.2f), kBeak);
    canvas.Fill(Shape().AddEllipse(beakRoot + Vec2{-0.5f, -1.6f}, 2.0f, 1.8f), kBlack);
    canvas.Fill(Shape().AddEllipse(p.Head + Vec2{2.0f, 0.6f}, 2.6f, 1.8f, Radians(20)), kBlack);
    canvas.Fill(Shape().AddCircle(p.Head + Vec2{1.6f, 0.1f}, 0.6f), Hex(0x808890));

    std::vector<Vec2> tips;
    const Shape near = Wing(p, {0, 0}, &tips);
    canvas.Fill(near, LinearGradient(p.Wrist, kWhite, kWingRoot, Mix(kWhite, kShadow, 0.6f)));
    DrawFeatherLines(canvas, near, p, {0, 0}, tips);

    canvas.OutlineBehind(kOutline, 0.45f);

    // Ripples along the water line, shifted with the pose so the water seems to move.
    const float drift = (p.Tip.X - 20) * 0.12f;
    Shape ripples;
    for (const auto& [x, y, half] : std::array<std::array<float, 3>, 5>{{{40, 123, 14}, {74, 122.5f, 12}, {60, 125.5f, 16}, {95, 125, 8}, {34, 126, 6}}}) {
        ripples.AddCapsule({x - half + drift, y}, {x + half + drift, y}, 0.75f);
    }
    canvas.Fill(ripples, kWater);
    return canvas.Resolve();
}

}  // namespace

std::vector<uint8_t> SwanGif() {
    std::vector<DrawnFrame> frames;
    for (const Pose& p : kPoses) {
        const auto [left, top, width, height] = p.Rect;
        frames.push_back({Crop(DrawPose(p), left, top, width, height), uint16_t(left), uint16_t(top), kDelayCs});
    }
    return EncodeAnimation({kWidthPx, kHeightPx, kLoopCount, kTableSize}, frames);
}

}  // namespace quillmere::samples

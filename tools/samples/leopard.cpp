// SPDX-License-Identifier: MIT
// A leopard at full gallop, seen from the side and running to the right: eight poses of one
// stride with flexing spine, four legs, rosettes and a swinging tail.
#include <algorithm>
#include <array>
#include <cmath>

#include "samples/animation_encoder.h"
#include "samples/samples.h"

namespace quillmere::samples {
namespace {

constexpr uint16_t kWidthPx = 140;
constexpr uint16_t kHeightPx = 60;
constexpr int kFrames = 8;
constexpr uint16_t kLoopCount = 1000;
constexpr float kGroundY = 58;

const Rgba kFur = Hex(0xDCA544);
const Rgba kBack = Hex(0xC0832C);
const Rgba kBelly = Hex(0xF4E6C4);
const Rgba kSpot = Hex(0x36220F);
const Rgba kRosette = Hex(0xA8691F);
const Rgba kOutline = Hex(0x4A2E12);
constexpr float kFarShade = 0.72f;

// Segment angles in degrees from straight down, positive pointing forward, one key per pose of
// the stride: 0 extended flight, 1 forelegs land, 2 fore stance, 3 fore push, 4 gathered
// flight, 5 hind legs land, 6 hind stance, 7 hind push.
constexpr std::array<float, kFrames> kUpperArm = {48, 35, 8, -25, -32, 0, 30, 50};
constexpr std::array<float, kFrames> kForearm = {62, 28, 0, -32, -100, -75, 15, 60};
constexpr std::array<float, kFrames> kForePaw = {80, 50, 10, -65, -45, -25, 55, 90};
constexpr std::array<float, kFrames> kThigh = {-38, -10, 20, 45, 50, 35, 5, -20};
constexpr std::array<float, kFrames> kShin = {-75, -100, -75, -25, -10, -35, -55, -70};
constexpr std::array<float, kFrames> kHock = {-95, -55, -15, 25, 35, 10, -25, -65};
constexpr std::array<float, kFrames> kHindPaw = {-105, -60, -20, 45, 60, 30, -30, -85};
// How far the spine is curled (0 stretched, 1 bunched), the body's nose-down tilt in degrees,
// and the height above the ground of the lowest paw.
constexpr std::array<float, kFrames> kGather = {0, 0.25f, 0.55f, 0.85f, 1, 0.7f, 0.35f, 0.1f};
constexpr std::array<float, kFrames> kPitch = {0, 4, 3, 0, -2, -5, -3, 0};
constexpr std::array<float, kFrames> kLift = {9, 1, 0, 0, 5, 0, 0, 3};

// A limb direction for an angle from straight down, positive forward.
Vec2 Limb(float degrees) { return {std::sin(Radians(degrees)), std::cos(Radians(degrees))}; }

struct Segment {
    std::span<const float> Angles;
    float Length;
    float RadiusStart;
    float RadiusEnd;
};

const std::array<Segment, 3> kForeleg = {{{kUpperArm, 12, 4.6f, 3.0f}, {kForearm, 12, 3.0f, 2.2f}, {kForePaw, 4.5f, 2.3f, 2.1f}}};
const std::array<Segment, 4> kHindleg = {{{kThigh, 13, 7.5f, 3.4f}, {kShin, 12, 3.2f, 2.2f}, {kHock, 8, 2.1f, 1.9f}, {kHindPaw, 4, 2.1f, 2.0f}}};

struct Leg {
    Shape Outline;
    std::vector<Vec2> Joints;
};

template <size_t N>
Leg BuildLeg(Vec2 root, const std::array<Segment, N>& segments, float phase) {
    Leg leg;
    leg.Joints.push_back(root);
    for (const Segment& s : segments) {
        const Vec2 from = leg.Joints.back();
        const Vec2 to = from + Limb(CyclicInterpolate(s.Angles, phase)) * s.Length;
        leg.Outline.AddCapsule(from, to, s.RadiusStart, s.RadiusEnd);
        leg.Joints.push_back(to);
    }
    return leg;
}

float LowestPoint(const Leg& leg) {
    float lowest = 0;
    for (const Vec2 j : leg.Joints) lowest = std::max(lowest, j.Y + 2.2f);
    return lowest;
}

// Spots that follow the body: positions in the body's own frame (along the spine from the hip,
// across from the back line), drawn as small rosettes or dots.
struct Spot {
    float Along;  // 0 hip .. 1 shoulder
    float Across;  // -1 back .. 1 belly
    float Radius;
};

constexpr std::array<Spot, 26> kBodySpots = {{
    {0.02f, -0.5f, 1.6f}, {0.1f, 0.05f, 1.8f}, {0.16f, -0.55f, 1.7f}, {0.25f, -0.1f, 1.9f},
    {0.3f, 0.4f, 1.5f}, {0.34f, -0.6f, 1.8f}, {0.42f, -0.2f, 2.0f}, {0.47f, 0.3f, 1.6f},
    {0.52f, -0.62f, 1.7f}, {0.6f, -0.15f, 1.9f}, {0.64f, 0.38f, 1.5f}, {0.7f, -0.58f, 1.8f},
    {0.78f, -0.1f, 1.9f}, {0.82f, 0.4f, 1.4f}, {0.88f, -0.55f, 1.6f}, {0.95f, -0.05f, 1.7f},
    {1.0f, 0.45f, 1.3f}, {1.05f, -0.5f, 1.4f}, {1.12f, 0.05f, 1.3f}, {-0.08f, -0.1f, 1.6f},
    {-0.12f, 0.35f, 1.4f}, {0.2f, 0.55f, 1.2f}, {0.56f, 0.6f, 1.1f}, {0.38f, 0.12f, 1.5f},
    {0.72f, 0.15f, 1.4f}, {0.08f, 0.5f, 1.2f},
}};

struct Body {
    Vec2 Hip;
    Vec2 Shoulder;
    Affine ToWorld;  // spine frame: origin at the hip, x towards the shoulder, y towards the belly
    float SpineLength;
};

Body PlaceBody(float phase, float drop) {
    const float gather = CyclicInterpolate(kGather, phase);
    const float pitch = Radians(CyclicInterpolate(kPitch, phase));
    const float spine = 46 - 9 * gather;
    const Vec2 shoulder = {90, 25 + drop};
    const Vec2 hip = shoulder - Direction(pitch) * spine;
    return {hip, shoulder, Affine::Translate(hip) * Affine::Rotate(pitch), spine};
}

Shape Torso(const Body& b, float gather) {
    const float l = b.SpineLength;
    const float arch = 3.0f * gather;
    const std::array<Vec2, 13> outline = {{
        {-12, -2}, {-7, -10.5f}, {l * 0.3f, -10 - arch}, {l * 0.62f, -9.5f - arch * 0.7f}, {l + 1, -11},
        {l + 8.5f, -5}, {l + 9.5f, 4}, {l + 4, 11}, {l - 5, 10.5f}, {l * 0.55f, 7.5f + gather}, {l * 0.2f, 8.5f},
        {-2, 10.5f}, {-11, 6},
    }};
    return Shape().AddPolygon(ClosedSplinePoints(Transformed(outline, b.ToWorld), 6));
}

struct Head {
    Shape Outline;
    Vec2 Centre;
};

Head BuildHead(const Body& b, float phase) {
    const float bob = 1.2f * std::sin(2 * kPi * phase + 1.0f);
    const Vec2 centre = b.Shoulder + Vec2{20, -5 + bob};
    Head h{Shape(), centre};
    const std::array<Vec2, 3> neck = {b.Shoulder + Vec2{0, -2}, Lerp(b.Shoulder, centre, 0.55f) + Vec2{0, -1}, centre};
    h.Outline.AddStroke(neck, 8.5f, 5.5f);
    h.Outline.AddEllipse(centre, 8.0f, 6.3f, Radians(8));
    h.Outline.AddEllipse(centre + Vec2{7.0f, 2.0f}, 5.0f, 3.9f, Radians(12));
    // Rounded ears, laid back for speed.
    h.Outline.AddEllipse(centre + Vec2{-3.6f, -5.6f}, 2.7f, 2.2f, Radians(-30));
    return h;
}

std::vector<Vec2> TailCurve(const Body& b, float phase) {
    const Vec2 base = b.ToWorld({-9, -5});
    const float swing = 4.0f * std::sin(2 * kPi * phase - 0.8f);
    const std::array<Vec2, 5> controls = {{base, base + Vec2{-11, 2 + swing * 0.2f}, base + Vec2{-22, 4 + swing * 0.6f},
                                           base + Vec2{-33, 1 + swing}, base + Vec2{-40, -6 + swing * 1.4f}}};
    return SplinePoints(controls, 6);
}

Paint FurPaint(const Body& b) {
    // Darker along the back, cream under the belly, across the spine frame.
    const Vec2 up = b.ToWorld({b.SpineLength / 2, -11}), down = b.ToWorld({b.SpineLength / 2, 10});
    return [=](Vec2 p) {
        const Vec2 d = down - up;
        const float t = std::clamp(((p.X - up.X) * d.X + (p.Y - up.Y) * d.Y) / (d.X * d.X + d.Y * d.Y), 0.0f, 1.0f);
        if (t < 0.55f) return Mix(kBack, kFur, t / 0.55f);
        return Mix(kFur, kBelly, std::min(1.0f, (t - 0.55f) / 0.3f));
    };
}

void DrawRosette(Canvas& canvas, Vec2 at, float r, const Shape& clip) {
    if (r < 1.45f) {
        canvas.FillClipped(Shape().AddCircle(at, r * 0.8f), clip, Solid(kSpot), Blend::Atop);
        return;
    }
    canvas.FillClipped(Shape().AddCircle(at, r), clip, Solid(kSpot), Blend::Atop);
    canvas.FillClipped(Shape().AddCircle(at + Vec2{0.15f, 0.1f}, r * 0.5f), clip, Solid(kRosette), Blend::Atop);
}

void DrawLeg(Canvas& canvas, const Leg& leg, Rgba colour, float spotStep) {
    canvas.Fill(leg.Outline, colour);
    // A few dots down the leg; none on the paw.
    for (size_t i = 1; i + 1 < leg.Joints.size(); ++i) {
        const Vec2 at = Lerp(leg.Joints[i - 1], leg.Joints[i], spotStep);
        canvas.FillClipped(Shape().AddCircle(at, 1.0f), leg.Outline, Solid(kSpot), Blend::Atop);
    }
}

RgbaImage DrawPose(int frame) {
    const float phase = float(frame) / kFrames;
    constexpr float kFarLag = 0.09f;  // the far legs land a little after the near ones

    // Place the body so that the lowest paw of the pose meets the ground (or floats in flight).
    Body body = PlaceBody(phase, 0);
    auto legsFor = [&](const Body& b) {
        return std::array<Leg, 4>{
            BuildLeg(b.ToWorld({b.SpineLength + 1, 3}), kForeleg, phase - kFarLag),
            BuildLeg(b.ToWorld({-1, 1}), kHindleg, phase - kFarLag),
            BuildLeg(b.ToWorld({b.SpineLength - 1, 4}), kForeleg, phase),
            BuildLeg(b.ToWorld({-3, 2}), kHindleg, phase),
        };
    };
    std::array<Leg, 4> legs = legsFor(body);
    float lowest = 0;
    for (const Leg& leg : legs) lowest = std::max(lowest, LowestPoint(leg));
    body = PlaceBody(phase, kGroundY - CyclicInterpolate(kLift, phase) - lowest);
    legs = legsFor(body);

    Canvas canvas(kWidthPx, kHeightPx);
    const float gather = CyclicInterpolate(kGather, phase);
    const Shape torso = Torso(body, gather);
    const Head head = BuildHead(body, phase);
    const std::vector<Vec2> tail = TailCurve(body, phase);

    // Far side first, then the body, then the near legs over it.
    DrawLeg(canvas, legs[0], Shade(kFur, kFarShade), 0.5f);
    DrawLeg(canvas, legs[1], Shade(kFur, kFarShade), 0.45f);
    Shape tailShape;
    tailShape.AddStroke(tail, 3.0f, 2.1f);
    canvas.Fill(tailShape, kFur);
    canvas.FillClipped(Shape().AddCircle(tail.back(), 4.5f), tailShape, Solid(kSpot), Blend::Atop);
    for (size_t i = tail.size() / 3; i + 3 < tail.size(); i += 3) {
        canvas.FillClipped(Shape().AddCircle(tail[i] + Vec2{0, -1.2f}, 1.3f), tailShape, Solid(kSpot), Blend::Atop);
    }

    Shape whole = torso;
    whole.Add(head.Outline);
    canvas.Fill(whole, FurPaint(body));
    // Cream throat and muzzle.
    canvas.FillClipped(Shape().AddEllipse(head.Centre + Vec2{5.5f, 4.2f}, 6.5f, 2.9f, Radians(15)), head.Outline,
                       Solid(kBelly), Blend::Atop);
    for (const Spot& s : kBodySpots) {
        const Vec2 at = body.ToWorld({s.Along * body.SpineLength, s.Across * 8.5f});
        DrawRosette(canvas, at, s.Radius, torso);
    }
    for (const Vec2 d : {Vec2{-3.5f, -1.5f}, Vec2{-5.5f, 1.5f}, Vec2{-1.2f, -4.0f}, Vec2{-7.5f, -2.2f}, Vec2{0.8f, 2.6f}, Vec2{-3.0f, 3.8f}}) {
        canvas.FillClipped(Shape().AddCircle(head.Centre + d, 0.8f), head.Outline, Solid(kSpot), Blend::Atop);
    }
    // Dark ear rim with a pale inside, the eye with its tear line, the nose and the mouth.
    canvas.Fill(Shape().AddEllipse(head.Centre + Vec2{-3.6f, -5.6f}, 2.7f, 2.2f, Radians(-30)), kSpot, Blend::Atop);
    canvas.Fill(Shape().AddEllipse(head.Centre + Vec2{-3.3f, -5.2f}, 1.5f, 1.1f, Radians(-30)), Hex(0xE8D0A0), Blend::Atop);
    canvas.Fill(Shape().AddEllipse(head.Centre + Vec2{3.2f, -1.9f}, 1.9f, 1.3f, Radians(10)), Hex(0xF0C848));
    canvas.Fill(Shape().AddEllipse(head.Centre + Vec2{3.6f, -1.9f}, 1.0f, 1.0f), Hex(0x101008));
    const std::array<Vec2, 3> tear = {head.Centre + Vec2{4.2f, -0.6f}, head.Centre + Vec2{5.2f, 2.0f}, head.Centre + Vec2{6.2f, 4.4f}};
    canvas.Fill(Shape().AddStroke(tear, 0.5f), kSpot);
    canvas.Fill(Shape().AddEllipse(head.Centre + Vec2{11.6f, 1.0f}, 1.6f, 1.2f), Hex(0x4A2418));
    const std::array<Vec2, 3> mouth = {head.Centre + Vec2{11.0f, 4.4f}, head.Centre + Vec2{8.5f, 5.0f}, head.Centre + Vec2{5.5f, 4.6f}};
    canvas.Fill(Shape().AddStroke(mouth, 0.45f), Hex(0x4A2418));

    DrawLeg(canvas, legs[2], kFur, 0.55f);
    DrawLeg(canvas, legs[3], kFur, 0.5f);

    canvas.OutlineBehind(kOutline, 0.55f);
    return canvas.Resolve();
}

}  // namespace

std::vector<uint8_t> LeopardGif() {
    std::vector<DrawnFrame> frames;
    // Delay 0: the control's minimum frame time paces the run.
    for (int k = 0; k < kFrames; ++k) frames.push_back({DrawPose(k), 0, 0, 0});
    return EncodeAnimation({kWidthPx, kHeightPx, kLoopCount, 256}, frames);
}

}  // namespace quillmere::samples

// SPDX-License-Identifier: MIT
// A round, fluffy creature hopping to the right: six poses of one hop with squash and stretch,
// flapping arms and a tuft that lags behind the body.
#include <array>
#include <cmath>

#include "samples/animation_encoder.h"
#include "samples/samples.h"

namespace quillmere::samples {
namespace {

constexpr uint16_t kSizePx = 100;
constexpr int kFrames = 6;
constexpr uint16_t kDelayCs = 7;
constexpr uint16_t kLoopCount = 1000;
// The demo shows only the middle of the picture (from 18, 16, 63 x 68 pixels), and mirrors it
// about its centre when the creature turns, so the creature stands on the centre line.
constexpr float kCentreX = 50;
constexpr float kGroundY = 83;
constexpr float kRadius = 17;

const Rgba kBody = Hex(0xFF8A3D);
const Rgba kBodyLight = Hex(0xFFC46B);
const Rgba kBodyDark = Hex(0xD95A1E);
const Rgba kBellyColour = Hex(0xFFE3B0);
const Rgba kOutline = Hex(0x5A2408);
const Rgba kEyeWhite = Hex(0xFFFFFF);
const Rgba kPupil = Hex(0x1A1020);
const Rgba kCheek = Hex(0xFF5E6C);
const Rgba kFeet = Hex(0xE8A020);

struct Pose {
    float StretchX;  // body width and height as factors of the round body
    float StretchY;
    float Lift;      // height of the body's bottom above the ground
    float ArmAngle;  // degrees, 0 hanging, 90 raised sideways
    float TuftLean;  // degrees the tuft leans back from upright
    bool Squint;     // eyes pressed shut on landing
};

// Landing squash, take-off stretch, rising, top of the hop, falling, reaching for the ground.
constexpr std::array<Pose, kFrames> kPoses = {{
    {1.28f, 0.76f, 0, 20, -25, true},
    {0.86f, 1.18f, 4, 70, 35, false},
    {0.94f, 1.07f, 12, 110, 20, false},
    {1.0f, 1.0f, 17, 130, 0, false},
    {0.95f, 1.06f, 11, 80, -20, false},
    {0.9f, 1.12f, 3, 40, -35, false},
}};

RgbaImage DrawPose(const Pose& pose) {
    Canvas canvas(kSizePx, kSizePx);
    const float rx = kRadius * pose.StretchX, ry = kRadius * pose.StretchY;
    const float footY = kGroundY - pose.Lift;
    const Vec2 centre = {kCentreX, footY - 3 - ry};

    // Feet stick out below; they hang a little when airborne.
    const float hang = pose.Lift > 1 ? 2.5f : 0;
    Shape feet;
    feet.AddEllipse({centre.X - rx * 0.45f + 2, footY - 1.8f + hang}, 5.5f, 2.6f, Radians(-6));
    feet.AddEllipse({centre.X + rx * 0.45f + 3, footY - 1.8f + hang * 0.6f}, 5.5f, 2.6f, Radians(6));
    canvas.Fill(feet, kFeet);

    // Arms: small ovals at the sides, raised as the creature flies.
    const float arm = Radians(pose.ArmAngle);
    for (const float side : {-1.0f, 1.0f}) {
        const Vec2 shoulder = centre + Vec2{side * rx * 0.82f, ry * 0.1f};
        const Vec2 hand = shoulder + Vec2{side * std::sin(arm), std::cos(arm)} * 8.5f;
        canvas.Fill(Shape().AddCapsule(shoulder, hand, 3.6f, 3.0f), kBodyDark);
    }

    // The tuft on top, three curled strands.
    const float lean = Radians(pose.TuftLean);
    const Vec2 top = centre + Vec2{0, -ry + 2};
    Shape tuft;
    for (int i = -1; i <= 1; ++i) {
        const float a = lean + Radians(float(i) * 28);
        const Vec2 tip = top + Vec2{-std::sin(a), -std::cos(a)} * (9.0f - std::fabs(float(i)) * 2);
        const std::array<Vec2, 3> strand = {top, Lerp(top, tip, 0.6f) + Vec2{-std::cos(a), std::sin(a)} * 1.5f, tip};
        tuft.AddStroke(SplinePoints(strand, 4), 2.4f, 1.0f);
    }
    canvas.Fill(tuft, kBody);

    const Shape body = Shape().AddEllipse(centre, rx, ry);
    canvas.Fill(body, RadialGradient(centre + Vec2{-rx * 0.35f, -ry * 0.45f}, kRadius * 1.7f, kBodyLight, kBodyDark));
    canvas.FillClipped(Shape().AddEllipse(centre + Vec2{2, ry * 0.45f}, rx * 0.6f, ry * 0.45f), body, Solid(kBellyColour), Blend::Atop);
    canvas.Fill(Shape().AddEllipse(centre + Vec2{-rx * 0.4f, -ry * 0.5f}, rx * 0.22f, ry * 0.14f, Radians(-30)), Hex(0xFFFFFF, 0.55f), Blend::Atop);

    // The face looks the way it hops: to the right of the centre.
    const Vec2 face = centre + Vec2{rx * 0.28f, -ry * 0.12f};
    for (const float dx : {-6.5f, 6.5f}) {
        const Vec2 eye = face + Vec2{dx, 0};
        if (pose.Squint) {
            const std::array<Vec2, 3> lid = {eye + Vec2{-3.2f, 0.5f}, eye + Vec2{0, -1.8f}, eye + Vec2{3.2f, 0.5f}};
            canvas.Fill(Shape().AddStroke(SplinePoints(lid, 4), 1.0f), kPupil);
            continue;
        }
        canvas.Fill(Shape().AddEllipse(eye, 4.2f, 5.0f * std::min(1.0f, pose.StretchY)), kEyeWhite);
        canvas.Fill(Shape().AddEllipse(eye + Vec2{1.2f, 0.6f}, 2.4f, 3.0f), kPupil);
        canvas.Fill(Shape().AddCircle(eye + Vec2{2.0f, -0.8f}, 0.9f), kEyeWhite);
    }
    for (const float dx : {-10.0f, 10.0f}) {
        canvas.Fill(Shape().AddEllipse(face + Vec2{dx, 6.0f}, 2.8f, 1.7f), Hex(0xFF5E6C, 0.6f), Blend::Atop);
    }
    // Open mouth in the air, a smile on the ground.
    if (pose.Lift > 8) {
        canvas.Fill(Shape().AddEllipse(face + Vec2{0, 7.0f}, 2.8f, 2.4f), Hex(0x7A1020));
        canvas.FillClipped(Shape().AddEllipse(face + Vec2{0, 8.6f}, 2.0f, 1.2f), Shape().AddEllipse(face + Vec2{0, 7.0f}, 2.8f, 2.4f),
                           Solid(kCheek), Blend::Atop);
    } else {
        const std::array<Vec2, 3> smile = {face + Vec2{-3, 5.5f}, face + Vec2{0, 7.6f}, face + Vec2{3, 5.5f}};
        canvas.Fill(Shape().AddStroke(SplinePoints(smile, 4), 0.9f), Hex(0x7A1020));
    }

    canvas.OutlineBehind(kOutline, 0.8f);
    return canvas.Resolve();
}

}  // namespace

std::vector<uint8_t> BouncerGif() {
    std::vector<DrawnFrame> frames;
    for (const Pose& pose : kPoses) frames.push_back({DrawPose(pose), 0, 0, kDelayCs});
    return EncodeAnimation({kSizePx, kSizePx, kLoopCount, 256}, frames);
}

}  // namespace quillmere::samples

// SPDX-License-Identifier: MIT
// A little lamp blinking: lit with its glow and rays, then dark.
#include <array>
#include <cmath>

#include "samples/animation_encoder.h"
#include "samples/samples.h"

namespace quillmere::samples {
namespace {

// Draws the same lamp twice, lit and dark, and encodes the two pictures as a loop of 0.4 seconds.
// Both states share the base, the glass shape and the outline, so the lamp does not shift between
// frames; only the glass colours, the highlight and the rays differ.
constexpr uint16_t kWidthPx = 13;
constexpr uint16_t kHeightPx = 15;
constexpr uint16_t kDelayCs = 20;
constexpr uint16_t kLoopCount = 0;
constexpr int kTableSize = 16;

const Vec2 kBulb = {6.5f, 6.2f};
constexpr float kBulbRadius = 3.6f;

RgbaImage DrawLamp(bool lit) {
    Canvas canvas(kWidthPx, kHeightPx);
    // Screw base: two grey bands and a dark tip.
    canvas.Fill(Shape().AddPolygon(std::array<Vec2, 4>{{{4.3f, 9.2f}, {8.7f, 9.2f}, {8.4f, 13.0f}, {4.6f, 13.0f}}}),
                LinearGradient({4.3f, 0}, Hex(0xE0E0E8), {8.7f, 0}, Hex(0x70707C)));
    canvas.Fill(Shape().AddCapsule({4.8f, 11.0f}, {8.2f, 11.0f}, 0.45f), Hex(0x50505A));
    canvas.Fill(Shape().AddEllipse({6.5f, 13.6f}, 1.6f, 1.0f), Hex(0x303038));
    // The capsule narrows downwards from the bulb's centre to overlap the top of the base, leaving
    // no gap between glass and screw.
    const Shape glass = Shape().AddCircle(kBulb, kBulbRadius).AddCapsule(kBulb, {6.5f, 9.4f}, 2.6f, 2.0f);
    if (lit) {
        canvas.Fill(glass, RadialGradient(kBulb + Vec2{-0.6f, -0.8f}, kBulbRadius * 1.3f, Hex(0xFFFFF0), Hex(0xFFB818)));
    } else {
        canvas.Fill(glass, RadialGradient(kBulb + Vec2{-0.6f, -0.8f}, kBulbRadius * 1.3f, Hex(0xB0B0A0), Hex(0x68685A)));
        canvas.Fill(Shape().AddCircle(kBulb + Vec2{-1.3f, -1.4f}, 0.9f), Hex(0xD8D8C8));
    }
    canvas.OutlineBehind(Hex(0x302818), 0.3f);
    // The rays come after the outline step, so they get no dark edge of their own.
    if (lit) {
        // Five short rays round the upper half of the bulb.
        Shape rays;
        // With y running down, 270 degrees points up. The side rays end 6.5 pixels from the
        // centre, right at the picture's edges at 0 and 13.
        for (const float degrees : {180.0f, 225.0f, 270.0f, 315.0f, 0.0f}) {
            const Vec2 d = Direction(Radians(degrees));
            rays.AddCapsule(kBulb + d * (kBulbRadius + 1.4f), kBulb + d * (kBulbRadius + 2.9f), 0.5f);
        }
        canvas.Fill(rays, Hex(0xFF9800));
    }
    return canvas.Resolve();
}

}  // namespace

std::vector<uint8_t> BlinkerGif() {
    const std::array<DrawnFrame, 2> frames = {{{DrawLamp(true), 0, 0, kDelayCs}, {DrawLamp(false), 0, 0, kDelayCs}}};
    return EncodeAnimation({kWidthPx, kHeightPx, kLoopCount, kTableSize}, frames);
}

}  // namespace quillmere::samples

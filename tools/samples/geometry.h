// SPDX-License-Identifier: MIT
// Points, affine transforms and the curves the sample drawings are built from.
#pragma once

#include <cmath>
#include <numbers>
#include <span>
#include <vector>

namespace quillmere::samples {

constexpr float kPi = std::numbers::pi_v<float>;

inline float Radians(float degrees) { return degrees * kPi / 180.0f; }

// A point or offset in pixels; y grows downwards as on the screen.
struct Vec2 {
    float X = 0;
    float Y = 0;

    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.X + b.X, a.Y + b.Y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.X - b.X, a.Y - b.Y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.X * s, a.Y * s}; }
    friend Vec2 operator*(float s, Vec2 a) { return {a.X * s, a.Y * s}; }
};

inline float Length(Vec2 v) { return std::hypot(v.X, v.Y); }
inline Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
// The unit vector at angle radians from the x axis (clockwise on the screen).
inline Vec2 Direction(float angle) { return {std::cos(angle), std::sin(angle)}; }

// x' = A x + C y + E, y' = B x + D y + F.
struct Affine {
    float A = 1, B = 0, C = 0, D = 1, E = 0, F = 0;

    Vec2 operator()(Vec2 p) const { return {A * p.X + C * p.Y + E, B * p.X + D * p.Y + F}; }
    // this after first: (this * first)(p) == this(first(p)).
    Affine operator*(const Affine& first) const {
        return {A * first.A + C * first.B, B * first.A + D * first.B,
                A * first.C + C * first.D, B * first.C + D * first.D,
                A * first.E + C * first.F + E, B * first.E + D * first.F + F};
    }

    static Affine Translate(Vec2 t) { return {1, 0, 0, 1, t.X, t.Y}; }
    static Affine Rotate(float angle) {
        const float c = std::cos(angle), s = std::sin(angle);
        return {c, s, -s, c, 0, 0};
    }
    static Affine ScaleBy(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
};

std::vector<Vec2> Transformed(std::span<const Vec2> points, const Affine& t);

// Points of an ellipse around centre, its x radius turned by angle radians.
std::vector<Vec2> EllipsePoints(Vec2 centre, float rx, float ry, float angle = 0);
// A cubic Bezier curve from p0 to p3 as `segments` + 1 points.
std::vector<Vec2> CubicPoints(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, int segments = 16);
// A smooth curve through every control point (Catmull-Rom), `perSegment` points per span.
std::vector<Vec2> SplinePoints(std::span<const Vec2> controls, int perSegment = 8);
// The same, closed: the curve returns to the first control point.
std::vector<Vec2> ClosedSplinePoints(std::span<const Vec2> controls, int perSegment = 8);

// The value at phase (any real; 1 is a whole cycle) of a smooth periodic curve through keys,
// which are spaced evenly over one cycle starting at phase 0.
float CyclicInterpolate(std::span<const float> keys, float phase);

}  // namespace quillmere::samples

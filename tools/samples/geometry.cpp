// SPDX-License-Identifier: MIT
// Points, affine transforms and the curves the sample drawings are built from.
#include "samples/geometry.h"

#include <algorithm>

namespace quillmere::samples {

// Curves are turned into lists of points that can serve as polygon contours or stroke paths. The
// open spline, the closed spline and CyclicInterpolate share CatmullRom and differ in how they
// choose neighbours at the ends: the open one repeats its end point, the other two wrap around.
// Nothing is stored between calls.
std::vector<Vec2> Transformed(std::span<const Vec2> points, const Affine& t) {
    std::vector<Vec2> out;
    out.reserve(points.size());
    for (const Vec2 p : points) out.push_back(t(p));
    return out;
}

std::vector<Vec2> EllipsePoints(Vec2 centre, float rx, float ry, float angle) {
    // Enough vertices that the polygon stays within a tenth of a pixel of the curve.
    const int n = std::clamp(static_cast<int>(std::max(rx, ry) * 4.0f), 12, 256);
    // The right-hand factor applies first: turn about the origin, then move. Swapped, the centre
    // itself would be swung around the origin.
    const Affine place = Affine::Translate(centre) * Affine::Rotate(angle);
    std::vector<Vec2> out;
    out.reserve(size_t(n));
    // Stops short of the full turn, which would repeat the first point.
    for (int i = 0; i < n; ++i) {
        const float a = 2 * kPi * float(i) / float(n);
        out.push_back(place({rx * std::cos(a), ry * std::sin(a)}));
    }
    return out;
}

std::vector<Vec2> CubicPoints(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, int segments) {
    std::vector<Vec2> out;
    out.reserve(size_t(segments) + 1);
    // Both ends are included, and segments must be at least 1 because it divides.
    for (int i = 0; i <= segments; ++i) {
        const float t = float(i) / float(segments), u = 1 - t;
        out.push_back(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t));
    }
    return out;
}

namespace {

// Gives p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the slopes there.
Vec2 CatmullRom(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    return 0.5f * ((2 * p1) + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 +
                   (3 * p1 - p0 - 3 * p2 + p3) * t3);
}

}  // namespace

std::vector<Vec2> SplinePoints(std::span<const Vec2> controls, int perSegment) {
    std::vector<Vec2> out;
    if (controls.size() < 2) return {controls.begin(), controls.end()};
    const size_t n = controls.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        const Vec2 p0 = controls[i == 0 ? 0 : i - 1];
        const Vec2 p3 = controls[std::min(i + 2, n - 1)];
        // Each span leaves out its end, which the next span starts with; the last control is added
        // after the loop. Three controls at 4 per segment give 2 * 4 + 1 = 9 points.
        for (int s = 0; s < perSegment; ++s) {
            out.push_back(CatmullRom(p0, controls[i], controls[i + 1], p3, float(s) / float(perSegment)));
        }
    }
    out.push_back(controls[n - 1]);
    return out;
}

std::vector<Vec2> ClosedSplinePoints(std::span<const Vec2> controls, int perSegment) {
    std::vector<Vec2> out;
    const size_t n = controls.size();
    if (n < 3) return {controls.begin(), controls.end()};
    for (size_t i = 0; i < n; ++i) {
        // Adding n before subtracting 1 keeps the unsigned index from wrapping at i = 0.
        const Vec2 p0 = controls[(i + n - 1) % n], p1 = controls[i];
        const Vec2 p2 = controls[(i + 1) % n], p3 = controls[(i + 2) % n];
        for (int s = 0; s < perSegment; ++s) {
            out.push_back(CatmullRom(p0, p1, p2, p3, float(s) / float(perSegment)));
        }
    }
    return out;
}

float CyclicInterpolate(std::span<const float> keys, float phase) {
    const size_t n = keys.size();
    // Needs at least one key. Subtracting the floor also wraps negative phases: -0.09 becomes
    // 0.91, which with 8 keys is 7.28, between key 7 and key 0.
    const float at = (phase - std::floor(phase)) * float(n);
    // For a tiny negative phase the fraction can round up to 1, which would index past the last
    // key.
    const size_t i = std::min(static_cast<size_t>(at), n - 1);
    const float t = at - float(i);
    const Vec2 p = CatmullRom({0, keys[(i + n - 1) % n]}, {0, keys[i]}, {0, keys[(i + 1) % n]},
                              {0, keys[(i + 2) % n]}, t);
    return p.Y;
}

}  // namespace quillmere::samples

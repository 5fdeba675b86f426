// SPDX-License-Identifier: MIT
// A region of the drawing plane as polygon contours.
#include "samples/shape.h"

#include <algorithm>
#include <cmath>

namespace quillmere::samples {
namespace {

// Turns ellipses, capsules and strokes into point lists that all pass through AddPolygon, which
// uses the sign of the enclosed area to give every contour the same winding. Without that,
// overlapping parts could cancel out instead of uniting.
float SignedArea(std::span<const Vec2> points) {
    float sum = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const Vec2 a = points[i], b = points[(i + 1) % points.size()];
        sum += a.X * b.Y - b.X * a.Y;
    }
    return sum / 2;
}

// The square (0,0), (1,0), (1,1), (0,1) has area +1 and keeps its order; its reverse is turned
// round.
std::vector<Vec2> Oriented(std::span<const Vec2> points) {
    std::vector<Vec2> out(points.begin(), points.end());
    if (SignedArea(out) < 0) std::reverse(out.begin(), out.end());
    return out;
}

// About 1.5 segments per unit of arc length, at least two, with both end points included.
void AppendArc(std::vector<Vec2>& out, Vec2 centre, float r, float from, float to) {
    const int n = std::max(2, static_cast<int>(std::fabs(to - from) * std::max(r, 1.0f) * 1.5f));
    for (int i = 0; i <= n; ++i) out.push_back(centre + Direction(from + (to - from) * float(i) / float(n)) * r);
}

}  // namespace

Shape& Shape::AddPolygon(std::span<const Vec2> points) {
    // Fewer than three points enclose nothing and are ignored.
    if (points.size() >= 3) Contours_.push_back(Oriented(points));
    return *this;
}

Shape& Shape::AddEllipse(Vec2 centre, float rx, float ry, float angle) {
    return AddPolygon(EllipsePoints(centre, rx, ry, angle));
}

Shape& Shape::AddCapsule(Vec2 a, Vec2 b, float ra, float rb) {
    const Vec2 d = b - a;
    const float length = Length(d);
    // One circle then lies within the other, so the larger is the hull. This also keeps the asin
    // argument below 1 and the divisor above zero.
    if (length <= std::fabs(ra - rb) + 1e-4f) {
        return ra > rb ? AddCircle(a, ra) : AddCircle(b, rb);
    }
    // The outer tangents touch both circles where the normal leans by phi towards the smaller
    // circle's side.
    const float heading = std::atan2(d.Y, d.X);
    const float phi = std::asin((ra - rb) / length);
    std::vector<Vec2> points;
    AppendArc(points, b, rb, heading - kPi / 2 + phi, heading + kPi / 2 - phi);
    AppendArc(points, a, ra, heading + kPi / 2 - phi, heading + 3 * kPi / 2 + phi);
    return AddPolygon(points);
}

Shape& Shape::AddStroke(std::span<const Vec2> points, float r0, float r1) {
    if (points.size() == 1) return AddCircle(points[0], r0);
    float total = 0;
    for (size_t i = 1; i < points.size(); ++i) total += Length(points[i] - points[i - 1]);
    float run = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        const float step = Length(points[i] - points[i - 1]);
        // Steps of 10 and 30 with radii 4 to 2 give 3.5 at the joint for both capsules. The check
        // avoids 0 / 0 when all points coincide.
        const float ra = total > 0 ? r0 + (r1 - r0) * run / total : r0;
        const float rb = total > 0 ? r0 + (r1 - r0) * (run + step) / total : r1;
        AddCapsule(points[i - 1], points[i], ra, rb);
        run += step;
    }
    return *this;
}

Shape& Shape::Add(const Shape& other) {
    // These contours were oriented when first added, so they are copied unchanged.
    Contours_.insert(Contours_.end(), other.Contours_.begin(), other.Contours_.end());
    return *this;
}

}  // namespace quillmere::samples

// SPDX-License-Identifier: MIT
// A region of the drawing plane as polygon contours, built from ellipses, tapered strokes and
// smooth outlines.
#pragma once

#include <span>
#include <vector>

#include "samples/geometry.h"

namespace quillmere::samples {

// Every contour is stored winding the same way, and a point is inside when the winding number
// is not zero, so overlapping parts unite.
class Shape {
public:
    Shape& AddPolygon(std::span<const Vec2> points);
    Shape& AddEllipse(Vec2 centre, float rx, float ry, float angle = 0);
    Shape& AddCircle(Vec2 centre, float r) { return AddEllipse(centre, r, r); }
    // The convex hull of a circle of radius ra at a and one of radius rb at b.
    Shape& AddCapsule(Vec2 a, Vec2 b, float ra, float rb);
    Shape& AddCapsule(Vec2 a, Vec2 b, float r) { return AddCapsule(a, b, r, r); }
    // Capsules along a polyline, the radius going linearly from r0 at the first point to r1 at
    // the last (a round-jointed, tapering stroke).
    Shape& AddStroke(std::span<const Vec2> points, float r0, float r1);
    Shape& AddStroke(std::span<const Vec2> points, float r) { return AddStroke(points, r, r); }
    Shape& Add(const Shape& other);

    const std::vector<std::vector<Vec2>>& Contours() const { return Contours_; }

private:
    std::vector<std::vector<Vec2>> Contours_;
};

}  // namespace quillmere::samples

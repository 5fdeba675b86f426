// SPDX-License-Identifier: MIT
// Scale codes of the host and the conversions between pixels, twips and container units.
#pragma once

#include <cstdint>

namespace quillmere::host {

enum class ScaleCode : int16_t {
    User = 0,
    Twips = 1,
    Points = 2,
    Pixels = 3,
    Characters = 4,
    Inches = 5,
    Millimeters = 6,
    Centimeters = 7,
    Himetric = 8,
    ContainerPosition = 9,
    ContainerSize = 10,
};

constexpr double kTwipsPerPixel = 15.0;

// The unit a container measures in; positions and sizes of its controls are given in it.
enum class ContainerUnit { Pixels, Twips };

// Characters are 120 twips wide and 240 twips high, so a conversion needs to know its axis.
enum class ScaleAxis { Horizontal, Vertical };

// Converts value between two codes for a container measuring in `container`. Container position
// and size are the container's unit (no origin shift: the control's own coordinates start at 0);
// User is the container's unit too, since no container here sets a custom scale. A code outside
// the enumeration leaves the value unchanged.
double ConvertScale(double value, ScaleCode from, ScaleCode to, ContainerUnit container,
                    ScaleAxis axis = ScaleAxis::Horizontal);

}  // namespace quillmere::host

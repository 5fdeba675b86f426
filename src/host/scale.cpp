// SPDX-License-Identifier: MIT
// Unit conversions between the host's scale codes, through twips.
#include "host/scale.h"

#include <optional>

namespace quillmere::host {
namespace {

// One unit of a code as an exact fraction of twips (1440 per inch, 25.4 mm per inch), so that a
// conversion multiplies and divides whole numbers and rounds only once.
struct TwipsPerUnit {
    double Numerator = 1;
    double Denominator = 1;
};

std::optional<TwipsPerUnit> TwipsOf(ScaleCode code, ContainerUnit container, ScaleAxis axis) {
    const TwipsPerUnit containerUnit =
        container == ContainerUnit::Twips ? TwipsPerUnit{1, 1} : TwipsPerUnit{kTwipsPerPixel, 1};
    switch (code) {
        case ScaleCode::User:
        case ScaleCode::ContainerPosition:
        case ScaleCode::ContainerSize:
            return containerUnit;
        case ScaleCode::Twips:
            return TwipsPerUnit{1, 1};
        case ScaleCode::Points:
            return TwipsPerUnit{20, 1};
        case ScaleCode::Pixels:
            return TwipsPerUnit{kTwipsPerPixel, 1};
        case ScaleCode::Characters:
            return TwipsPerUnit{axis == ScaleAxis::Horizontal ? 120.0 : 240.0, 1};
        case ScaleCode::Inches:
            return TwipsPerUnit{1440, 1};
        case ScaleCode::Millimeters:
            return TwipsPerUnit{14400, 254};
        case ScaleCode::Centimeters:
            return TwipsPerUnit{144000, 254};
        case ScaleCode::Himetric:  // 0.01 mm
            return TwipsPerUnit{144, 254};
    }
    return std::nullopt;
}

}  // namespace

double ConvertScale(double value, ScaleCode from, ScaleCode to, ContainerUnit container,
                    ScaleAxis axis) {
    const auto source = TwipsOf(from, container, axis);
    const auto target = TwipsOf(to, container, axis);
    if (!source || !target) return value;
    return value * (source->Numerator * target->Denominator) /
           (source->Denominator * target->Numerator);
}

}  // namespace quillmere::host

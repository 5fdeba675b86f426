// SPDX-License-Identifier: MIT
// Tests the conversions between the host's scale codes.
#include "host/scale.h"

#include <gtest/gtest.h>

namespace quillmere::host {
namespace {

// One row is one ConvertScale call. Container changes the result only in rows that use a container
// code or User, and Axis only in the Characters rows; elsewhere they are just filled in.
struct ScaleCase {
    const char* Name;
    double Value;
    ScaleCode From;
    ScaleCode To;
    ContainerUnit Container;
    ScaleAxis Axis;
    double Want;
};

constexpr auto H = ScaleAxis::Horizontal;
constexpr auto V = ScaleAxis::Vertical;
constexpr auto InPixels = ContainerUnit::Pixels;
constexpr auto InTwips = ContainerUnit::Twips;

// The expected values follow from 96 pixels, 1440 twips and 2540 himetric to the inch, so a pixel
// is 15 twips: 10.7 pixels give 160.5 and 300 twips give 20. A character is 120 twips wide but 240
// high, which is why the same 2 gives 240 or 480. With a container in twips, 300 pixels become
// 4500, while a container in pixels leaves them at 300. An unknown code on the source side hands
// the value back unconverted.
const ScaleCase kCases[] = {
    {"pixel to twips", 1, ScaleCode::Pixels, ScaleCode::Twips, InPixels, H, 15},
    {"twips to pixels", 300, ScaleCode::Twips, ScaleCode::Pixels, InPixels, V, 20},
    {"fractional pixels survive", 10.7, ScaleCode::Pixels, ScaleCode::Twips, InPixels, H, 160.5},
    {"inch is 96 pixels", 1, ScaleCode::Inches, ScaleCode::Pixels, InPixels, H, 96},
    {"point is 20 twips", 3, ScaleCode::Points, ScaleCode::Twips, InPixels, H, 60},
    {"25.4 mm is an inch", 25.4, ScaleCode::Millimeters, ScaleCode::Inches, InPixels, H, 1},
    {"centimetre is 10 mm", 2, ScaleCode::Centimeters, ScaleCode::Millimeters, InPixels, H, 20},
    {"96 pixels are 2540 himetric", 96, ScaleCode::Pixels, ScaleCode::Himetric, InPixels, H, 2540},
    {"himetric to twips", 2540, ScaleCode::Himetric, ScaleCode::Twips, InPixels, H, 1440},
    {"character width", 2, ScaleCode::Characters, ScaleCode::Twips, InPixels, H, 240},
    {"character height", 2, ScaleCode::Characters, ScaleCode::Twips, InPixels, V, 480},
    {"container size in pixels", 300, ScaleCode::Pixels, ScaleCode::ContainerSize, InPixels, H, 300},
    {"container size in twips", 300, ScaleCode::Pixels, ScaleCode::ContainerSize, InTwips, H, 4500},
    {"container position in twips", 10, ScaleCode::Pixels, ScaleCode::ContainerPosition, InTwips, V, 150},
    {"container position back to pixels", 150, ScaleCode::ContainerPosition, ScaleCode::Pixels, InTwips, H, 10},
    {"user scale is the container's", 15, ScaleCode::User, ScaleCode::Pixels, InTwips, H, 1},
    {"negative values convert too", -0.2, ScaleCode::Pixels, ScaleCode::ContainerPosition, InTwips, H, -3},
    {"unknown code leaves the value", 42, static_cast<ScaleCode>(77), ScaleCode::Twips, InPixels, H, 42},
};

TEST(ConvertScale, ConvertsBetweenEveryKindOfUnit) {
    for (const ScaleCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        // The tolerance absorbs binary rounding, since inputs such as 10.7 and 25.4 have no exact
        // double.
        EXPECT_NEAR(ConvertScale(c.Value, c.From, c.To, c.Container, c.Axis), c.Want, 1e-9);
    }
}

TEST(ConvertScale, WholePixelsComeBackExactlyFromEveryUnit) {
    const ScaleCode codes[] = {ScaleCode::Twips, ScaleCode::Points, ScaleCode::Inches,
                               ScaleCode::Millimeters, ScaleCode::Centimeters, ScaleCode::Himetric};
    for (ScaleCode code : codes) {
        // 7 and 33 pixels are not finite binary fractions of an inch, so the intermediate value is
        // already rounded when it is converted back.
        for (double px : {1.0, 7.0, 33.0, 1000.0}) {
            const double there = ConvertScale(px, ScaleCode::Pixels, code, InPixels);
            // This comparison allows four units in the last place, which even at 1000 pixels is
            // far tighter than the table's 1e-9.
            EXPECT_DOUBLE_EQ(ConvertScale(there, code, ScaleCode::Pixels, InPixels), px)
                << "code " << int(code) << ", " << px << " px";
        }
    }
}

}  // namespace
}  // namespace quillmere::host

// SPDX-License-Identifier: MIT
// The scale factors and control size of each stretch mode, as plain arithmetic.
#pragma once

#include <cstdint>

namespace quillmere::control {

enum StretchMode : int32_t {
    kStretchClip = 0,
    kStretchFit = 1,
    kStretchFill = 2,
    kStretchShrinkToFit = 3,
    kStretchActualSize = 4,
};

struct StretchResult {
    int32_t WidthPx = 0;   // the size the control should have
    int32_t HeightPx = 0;
    float ScaleX = 1.0f;   // logical-screen pixels to control pixels
    float ScaleY = 1.0f;
};

// availableWidthPx x availableHeightPx is the room the control has; screenWidthPx x
// screenHeightPx the logical screen. Modes other than 0..4 behave as fit.
StretchResult ComputeStretch(int32_t stretch, int32_t screenWidthPx, int32_t screenHeightPx,
                             int32_t availableWidthPx, int32_t availableHeightPx);

// The stretch modes whose control size follows the image, so that a new image resizes the
// control: fit, shrink to fit and actual size.
bool SizesToImage(int32_t stretch);

// Nearest integer with halves to even, saturated to the int32 range (NaN gives 0).
int32_t RoundHalfEven(double value);

}  // namespace quillmere::control

// SPDX-License-Identifier: MIT
// The settings a new control starts with; saving leaves out a setting that still has its default,
// so both read them from here.
#pragma once

#include <cstdint>

#include "control/stretch_geometry.h"

namespace quillmere::control {

constexpr int16_t kDefaultMinFrameDelay = 50;
constexpr int32_t kDefaultStretch = control::kStretchFit;
constexpr int32_t kDefaultDelayAnimation = 1;

}  // namespace quillmere::control

// The settings a new control starts with; saving leaves out a setting that still has its default,
// so both read them from here.
#pragma once

#include <cstdint>

#include "render/stretch_geometry.h"

namespace quillmere::control {

constexpr int16_t kDefaultMinFrameDelay = 50;
constexpr int32_t kDefaultStretch = render::kStretchFit;
constexpr int32_t kDefaultDelayAnimation = 1;

}  // namespace quillmere::control

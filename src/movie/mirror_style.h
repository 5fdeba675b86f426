// SPDX-License-Identifier: MIT
// The bits of the Mirrored setting.
#pragma once

#include <cstdint>

namespace quillmere::movie {

constexpr int32_t kMirrorLeftRight = 0x01;  // columns reversed
constexpr int32_t kMirrorTopBottom = 0x02;  // rows reversed
constexpr int32_t kMirrorStyleBits = kMirrorLeftRight | kMirrorTopBottom;
// What Mirrored adds to the style between a deferred decode's passes, while frame 1 alone has it.
constexpr int32_t kFirstFrameMirrored = 0x20;

}  // namespace quillmere::movie

// The bits of the Mirrored setting.
#pragma once

#include <cstdint>

namespace quillmere::movie {

constexpr int32_t kMirrorLeftRight = 0x01;  // columns reversed
constexpr int32_t kMirrorTopBottom = 0x02;  // rows reversed
constexpr int32_t kMirrorStyleBits = kMirrorLeftRight | kMirrorTopBottom;
// Frame 1 was mirrored ahead of a deferred decode; the next mirroring starts at frame 2.
constexpr int32_t kFirstFrameMirrored = 0x20;

}  // namespace quillmere::movie

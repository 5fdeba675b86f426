// SPDX-License-Identifier: MIT
// The GIF89a disposal methods, as a frame record holds them (the parser maps 4..7 to None).
#pragma once

#include <cstdint>

#include "movie/parsed_gif.h"

namespace quillmere::movie {

enum class Disposal : uint8_t {
    None = 0,               // no disposal specified: the frame stays
    DoNotDispose = 1,       // the frame stays
    RestoreBackground = 2,  // the frame's rectangle becomes transparent
    RestorePrevious = 3,    // the frame's rectangle returns to what it was before the frame
};

constexpr Disposal DisposalOf(const FrameRecord& frame) { return static_cast<Disposal>(frame.Disposal); }

}  // namespace quillmere::movie

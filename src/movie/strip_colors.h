// SPDX-License-Identifier: MIT
// Colour tables loaded into the frame strip: the mask colours that single out a frame's
// transparent pixels for one copy, and a frame's own colours.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "movie/color_table_store.h"
#include "platform/gdi.h"

namespace quillmere::movie {

constexpr uint32_t kMaskWhite = 0xFFFFFF;

// Colours in the frame's table (entry 256 of it); 0 when the frame names no stored table.
uint32_t FrameColorCount(const ColorTableStore& store, const FrameRecord& frame);

// Every load below fills all 256 entries of the strip's colour table, black past the frame's
// own colours, so that a pixel whose index lies beyond its table shows the same whatever was
// drawn before it (and a frame composed after a seek the same as in play).

// Loads maskColorTable into the strip's colour table, with the frame's transparent entry white
// for this one load when it has one: copying the strip then gives white (transparent) for those
// pixels and black for all others. The table is all black again on return; nothing is loaded
// when it is empty.
void LoadMaskColors(platform::HDC framesDC, std::vector<uint32_t>& maskColorTable, const FrameRecord& frame);

// The frame's colours, black past its colour count.
std::array<uint32_t, 256> FrameColors(const ColorTableStore& store, const FrameRecord& frame);

// Loads the frame's own colours, unaltered, into the strip unless they are the ones loaded
// already, and records them as the loaded table. Nothing for a frame that names no stored table.
void LoadFrameColors(platform::HDC framesDC, ColorTableStore& store, const FrameRecord& frame);

}  // namespace quillmere::movie

// Colour tables loaded into the frame strip: the mask colours that single out a frame's
// transparent pixels for one copy, and a frame's own colours.
#pragma once

#include <cstdint>
#include <vector>

#include "movie/color_table_store.h"
#include "platform/gdi.h"

namespace quillmere::movie {

constexpr uint32_t kMaskWhite = 0xFFFFFF;

// Colours in the frame's table (entry 256 of it); 0 when the frame names no stored table.
uint32_t FrameColorCount(const ColorTableStore& store, const FrameRecord& frame);

// Loads the first count entries of maskColorTable into the strip's colour table, with the
// frame's transparent entry white for this one load when it has one: copying the strip then
// gives white (transparent) for those pixels and black for all others. The table is all black
// again on return.
void LoadMaskColors(platform::HDC framesDC, std::vector<uint32_t>& maskColorTable,
                    const FrameRecord& frame, uint32_t count);

// Loads the frame's own colour table, unaltered, into the strip unless it is the one loaded
// already, and records it as the active table. Nothing for a frame that names no stored table.
void LoadFrameColors(platform::HDC framesDC, ColorTableStore& store, const FrameRecord& frame);

}  // namespace quillmere::movie

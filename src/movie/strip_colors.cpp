// SPDX-License-Identifier: MIT
// Colour tables loaded into the frame strip.
#include "movie/strip_colors.h"

#include <algorithm>

namespace quillmere::movie {

uint32_t FrameColorCount(const ColorTableStore& store, const FrameRecord& frame) {
    if (frame.ColorTableIndex < 0 || size_t(frame.ColorTableIndex) >= store.ColorTables.size()) {
        return 0;
    }
    // The count is stored data, so it is capped at 256; FrameColors copies this many entries into
    // a 256-entry array and would otherwise run past its end.
    return std::min<uint32_t>(store.ColorTables[size_t(frame.ColorTableIndex)][kColorCountEntry], 256);
}

void LoadMaskColors(platform::HDC framesDC, std::vector<uint32_t>& maskColorTable, const FrameRecord& frame) {
    const uint32_t count = std::min<uint32_t>(256, static_cast<uint32_t>(maskColorTable.size()));
    // A frame may name a transparent entry that the mask table does not have; it is then treated
    // as having none, and the table is loaded all black.
    const bool marked = frame.HasTransparency != 0 && frame.TransparentIndex < maskColorTable.size();
    if (marked) maskColorTable[frame.TransparentIndex] = kMaskWhite;
    platform::SetDIBColorTable(framesDC, 0, count, maskColorTable.data());
    // The entry is put back to 0, not to a saved value, so callers must hand in a table that is
    // black throughout.
    if (marked) maskColorTable[frame.TransparentIndex] = 0;
}

std::array<uint32_t, 256> FrameColors(const ColorTableStore& store, const FrameRecord& frame) {
    std::array<uint32_t, 256> colors{};
    const uint32_t count = FrameColorCount(store, frame);
    // The count also guards the index: it is 0 for a negative or too large ColorTableIndex, so the
    // store is not subscripted then and the result stays all zero.
    if (count != 0) std::copy_n(store.ColorTables[size_t(frame.ColorTableIndex)].begin(), count, colors.begin());
    return colors;
}

void LoadFrameColors(platform::HDC framesDC, ColorTableStore& store, const FrameRecord& frame) {
    if (FrameColorCount(store, frame) == 0 || store.LoadedTable == frame.ColorTableIndex) return;
    const std::array<uint32_t, 256> colors = FrameColors(store, frame);
    platform::SetDIBColorTable(framesDC, 0, 256, colors.data());
    store.LoadedTable = frame.ColorTableIndex;
}

}  // namespace quillmere::movie

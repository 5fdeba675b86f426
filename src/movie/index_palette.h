// SPDX-License-Identifier: MIT
// The index palette: colour i carries the value i, so a picture drawn with it into a surface
// holding the same table lands as colour indices.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quillmere::movie {

struct IndexPaletteForms {
    // Colour-table entries (blue in the low byte): entry i is the value i, colour 0 black.
    std::array<uint32_t, 256> Entries;
    // The same colours as a GIF colour table of 256 red, green, blue triples: 0, 0, i.
    std::array<uint8_t, 768> GifTable;
};

constexpr IndexPaletteForms MakeIndexPalette() {
    IndexPaletteForms palette{};
    for (size_t i = 0; i < 256; ++i) {
        palette.Entries[i] = static_cast<uint32_t>(i);
        palette.GifTable[3 * i + 2] = static_cast<uint8_t>(i);
    }
    return palette;
}

inline constexpr IndexPaletteForms IndexPalette = MakeIndexPalette();

}  // namespace quillmere::movie

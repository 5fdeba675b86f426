// SPDX-License-Identifier: MIT
// The demo's two colour transformations of a whole animation, made only through the control's
// public palette calls: grey tones (after caching the file's tables) and inverted colours, each
// entry mapped as gif/entry_transforms.h says.
#pragma once

#include <cstdint>

namespace quillmere {
class ucAniGIF;
}

namespace quillmere::control {

// For FrameIndex 0 (the global table) to FrameCount (each frame's own table): reads the table
// with GetPalette, maps every entry and writes it back with SetPalette. Tables that GetPalette
// refuses (frames on the global table) are skipped. Returns the number of tables written.
int32_t RecolourEveryTable(ucAniGIF& control, int32_t (*map)(int32_t entry));

// Caches the file's tables (RestoreColorTables brings them back) and shows every table in grey.
void ShowInGreyTones(ucAniGIF& control);
// Inverts every table; nothing is cached, and a second call gives the colours back exactly.
void InvertColours(ucAniGIF& control);

}  // namespace quillmere::control

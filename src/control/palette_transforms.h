// The demo's two colour transformations of a whole animation, made only through the control's
// public palette calls: grey tones (after caching the file's tables) and inverted colours.
#pragma once

#include <cstdint>

namespace quillmere {
class ucAniGIF;
}

namespace quillmere::control {

// A colour-table entry (blue in bits 0-7) in grey: the three bytes' mean, rounded down, in all
// three; bits 24-31 become 0. (255, 0, 0) gives 85 in each byte, (16, 32, 48) gives 32.
int32_t GreyEntry(int32_t entry);
// Each of the three bytes b becomes 255 - b; bits 24-31 become 0. Applied twice it is undone.
int32_t InvertedEntry(int32_t entry);

// For FrameIndex 0 (the global table) to FrameCount (each frame's own table): reads the table
// with GetPalette, maps every entry and writes it back with SetPalette. Tables that GetPalette
// refuses (frames on the global table) are skipped. Returns the number of tables written.
int32_t RecolourEveryTable(ucAniGIF& control, int32_t (*map)(int32_t entry));

// Caches the file's tables (RestoreColorTables brings them back) and shows every table in grey.
void ShowInGreyTones(ucAniGIF& control);
// Inverts every table; nothing is cached, and a second call gives the colours back exactly.
void InvertColours(ucAniGIF& control);

}  // namespace quillmere::control

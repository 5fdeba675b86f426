// SPDX-License-Identifier: MIT
// Recolourings of one colour-table entry (blue in bits 0-7), shared by every front end that
// offers grey tones or inverted colours.
#pragma once

#include <cstdint>

namespace quillmere::gif {

// The entry in grey: the three bytes' mean, rounded down, in all three; bits 24-31 become 0.
// (255, 0, 0) gives 85 in each byte, (16, 32, 48) gives 32.
int32_t GreyEntry(int32_t entry);
// Each of the three bytes b becomes 255 - b; bits 24-31 become 0. Applied twice it is undone.
int32_t InvertedEntry(int32_t entry);

}  // namespace quillmere::gif

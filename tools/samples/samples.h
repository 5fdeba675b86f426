// SPDX-License-Identifier: MIT
// The demo's sample animations and picture, drawn in code. Each call draws and encodes anew and
// returns the same bytes every time.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "samples/quantizer.h"

namespace quillmere::samples {

// GIF89a files.
std::vector<uint8_t> LeopardGif();  // a leopard at full gallop, 140 x 60
std::vector<uint8_t> SwanGif();     // a swan beating its wings on the water, 150 x 127
std::vector<uint8_t> BeetleGif();   // a jewel beetle crawling round in a circle, 225 x 150
std::vector<uint8_t> BannerGif();   // a waving ribbon with the project's name, 324 x 72
std::vector<uint8_t> BlinkerGif();  // a lamp blinking on and off, 13 x 15
std::vector<uint8_t> BouncerGif();  // a round creature hopping, 100 x 100 with the creature in the middle

// A meadow under a summer sky, 256 x 256 with a 256-colour table.
struct IndexedBitmap {
    int32_t WidthPx = 0;
    int32_t HeightPx = 0;
    std::vector<Rgb> Table;        // 256 entries
    std::vector<uint8_t> Indices;  // rows top-down
};
IndexedBitmap MeadowBitmap();
std::vector<uint8_t> MeadowBmp();  // the same as an 8-bit BMP file

// Every sample under the file name the samples program writes it to.
struct SampleFile {
    std::string_view FileName;
    std::vector<uint8_t> (*Make)();
};
std::span<const SampleFile> SampleFiles();

}  // namespace quillmere::samples

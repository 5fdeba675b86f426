// SPDX-License-Identifier: MIT
// Writes a GIF89a animation with one global colour table, a loop count and a graphic control
// for every frame, compressing with the project's LZW encoder.
#pragma once

#include <cstdint>
#include <vector>

#include "samples/quantizer.h"

namespace quillmere::samples {

// GIF89a disposal methods.
enum class Disposal : uint8_t { Unspecified = 0, Keep = 1, RestoreBackground = 2, RestorePrevious = 3 };

struct GifFrame {
    uint16_t Left = 0;
    uint16_t Top = 0;
    uint16_t WidthPx = 0;
    uint16_t HeightPx = 0;
    uint16_t DelayCs = 0;  // hundredths of a second
    Disposal Dispose = Disposal::RestoreBackground;
    std::vector<uint8_t> Indices;  // WidthPx x HeightPx, rows top-down
};

struct GifAnimation {
    uint16_t WidthPx = 0;
    uint16_t HeightPx = 0;
    uint16_t LoopCount = 0;  // 0 plays forever
    std::vector<Rgb> GlobalTable;  // 2, 4, ... 256 entries
    uint8_t TransparentIndex = kTransparentIndex;  // marked in every frame
    std::vector<GifFrame> Frames;
};

std::vector<uint8_t> EncodeGif(const GifAnimation& animation);

}  // namespace quillmere::samples

// SPDX-License-Identifier: MIT
// Makes the benchmarks' animated GIFs in memory, compressed with the project's own LZW encoder.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere::bench {

struct MadeFrame {
    uint16_t Left = 0;
    uint16_t Top = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t Disposal = 1;      // 0..3, as written in the graphic control extension
    uint16_t DelayCs = 4;      // hundredths of a second
    std::optional<uint8_t> TransparentIndex;
    std::vector<uint8_t> Indices;  // Width x Height, top row first
    bool Interlaced = false;       // rows stored in the four passes
};

struct MadeAnimation {
    uint16_t WidthPx = 0;
    uint16_t HeightPx = 0;
    std::vector<uint32_t> PaletteRgb;  // global table, 0xRRGGBB, 256 entries
    uint16_t Loops = 0;                // NETSCAPE loop count; 0 = for ever
    std::vector<MadeFrame> Frames;
};

// GIF89a with the global table, a loop extension, and per frame a graphic control extension and
// an image without a local table (minimum code size 8).
std::vector<uint8_t> EncodeGif(const MadeAnimation& animation);

// 32 x 32, 8 full frames: a spinning mark on a transparent ground, every frame disposal 2.
MadeAnimation IconAnimation();

// 480 x 270, 60 frames: an opaque scene, then 59 partial frames of moving sprites with
// transparent surroundings, disposal methods 1, 2 and 3 in turn.
MadeAnimation SpriteAnimation();

// 1920 x 1080, 100 full opaque frames of noisy natural-looking content, disposal 1.
MadeAnimation FullHdAnimation();

// 1920 x 1080, 4 full frames of the same kind with index 0 transparent in each.
MadeAnimation FullHdTransparentAnimation();

// 640 x 480, 20 full opaque interlaced frames of noisy content, disposal 1.
MadeAnimation InterlacedAnimation();

// 100 x 100, 1000 full frames of noisy content, disposal 1, every fourth with a transparent index.
MadeAnimation ManyFramesAnimation();

// The same frames with every disposal 3 written as 1, for decoders that reject disposal 3.
MadeAnimation WithoutRestorePrevious(MadeAnimation animation);

}  // namespace quillmere::bench

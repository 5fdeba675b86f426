// SPDX-License-Identifier: MIT
// Decodes GIF bytes with giflib, the reference decoder our own results are compared with.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillmere::testing {

struct OracleImage {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool Interlaced = false;
    std::vector<uint8_t> Indices;  // Width x Height, top row first (de-interlaced)
    // The last graphic control extension before the image, as giflib reads it.
    int32_t DelayCs = 0;
    int32_t Disposal = 0;
    int32_t TransparentIndex = -1;  // -1: none
    bool ControlUnusual = false;    // a graphic control not of the 4-byte layout
};

// Every image of the stream as giflib's DGifSlurp reads it, or nullopt when giflib fails.
std::optional<std::vector<OracleImage>> DecodeWithGiflib(std::span<const uint8_t> gif);

}  // namespace quillmere::testing

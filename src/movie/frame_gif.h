// SPDX-License-Identifier: MIT
// The one-image GIF that hands a single frame to the picture loader: the file's header, the
// index palette as global table, the frame's graphic control and image block, a trailer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "gif/gif_format.h"

namespace quillmere::movie {

// Layout, 0-based offsets:
//   0..12    signature, version, logical screen (width/height per frame, packed byte | 0x87)
//   13..780  global colour table: the index palette
//   781..788 graphic control extension, when the frame has one
//   next     image block (descriptor, local table, LZW data), then the 0x3B trailer
constexpr size_t kFrameGifHeaderBytes = gif::kHeaderBytes;
constexpr size_t kFrameGifHeadBytes = kFrameGifHeaderBytes + 768;
constexpr size_t kGraphicControlBytes = 8;
// Head, graphic control and trailer: the bytes a frame adds to its image block.
constexpr size_t kFrameGifOverheadBytes = kFrameGifHeadBytes + kGraphicControlBytes + 1;

// Where one frame's blocks lie in the file (1-based positions).
struct FrameGifSource {
    int32_t ControlPos = 0;  // the graphic control extension's 0x21 byte; 0 when there is none
    int32_t StartPos = 0;    // the image separator 0x2C
    int32_t Length = 0;      // bytes from the separator through the image data's terminator
    bool HasLocalTable = false;
};

// Room the frame's image block needs in the buffer: Length, or for a block that runs past the
// stored bytes, the stored part and one byte to close its data.
size_t FrameBlockRoom(std::span<const uint8_t> gifBytes, const FrameGifSource& frame);

// Writes what every frame's GIF shares: the file's first 13 bytes with the packed byte OR 0x87
// (a 256-entry global table), and the index palette. buffer holds at least the head.
void WriteFrameGifHead(std::span<uint8_t> buffer, std::span<const uint8_t> gifBytes);

// Completes the one-image GIF of one frame over a buffer that holds the head: the frame's width
// and height become the logical screen; its graphic control follows with the transparency flag
// clear; then its image block with left and top 0 and any local table replaced by the first
// index-palette colours; then the trailer. A block cut off by the end of the file is copied as
// far as it is stored and its last sub-block closed, so the stream stays well formed. Returns
// the byte count through the trailer, or nullopt when the stored bytes lack the descriptor or
// its local table, or the buffer is too small.
std::optional<int32_t> AssembleFrameGif(std::span<uint8_t> buffer, std::span<const uint8_t> gifBytes,
                                        const FrameGifSource& frame);

// The LZW data of one frame where it lies in the file: what the picture loader would decode from
// the frame's one-image GIF, read in place instead of through a copy. Data runs from the LZW
// minimum code size byte through the stored end of the image block.
struct FrameImageData {
    std::span<const uint8_t> Data;
    bool Interlaced = false;
};

// The frame's image data, or nullopt where AssembleFrameGif would give no GIF: the stored bytes
// lack the descriptor or its local table. Decoding Data into the frame's rectangle writes the
// same indices as rendering the frame's one-image GIF into an 8-bit target with the index
// palette: the loader's reading of the sub-blocks stops at the terminator or at the end of the
// stored bytes either way.
std::optional<FrameImageData> FrameImage(std::span<const uint8_t> gifBytes, const FrameGifSource& frame);

}  // namespace quillmere::movie

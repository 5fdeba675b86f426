// SPDX-License-Identifier: MIT
// What one walk over a GIF's block structure learns, as a value: the logical screen, the loop
// count, every image's place, timing, disposal and transparency, where its blocks lie in the
// file, the colour tables, and how the walk ended. Nothing of it depends on who reads it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quillmere {

// One per image. StripColumn is the frame's first column in the frame strip once it is built.
struct FrameRecord {
    int32_t Left = 0;             // 0..65535, pixels on the logical screen
    int32_t Top = 0;              // 0..65535
    int32_t Width = 0;            // 0..65535
    int32_t Height = 0;           // 0..65535
    int32_t Delay = 0;            // milliseconds: the file's hundredths x 10; 0 without a GCE
    int32_t ColorTableIndex = 0;  // 0 = global table, n >= 1 = the n-th local table
    int32_t StripColumn = 0;      // 0 until the frame is built
    uint8_t TransparentIndex = 0;
    uint8_t HasTransparency = 0;  // 0 or 1
    uint8_t Disposal = 0;         // 0..3
};

// Position and length of one image block in the file.
struct DataBlock {
    int32_t Length = 0;    // bytes from the image separator through the data's terminator
    int32_t StartPos = 0;  // 1-based position of the image separator 0x2C
};

// One colour table: entries 0..255 are colours (blue low), entry 256 the colour count (2..256,
// 0 for a table 0 that the file does not have). The 257 entries lie next to each other.
constexpr size_t kColorCountEntry = 256;
using ColorTable = std::array<uint32_t, 257>;

namespace movie {

// How the walk ended.
enum class ParseEnd {
    Trailer,                  // the 0x3B block
    StrayByte,                // some other byte where a block should start
    EndOfData,                // a read ran past the stored bytes
    BadSignature,             // not "GIF87a"/"GIF89a" (any case)
    ImageWithoutColorTable,   // an image with neither a local nor a global table: file rejected
    FrameLimit,               // the 16-bit image counter is full
    OverBudget,               // the file and its tables exceed the memory budget: file rejected
};
std::string_view to_string(ParseEnd end);

// FrameCounter is a signed 16-bit count.
constexpr int32_t kMaxFrameCount = INT16_MAX;

struct ParseOutcome {
    int32_t FrameCount = 0;  // images accepted; 0 rejects the file
    ParseEnd End = ParseEnd::EndOfData;
    int64_t EndPos = 0;      // 1-based position of the byte that ended the block loop
    uint8_t EndByte = 0;     // that byte, for Trailer and StrayByte
};

struct ParsedGif {
    int32_t ScreenWidth = 0;   // the extent of all images, whatever the header states
    int32_t ScreenHeight = 0;
    int32_t Loops = 0;         // 0 = loop forever
    bool HasLoopBlock = false; // the file states a loop count (a count of 0 included)
    std::vector<FrameRecord> Frames;          // frame number k at index k - 1
    // The 1-based file position of each frame's first block: its graphic control extension, or
    // its image separator when it has none. Frame number k at index k - 1.
    std::vector<int32_t> FirstBlockPos;
    std::vector<DataBlock> DataBlocks;        // frame number k at index k - 1; bounds grow by 5
    std::vector<ColorTable> ColorTables;      // table 0 global, 1..T local in file order
    int32_t ReadPos = 0;       // 1-based position after the last byte the walk read
    ParseOutcome Outcome;
};

}  // namespace movie
}  // namespace quillmere

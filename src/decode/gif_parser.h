// The GIF block walk over a control record: frame table, data blocks, colour tables, loop count
// and screen extent, without decoding any pixels.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "control/control_record.h"

namespace quillmere::platform {
class CopyAhead;
}

namespace quillmere::decode {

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

// Fills rec.BitMasks with 1, 2, 4, ... 256, the walk's precondition.
void FillBitMasks(ControlRecord& rec);

// Parses rec.GifBytes into rec.Frames, rec.DataBlocks, rec.ColorTableStore, rec.Loops,
// rec.ScreenWidth/ScreenHeight, rec.ReadPos and rec.ScratchBytes. Expects what a reset leaves:
// those tables empty, the counters 0, and rec.BitMasks filled.
ParseOutcome ParseGifStream(ControlRecord& rec);

// The same walk over bytes that are still on their way into rec.GifBytes, whatever it holds: it
// reads arriving and copies it into rec.GifBytes as it goes, so that the copy and the walk make
// one pass through memory, or, for a large file and threads to spare, has the pool copy it
// beside the walk. rec.GifBytes ends equal to arriving however the walk ends. arriving
// must not lie in rec.GifBytes' own storage. Throws std::bad_alloc when rec.GifBytes cannot be
// given room for the bytes.
ParseOutcome ParseGifStream(ControlRecord& rec, std::span<const uint8_t> arriving);

// The same walk with a copy of arriving into rec.GifBytes that the caller made and keeps: a copy
// on its own thread may still run when the walk returns, and rec.GifBytes equals arriving only
// after copy.Finish().
ParseOutcome ParseGifStream(ControlRecord& rec, std::span<const uint8_t> arriving,
                            platform::CopyAhead& copy);

}  // namespace quillmere::decode

// The state of one control instance and the records the subsystems share.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "control/load_result.h"
#include "control/memory_budget.h"
#include "host/remote_failure.h"
#include "host/values.h"
#include "platform/gdi.h"
#include "platform/timer.h"

namespace quillmere {

using host::Bool16;

// One per image, as the parser fills it (DataPos becomes the strip column once built).
struct FrameRecord {
    int32_t Left = 0;             // 0..65535, pixels on the logical screen
    int32_t Top = 0;              // 0..65535
    int32_t Width = 0;            // 0..65535
    int32_t Height = 0;           // 0..65535
    int32_t Delay = 0;            // milliseconds: the file's hundredths x 10; 0 without a GCE
    int32_t ColorTableIndex = 0;  // 0 = global table, n >= 1 = the n-th local table
    int32_t DataPos = 0;          // 1-based file position of the first block, then strip column
    uint8_t TransparentIndex = 0;
    uint8_t HasTransparency = 0;  // 0 or 1
    uint8_t Disposal = 0;         // 0..3
};

// Position and length of one image block in GifBytes.
struct DataBlock {
    int32_t Length = 0;    // bytes from the image separator through the data's terminator
    int32_t StartPos = 0;  // 1-based position of the image separator 0x2C
};

// One colour table: entries 0..255 are colours (blue low), entry 256 the colour count (2..256,
// 0 for a table 0 that the file does not have). The 257 entries lie next to each other.
constexpr size_t kColorCountEntry = 256;
using ColorTable = std::array<uint32_t, 257>;

struct ColorTableStore {
    // While parsing: the last table read. After building started: the table loaded into the
    // strip, -1 when none is (or it must be loaded again). In the cache: the CacheValid flag.
    int32_t ActiveTable = 0;
    std::vector<ColorTable> ColorTables;  // table 0 global, 1..T local in file order
};

class TimerCallbackEntry;

// What a frame with disposal 3 covers, saved when it is composed and put back when the next
// frame is: Height rows of the canvas's Width x 3 bytes, and of the mask bytes that hold any
// of its columns.
struct SaveAreas {
    std::vector<uint8_t> MaskSave;
    std::vector<uint8_t> CanvasSave;
};

// Every field of an instance, in declaration order. Arrays that the control numbers from 1
// (Frames, DataBlocks, GifBytes) are stored from 0; the accessors of ucAniGIF cross over.
struct ControlRecord {
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
    host::OleColor SolidBkgColor{0};
    Bool16 SolidBkgColorUsed = host::kFalse16;
    int16_t MinFrameDelay = 0;    // ms, 10..32700 through the setter
    int64_t LoopsRemaining = 0;   // countdown of passes still to play; wide enough never to wrap
    int32_t Action = 0;           // 0 stopped, 1 playing, 2 paused
    int32_t Stretch = 0;          // 0..4
    int32_t CurrentFrame = 0;     // 1-based; 0 = nothing loaded
    int32_t DelayAnimation = 0;   // 0..3
    int32_t Mirrored = 0;         // bits 0-1 style, bit 5 FirstFrameMirrored
    int32_t SteppedDelay = 0;     // ms; 0 = each frame's own delay

    platform::HDC FramesDC;
    platform::HBITMAP FramesBitmap;
    uint8_t* FramesBits = nullptr;
    platform::HGDIOBJ FramesOldBitmap;

    platform::HDC CanvasDC;
    platform::HBITMAP CanvasBitmap;
    uint8_t* CanvasBits = nullptr;
    platform::HGDIOBJ CanvasOldBitmap;

    platform::HBITMAP MaskBitmap;
    uint8_t* MaskBits = nullptr;

    // The canvas holds the frames 1..ComposedFrame composed in order (0: nothing yet), the last
    // as it is shown or, once ComposedDisposed, after its disposal; Saves go with a shown frame
    // of disposal 3. Composition follows every change of CurrentFrame, so a paint only draws.
    int32_t ComposedFrame = 0;
    bool ComposedDisposed = false;
    // The canvas lags: ComposedFrame covers the screen opaquely and makes the image by itself, so
    // it is drawn from the strip, and the canvas is brought up to it only when something needs it.
    bool CanvasLagging = false;
    SaveAreas Saves;

    int32_t ScreenWidth = 0;
    int32_t ScreenHeight = 0;  // held negated while the resize handler's Size call runs
    int32_t Loops = 0;         // 0 = loop forever
    float ScaleFactorX = 0;
    float ScaleFactorY = 0;

    std::vector<FrameRecord> Frames;          // frame number k at index k - 1
    quillmere::ColorTableStore ColorTableStore;
    std::vector<uint32_t> MaskColorTable;     // 256 entries, all black between uses; empty = none
    std::vector<DataBlock> DataBlocks;        // frame number k at index k - 1; bounds grow by 5
    std::vector<uint8_t> ScratchBytes;        // the parser's last multi-byte read
    std::vector<uint8_t> FrameGifBuffer;      // byte position p at index p - 1
    std::array<int32_t, 9> BitMasks{};        // 1, 2, 4, ... 256 while loading; zero otherwise
    bool BitMasksFilled = false;
    std::vector<uint8_t> GifBytes;            // byte position p at index p - 1
    quillmere::ColorTableStore ColorTableCache;  // ActiveTable is the CacheValid flag here

    platform::HWND TimerWindow;
    int32_t ReadPos = 0;                       // the parser's 1-based read position
    bool EndsBeforeTrailer = false;            // the last parse ran out of bytes before the trailer
    platform::TIMERPROC TimerProc = nullptr;   // the bound callback entry while animating

    // Not persisted: the host sets the budget; each load records what it accounted and why it
    // ended as it did.
    uint64_t MemoryBudget = control::kDefaultMemoryBudgetBytes;
    uint64_t MemoryAccounted = 0;              // bytes the loaded image may hold; 0 when empty
    control::LoadResult LoadOutcome = control::LoadResult::NoBytes;
    host::RemoteFailure RemoteOutcome = host::RemoteFailure::None;  // of the last remote load
    int32_t DecodeWorkers = 0;  // set by the host: 0 one per core, else 1..
};

}  // namespace quillmere

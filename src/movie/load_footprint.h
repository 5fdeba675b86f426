// SPDX-License-Identifier: MIT
// What a load will hold at its peak, worked out from the frame table before anything is
// allocated, so that a file over the control's memory budget is refused up front.
#pragma once

#include <cstddef>
#include <cstdint>

#include <cstddef>

namespace quillmere::movie {

// Row size in bytes of a bitmap row padded to 4 bytes, in 64 bits for any width.
uint64_t PaddedRowBytes(uint32_t bitsPerPixel, uint64_t widthPx);

// The frame, data-block and colour tables of a parse, with room for vector growth and for a
// copy of the colour tables in the cache.
uint64_t TableBytes(size_t frameCount, size_t colorTableCount);

// The surfaces the frame builder has chosen to create.
struct SurfacePlan {
    uint64_t StripWidthPx = 0;
    uint64_t StripHeightPx = 0;
    bool Canvas = false;
    bool Mask = false;
    uint64_t FrameGifBufferBytes = 0;
    uint64_t FirstFrameSectionBytes = 0;  // frame 1's own section, held until the second pass
    uint64_t DecodeBufferPixels = 0;  // the decoder's buffer: 0 when a frame fills the strip
    uint64_t RestoreSaveBytes = 0;    // largest disposal-3 save of a frame, mask part included
};

struct LoadFootprint {
    uint64_t File = 0;         // GifBytes
    uint64_t Tables = 0;
    uint64_t Strip = 0;
    uint64_t Canvas = 0;
    uint64_t Mask = 0;
    uint64_t FrameGif = 0;     // the one-image GIF buffer (held between passes)
    uint64_t FirstFrame = 0;   // frame 1 in a section of its own (held between passes)
    uint64_t Decode = 0;       // the picture's copy of a frame GIF and the decoder's pixel buffer
    uint64_t ThreadDecode = 0; // a decoding thread's pixel buffer: it reads the frame's data in place
    uint64_t Mirror = 0;       // the two rows an in-place flip holds aside
    uint64_t RestoreSave = 0;  // the disposal save areas, kept while a disposal-3 frame is shown

    // The held surfaces and buffers plus the larger temporary: decoding and mirroring never
    // overlap, and each frees its temporary before the other runs.
    uint64_t Total() const;
};

// For a file of fileBytes whose parse found the screen and the tables of the given sizes.
LoadFootprint PlanFootprint(int32_t screenWidthPx, int32_t screenHeightPx, size_t frameCount,
                            size_t colorTableCount, uint64_t fileBytes, const SurfacePlan& plan);

}  // namespace quillmere::movie

// SPDX-License-Identifier: MIT
// The GIF block walk: frame table, data blocks, colour tables, loop count and screen extent,
// without decoding any pixels, returned as one value.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "movie/parsed_gif.h"
#include "platform/workers/copy_ahead.h"

namespace quillmere::movie {

// Called once, as soon as the walk has passed the first image's block (its record and where the
// block lies), so that the image can be decoded while the walk goes on; the walk may still
// reject the file after it.
using FirstImageWalked = std::function<void(const FrameRecord& frame, const DataBlock& block)>;

// Walks bytes. memoryBudget bounds the file and its tables: a file over it is rejected whole.
ParsedGif ParseGif(std::span<const uint8_t> bytes, uint64_t memoryBudget, const FirstImageWalked& firstImage = {});

// The same walk over bytes that are still on their way into into, whatever it holds: it reads
// arriving and copies it into into as it goes, so that the copy and the walk make one pass
// through memory, or, for a large file and threads to spare (decodeWorkers as the host sets
// it), has the pool copy it beside the walk. into ends equal to arriving however the walk ends.
// arriving must not lie in into's own storage. Throws std::bad_alloc when into cannot be given
// room for the bytes.
ParsedGif ParseGif(std::span<const uint8_t> arriving, std::vector<uint8_t>& into, uint64_t memoryBudget,
                   int32_t decodeWorkers);

// The same walk with a copy of arriving that the caller made and keeps: a copy on its own
// thread may still run when the walk returns, and its target equals arriving only after
// copy.Finish().
ParsedGif ParseGif(std::span<const uint8_t> arriving, uint64_t memoryBudget, platform::CopyAhead& copy,
                   const FirstImageWalked& firstImage = {});

}  // namespace quillmere::movie

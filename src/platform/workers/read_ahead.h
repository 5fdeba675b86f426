// SPDX-License-Identifier: MIT
// What the parser does ahead of its sub-block walk so that the walk runs at the speed of memory:
// the copy of the file kept a stretch ahead of the reads, and the length bytes asked for early.
// It only ever touches bytes inside the file; the reader's bounds checks stay in the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "platform/workers/copy_ahead.h"

namespace quillmere::platform {

// Called with the offset of each length byte before the walk reads it (the hook of
// gif::WalkSubBlocks). Given a copy of the same bytes to make, it advances the copy a stretch
// at a time just before the walk reaches them, so that copying a large file and walking it cost
// one trip through memory instead of two; Complete copies what the walk did not reach.
class ReadAhead {
public:
    explicit ReadAhead(std::span<const uint8_t> bytes) : Bytes_(bytes) {}
    // copy must be copying these same bytes; it is borrowed.
    ReadAhead(std::span<const uint8_t> bytes, CopyAhead& copy)
        : Bytes_(bytes), Copy_(&copy), CopiedThrough_(copy.Copied()) {}

    void operator()(uint64_t offset) {
        if (offset >= CopiedThrough_) {
            Copy_->Through(static_cast<size_t>(offset + kCopyStretchBytes));
            CopiedThrough_ = Copy_->Copied();
        }
        // Each step of the walk waits on its length byte: with the 255-byte sub-blocks of
        // nearly every file, this asks for the one sixteen steps ahead.
        if (offset + kLookAheadBytes < Bytes_.size()) {
            __builtin_prefetch(Bytes_.data() + offset + kLookAheadBytes);
        }
    }

    void Complete() {
        if (Copy_) Copy_->Through(Bytes_.size());
    }

private:
    static constexpr uint64_t kLookAheadBytes = 4096;
    // Small enough to be still in the cache when the walk reads it.
    static constexpr uint64_t kCopyStretchBytes = uint64_t{64} << 10;

    std::span<const uint8_t> Bytes_;
    CopyAhead* Copy_ = nullptr;
    // Bytes before this offset are copied; without a copy to make, never reached.
    uint64_t CopiedThrough_ = std::numeric_limits<uint64_t>::max();
};

}  // namespace quillmere::platform

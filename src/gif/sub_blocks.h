// SPDX-License-Identifier: MIT
// Walking a chain of GIF data sub-blocks: length byte, that many data bytes, and so on up to a
// zero length byte, the terminator.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "bytes/byte_reader.h"

namespace quillmere::gif {

struct SubBlockChain {
    // Offset of the terminator; at or beyond the end of the bytes when the chain is cut short.
    uint64_t TerminatorOffset = 0;
    // Data bytes stored, those of a sub-block cut by the end of the bytes included.
    uint64_t DataBytes = 0;
    bool Complete(std::span<const uint8_t> bytes) const { return TerminatorOffset < bytes.size(); }
};

// Walks the chain whose first length byte is at offset start, never reading outside bytes.
// beforeLength(offset) is called with the offset of each length byte before it is read (the
// terminator's included), for callers that want to act ahead of the walk.
template <class BeforeLength>
SubBlockChain WalkSubBlocks(std::span<const uint8_t> bytes, uint64_t start, BeforeLength&& beforeLength) {
    const uint8_t* const data = bytes.data();
    const uint64_t size = bytes.size();
    uint64_t at = start;
    uint64_t dataBytes = 0;
    while (at < size) {
        beforeLength(at);
        const uint8_t length = data[at];
        if (length == 0) break;
        dataBytes += std::min<uint64_t>(length, size - at - 1);
        at += uint64_t{length} + 1;
    }
    return {at, dataBytes};
}

inline SubBlockChain WalkSubBlocks(std::span<const uint8_t> bytes, uint64_t start) {
    return WalkSubBlocks(bytes, start, [](uint64_t) {});
}

// Steps the reader over the chain at its position and the terminator; a chain cut short leaves
// the position beyond the end. False when the chain is cut short.
template <class BeforeLength>
bool SkipSubBlocks(bytes::ByteReader& reader, BeforeLength&& beforeLength) {
    const SubBlockChain chain = WalkSubBlocks(reader.Bytes(), reader.Position(), beforeLength);
    reader.SetPosition(chain.TerminatorOffset + 1);
    return chain.Complete(reader.Bytes());
}

inline bool SkipSubBlocks(bytes::ByteReader& reader) {
    return SkipSubBlocks(reader, [](uint64_t) {});
}

}  // namespace quillmere::gif

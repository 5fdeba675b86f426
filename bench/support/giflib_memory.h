// SPDX-License-Identifier: MIT
// Opens bytes in memory with giflib, for the benchmarks that compare against it.
#pragma once

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

namespace quillmere::bench {

// The read position in bytes handed to giflib; it must outlive the GifFileType opened on it.
struct GiflibMemoryInput {
    std::span<const uint8_t> Bytes;
    size_t Position = 0;
};

inline int ReadGiflibMemoryInput(GifFileType* file, GifByteType* buffer, int wanted) {
    auto* input = static_cast<GiflibMemoryInput*>(file->UserData);
    const size_t count = std::min(size_t(wanted), input->Bytes.size() - input->Position);
    std::memcpy(buffer, input->Bytes.data() + input->Position, count);
    input->Position += count;
    return int(count);
}

// DGifOpen over input; null (with *error set) when giflib refuses the head.
inline GifFileType* OpenGiflibFromMemory(GiflibMemoryInput& input, int* error) {
    return DGifOpen(&input, ReadGiflibMemoryInput, error);
}

}  // namespace quillmere::bench

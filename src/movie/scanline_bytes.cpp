// SPDX-License-Identifier: MIT
// Row size of a bitmap row padded to a multiple of 4 bytes.
#include "movie/scanline_bytes.h"

#include <limits>

namespace quillmere::movie {

std::optional<int32_t> ScanlineBytes(uint8_t bitsPerPixel, int32_t width) {
    const int64_t bits = int64_t{bitsPerPixel} * width + 31;
    if (bits > std::numeric_limits<int32_t>::max() || bits < std::numeric_limits<int32_t>::min()) {
        return std::nullopt;
    }
    // Clearing the low bits of a negative sum rounds it down, as on a 32-bit register.
    const int32_t padded = static_cast<int32_t>(bits) & ~int32_t{31};
    return padded / 8;
}

}  // namespace quillmere::movie

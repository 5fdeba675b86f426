// SPDX-License-Identifier: MIT
// RGB triples to colour-table entries.
#include "gif/color_table.h"

#include <bit>
#include <cstring>

namespace quillmere::gif {

static_assert(std::endian::native == std::endian::little, "a triple is read as a little-endian word");

bool ReadColorTable(bytes::ByteReader& reader, std::span<uint32_t> out) {
    const auto rgb = reader.Take(uint64_t{out.size()} * 3);
    if (!rgb) return false;
    // Plain pointers: the stores to out must not make the compiler reload where rgb lies. Each
    // triple but the last is read as four bytes, red first, the fourth being the next red.
    const uint8_t* from = rgb->data();
    uint32_t* to = out.data();
    const size_t n = out.size();
    for (size_t i = 0; i + 1 < n; ++i, from += 3) {
        uint32_t word;
        std::memcpy(&word, from, sizeof word);
        to[i] = __builtin_bswap32(word) >> 8;
    }
    if (n != 0) to[n - 1] = (uint32_t{from[0]} << 16) | (uint32_t{from[1]} << 8) | from[2];
    return true;
}

}  // namespace quillmere::gif

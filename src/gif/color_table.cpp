// RGB triples to colour-table entries.
#include "gif/color_table.h"

namespace quillmere::gif {

bool ReadColorTable(bytes::ByteReader& reader, std::span<uint32_t> out) {
    const auto rgb = reader.Take(uint64_t{out.size()} * 3);
    if (!rgb) return false;
    // Plain pointers: the stores to out must not make the compiler reload where rgb lies.
    const uint8_t* from = rgb->data();
    uint32_t* to = out.data();
    for (size_t i = 0; i < out.size(); ++i, from += 3) {
        to[i] = (uint32_t{from[0]} << 16) | (uint32_t{from[1]} << 8) | from[2];
    }
    return true;
}

}  // namespace quillmere::gif

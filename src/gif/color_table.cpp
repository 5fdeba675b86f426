// RGB triples to colour-table entries.
#include "gif/color_table.h"

namespace quillmere::gif {

bool ReadColorTable(bytes::ByteReader& reader, std::span<uint32_t> out) {
    const auto rgb = reader.Take(uint64_t{out.size()} * 3);
    if (!rgb) return false;
    for (size_t i = 0; i < out.size(); ++i) {
        const uint32_t red = (*rgb)[3 * i], green = (*rgb)[3 * i + 1], blue = (*rgb)[3 * i + 2];
        out[i] = (red << 16) | (green << 8) | blue;
    }
    return true;
}

}  // namespace quillmere::gif

// SPDX-License-Identifier: MIT
#include "gif/entry_transforms.h"

namespace quillmere::gif {
namespace {

struct Bytes {
    int32_t B0, B1, B2;  // bits 0-7, 8-15, 16-23
};
// Drops bits 24-31, which is why both recolourings return them as 0.
Bytes Split(int32_t entry) {
    const uint32_t v = static_cast<uint32_t>(entry);
    return {int32_t(v & 0xFF), int32_t(v >> 8 & 0xFF), int32_t(v >> 16 & 0xFF)};
}
// Each part must lie in 0-255; anything else would carry into the neighbouring byte.
int32_t Join(int32_t b0, int32_t b1, int32_t b2) { return b0 + b1 * 256 + b2 * 65536; }

}  // namespace

int32_t GreyEntry(int32_t entry) {
    const Bytes b = Split(entry);
    // The sum is at most 765, so the mean never exceeds 255.
    const int32_t g = (b.B0 + b.B1 + b.B2) / 3;
    return Join(g, g, g);
}

int32_t InvertedEntry(int32_t entry) {
    const Bytes b = Split(entry);
    return Join(255 - b.B0, 255 - b.B1, 255 - b.B2);
}

}  // namespace quillmere::gif

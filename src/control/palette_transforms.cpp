// Grey tones and inverted colours of a whole animation, through GetPalette and SetPalette.
#include "control/palette_transforms.h"

#include <algorithm>

#include "control/ucAniGIF.h"

namespace quillmere::control {
namespace {

struct Bytes {
    int32_t B0, B1, B2;  // bits 0-7, 8-15, 16-23
};
Bytes Split(int32_t entry) {
    const uint32_t v = static_cast<uint32_t>(entry);
    return {int32_t(v & 0xFF), int32_t(v >> 8 & 0xFF), int32_t(v >> 16 & 0xFF)};
}
int32_t Join(int32_t b0, int32_t b1, int32_t b2) { return b0 + b1 * 256 + b2 * 65536; }

}  // namespace

int32_t GreyEntry(int32_t entry) {
    const Bytes b = Split(entry);
    const int32_t g = (b.B0 + b.B1 + b.B2) / 3;
    return Join(g, g, g);
}

int32_t InvertedEntry(int32_t entry) {
    const Bytes b = Split(entry);
    return Join(255 - b.B0, 255 - b.B1, 255 - b.B2);
}

int32_t RecolourEveryTable(ucAniGIF& control, int32_t (*map)(int32_t entry)) {
    int32_t written = 0;
    host::Int32Array entries;
    for (int32_t k = 0; k <= control.FrameCount(); ++k) {
        if (!control.GetPalette(k, entries)) continue;
        std::ranges::transform(entries.Elements(), entries.Elements().begin(), map);
        if (control.SetPalette(k, entries)) ++written;
    }
    return written;
}

void ShowInGreyTones(ucAniGIF& control) {
    control.CacheColorTables();
    RecolourEveryTable(control, GreyEntry);
}

void InvertColours(ucAniGIF& control) { RecolourEveryTable(control, InvertedEntry); }

}  // namespace quillmere::control

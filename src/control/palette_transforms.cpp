// SPDX-License-Identifier: MIT
// Grey tones and inverted colours of a whole animation, through GetPalette and SetPalette.
#include "control/palette_transforms.h"

#include <algorithm>

#include "control/ucAniGIF.h"
#include "gif/entry_transforms.h"

namespace quillmere::control {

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
    RecolourEveryTable(control, gif::GreyEntry);
}

void InvertColours(ucAniGIF& control) { RecolourEveryTable(control, gif::InvertedEntry); }

}  // namespace quillmere::control

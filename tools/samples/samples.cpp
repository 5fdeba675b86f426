// SPDX-License-Identifier: MIT
// The file names of the demo's samples.
#include "samples/samples.h"

#include <array>

namespace quillmere::samples {

// Pairs file names with the functions that make them; the table is static, so the returned span
// stays valid, and nothing is drawn until Make is called.
std::span<const SampleFile> SampleFiles() {
    static constexpr std::array<SampleFile, 7> kFiles = {{
        {"leopard.gif", LeopardGif},
        {"swan.gif", SwanGif},
        {"beetle.gif", BeetleGif},
        {"banner.gif", BannerGif},
        {"blinker.gif", BlinkerGif},
        {"bouncer.gif", BouncerGif},
        {"meadow.bmp", MeadowBmp},
    }};
    return kFiles;
}

}  // namespace quillmere::samples

// SPDX-License-Identifier: MIT
// The GIF files of the shared corpus beside the repository, read once for the benchmarks that
// time every one of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillmere::bench {

struct NamedGif {
    std::string Name;  // the path below the corpus folder
    int32_t WidthPx = 1;
    int32_t HeightPx = 1;
    std::vector<uint8_t> Gif;
};

// Every .gif below the corpus folder (any case of the extension), sorted by name, each sized at its
// logical screen, at least 1 and at most 2048 a side (a few corpus files claim absurd screens);
// none when the folder is missing. Read on the first call.
const std::vector<NamedGif>& Corpus();

}  // namespace quillmere::bench

// SPDX-License-Identifier: MIT
// The colour tables of a load.
#pragma once

#include <cstdint>
#include <vector>

#include "movie/parsed_gif.h"

namespace quillmere::movie {

// The colour tables of a load and which of them the strip's colour table holds.
struct ColorTableStore {
    // The table loaded into the strip's colour table; -1 when none is (or it must be loaded again).
    int32_t LoadedTable = 0;
    std::vector<ColorTable> ColorTables;  // table 0 global, 1..T local in file order
};

}  // namespace quillmere::movie

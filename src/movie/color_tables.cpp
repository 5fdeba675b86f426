// SPDX-License-Identifier: MIT
// Reading and replacing a frame's colours in the colour tables, and the cache that brings the
// file's own tables back. Colours reach the screen at the next draw: the strip keeps its
// indices and only reloads the table, so nothing is decoded again.
#include <algorithm>
#include <new>
#include <utility>

#include "movie/movie.h"

namespace quillmere::movie {
namespace {

// The colours of a table, entry 256 of it (2..256; 0 for a table 0 the file lacks).
uint32_t ColorCount(const ColorTable& table) { return std::min<uint32_t>(table[kColorCountEntry], 256); }

}  // namespace

const ColorTable* Movie::ChosenTable(int32_t frameIndex) const {
    int32_t table = -1;
    if (frameIndex == 0) {
        table = 0;
    } else if (frameIndex >= 1 && frameIndex <= FrameTotal() && Frame(frameIndex).ColorTableIndex != 0) {
        // A frame on the global table has no table of its own here; frameIndex 0 reads that.
        table = Frame(frameIndex).ColorTableIndex;
    }
    const std::vector<ColorTable>& tables = ColorTableStore_.ColorTables;
    if (table < 0 || size_t(table) >= tables.size()) return nullptr;
    return &tables[size_t(table)];
}

ColorTable* Movie::ChosenTable(int32_t frameIndex) {
    return const_cast<ColorTable*>(std::as_const(*this).ChosenTable(frameIndex));
}

std::span<const uint32_t> Movie::ReadPalette(int32_t frameIndex) const {
    const ColorTable* table = ChosenTable(frameIndex);
    if (!table) return {};
    return std::span<const uint32_t>(*table).first(ColorCount(*table));
}

bool Movie::WritePalette(int32_t frameIndex, std::span<const int32_t> entries) {
    ColorTable* table = ChosenTable(frameIndex);
    if (!table) return false;
    const uint32_t n = ColorCount(*table);
    // Too few entries change nothing; entries beyond the table's colours are ignored, and so
    // entries n..255 and the count stay as they were.
    if (entries.size() < n) return false;
    std::transform(entries.begin(), entries.begin() + n, table->begin(),
                   [](int32_t entry) { return static_cast<uint32_t>(entry); });
    // The next draw of any frame loads its table again.
    ColorTableStore_.LoadedTable = -1;
    ++Generation_;
    return true;
}

bool Movie::CacheColorTables() {
    if (CacheValid_) return false;  // the copy already held stays untouched
    try {
        ColorTableCache_.ColorTables = ColorTableStore_.ColorTables;
    } catch (const std::bad_alloc&) {
        return false;
    }
    CacheValid_ = true;
    return true;
}

bool Movie::RestoreColorTables(bool releaseCache) {
    if (!CacheValid_) return false;
    try {
        ColorTableStore_.ColorTables = ColorTableCache_.ColorTables;
    } catch (const std::bad_alloc&) {
        return false;
    }
    ColorTableStore_.LoadedTable = -1;
    ++Generation_;
    if (releaseCache) {
        ColorTableCache_.ColorTables.clear();
        ColorTableCache_.ColorTables.shrink_to_fit();
        CacheValid_ = false;
    }
    return true;
}

}  // namespace quillmere::movie

// Reading and replacing a frame's colours in the colour tables, and the cache that brings the
// file's own tables back. Colours reach the screen at the next draw: the strip keeps its
// indices and only reloads the table, so nothing is decoded again.
#include <algorithm>
#include <new>

#include "animate/playback_codes.h"
#include "control/ucAniGIF.h"

namespace quillmere {
namespace {

// The colours of a table, entry 256 of it (2..256; 0 for a table 0 the file lacks).
uint32_t ColorCount(const ColorTable& table) { return std::min<uint32_t>(table[kColorCountEntry], 256); }

}  // namespace

ColorTable* ucAniGIF::ChosenTable(int32_t FrameIndex) {
    int32_t table = -1;
    if (FrameIndex == 0) {
        table = 0;
    } else if (FrameIndex >= 1 && FrameIndex <= FrameTotal() && Frame(FrameIndex).ColorTableIndex != 0) {
        // A frame on the global table has no table of its own here; FrameIndex 0 reads that.
        table = Frame(FrameIndex).ColorTableIndex;
    }
    std::vector<ColorTable>& tables = Rec.ColorTableStore.ColorTables;
    if (table < 0 || size_t(table) >= tables.size()) return nullptr;
    return &tables[size_t(table)];
}

bool ucAniGIF::PauseForPaletteCall(bool& paused) {
    paused = false;
    // A decode of frames 2..N still owed runs first: its completion decides whether the
    // animation plays (Action reads 1 while it is owed), and its events may change anything.
    if (!CompleteDeferredDecode() || Rec.CurrentFrame == 0) return false;
    paused = Rec.Action == animate::kPlaying;
    if (paused) SetAction(animate::kActionPause);
    return !Terminated && Rec.CurrentFrame != 0;
}

void ucAniGIF::EndPaletteCall(bool paused, bool repaint) {
    if (paused) {
        SetAction(animate::kActionPlay);
    } else if (repaint) {
        Host.Refresh();
    }
}

Bool16 ucAniGIF::GetPalette(int32_t FrameIndex, host::Int32Array& paletteEntries) {
    if (Rec.CurrentFrame == 0 || FrameIndex < 0) return host::kFalse16;
    bool paused = false;
    if (!PauseForPaletteCall(paused)) return host::kFalse16;

    bool filled = false;
    if (const ColorTable* table = ChosenTable(FrameIndex)) {
        const uint32_t n = ColorCount(*table);
        if (n != 0) {
            paletteEntries.Redim(0, static_cast<int32_t>(n) - 1);
            std::transform(table->begin(), table->begin() + n, paletteEntries.Elements().begin(),
                           [](uint32_t entry) { return static_cast<int32_t>(entry); });
            filled = true;
        }
    }
    EndPaletteCall(paused, false);
    return Bool16::From(filled);
}

Bool16 ucAniGIF::SetPalette(int32_t FrameIndex, host::Int32Array& paletteEntries) {
    if (Rec.CurrentFrame == 0 || !paletteEntries.Dimensioned() || FrameIndex < 0) return host::kFalse16;
    bool paused = false;
    if (!PauseForPaletteCall(paused)) return host::kFalse16;

    bool written = false;
    if (ColorTable* table = ChosenTable(FrameIndex)) {
        const uint32_t n = ColorCount(*table);
        // Too few entries change nothing; entries beyond the table's colours are ignored, and so
        // entries n..255 and the count stay as they were.
        if (paletteEntries.Count() >= int64_t{n}) {
            const std::span<const int32_t> entries = paletteEntries.Elements().first(n);
            std::transform(entries.begin(), entries.end(), table->begin(),
                           [](int32_t entry) { return static_cast<uint32_t>(entry); });
            // The next draw of any frame loads its table again.
            Rec.ColorTableStore.ActiveTable = -1;
            written = true;
        }
    }
    EndPaletteCall(paused, true);
    return Bool16::From(written);
}

// The cache's ActiveTable is its CacheValid flag: 1 while it holds a copy, 0 when empty.
Bool16 ucAniGIF::CacheColorTables() {
    int32_t& cacheValid = Rec.ColorTableCache.ActiveTable;
    if (cacheValid != 0) return host::kFalse16;  // the copy already held stays untouched
    try {
        Rec.ColorTableCache.ColorTables = Rec.ColorTableStore.ColorTables;
    } catch (const std::bad_alloc&) {
        return host::kFalse16;
    }
    cacheValid = 1;
    return host::kTrue16;
}

Bool16 ucAniGIF::RestoreColorTables(Bool16& bReleaseCache) {
    int32_t& cacheValid = Rec.ColorTableCache.ActiveTable;
    if (cacheValid == 0) return host::kFalse16;
    try {
        Rec.ColorTableStore.ColorTables = Rec.ColorTableCache.ColorTables;
    } catch (const std::bad_alloc&) {
        return host::kFalse16;
    }
    Rec.ColorTableStore.ActiveTable = -1;
    if (bReleaseCache) {
        Rec.ColorTableCache.ColorTables.clear();
        Rec.ColorTableCache.ColorTables.shrink_to_fit();
        cacheValid = 0;
    }
    // No pause and no repaint: a playing animation shows the colours at its next frame, a
    // paused or stopped one when the host repaints.
    return host::kTrue16;
}

}  // namespace quillmere

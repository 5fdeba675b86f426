// SPDX-License-Identifier: MIT
// The objects behind drawing handles (contexts, DIB sections, brushes, pens) and their registry.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi_blit.h"
#include "platform/gdi_pixel_view.h"

namespace quillmere::platform::gdi_detail {

struct FreeDeleter {
    void operator()(uint8_t* memory) const { std::free(memory); }
};

struct DibBitmap {
    int32_t Width = 0;                             // 1..2^31-1
    int32_t Height = 0;                            // 1..2^31-1, rows stored bottom-up
    int32_t BitCount = 0;                          // 1, 8, 24 or 32
    int32_t StrideBytes = 0;                       // row size padded to 4 bytes
    std::unique_ptr<uint8_t[], FreeDeleter> Bits;  // StrideBytes * Height bytes
    std::array<uint32_t, 256> ColorTable{};        // blue-low entries
    uint32_t ColorCount = 0;                       // 0 for 24/32 bits, else 1..2^BitCount
    bool Stock = false;                            // the shared 1x1 bitmap of new memory contexts
    uintptr_t SelectedIn = 0;  // handle value of the context holding it; not kept for stock
};

struct Brush {
    bool Hollow = false;  // NULL_BRUSH: paints nothing
    uint32_t Color = 0;   // blue-low
    bool Stock = false;
    uint32_t Selections = 0;  // contexts it is selected into
};

struct Pen {
    int32_t Style = PS_SOLID;
    int32_t WidthPx = 1;
    uint32_t Color = 0;  // blue-low
    bool Stock = false;
    uint32_t Selections = 0;
};

enum class DcKind { Screen, Memory, Surface };

struct DeviceContext {
    DcKind Kind = DcKind::Memory;
    HBITMAP Bitmap;  // memory contexts only
    HBRUSH Brush;
    HPEN Pen;
    int32_t StretchMode = BLACKONWHITE;
    POINT BrushOrigin;
    ExternalSurface Surface;  // surface contexts only
    HalftoneCoverage Coverage;  // left by a shrinking halftone AND pass for the OR pass after it
};

template <class Handle>
Handle HandleOf(uintptr_t value) {
    Handle handle;
    handle.Value = value;
    return handle;
}

using GdiObject = std::variant<DeviceContext, DibBitmap, Brush, Pen>;

// Hands out handles as increasing numbers, so a deleted object's handle is never issued again and
// stays refused. The map nodes of removed objects are kept for the next ones, so that an object
// made and deleted within every paint (the host's context, a brush) costs no heap allocation.
// Single-threaded: only the user-interface thread draws.
class ObjectRegistry {
public:
    static ObjectRegistry& Instance();

    // Takes the object; returns its new handle value. May throw std::bad_alloc.
    uintptr_t Add(GdiObject object);
    bool Remove(uintptr_t handle);

    template <class T>
    T* Find(uintptr_t handle) {
        if (handle == 0) return nullptr;
        const auto it = Objects_.find(handle);
        return it == Objects_.end() ? nullptr : std::get_if<T>(&it->second);
    }

    uintptr_t StockBitmap() const { return StockBitmap_; }
    // The stock object of a GetStockObject index, 0 when there is none.
    uintptr_t StockObject(int32_t index) const;

private:
    using ObjectMap = std::unordered_map<uintptr_t, GdiObject>;
    static constexpr size_t kSpareNodes = 16;

    ObjectRegistry();
    ObjectMap Objects_;
    std::vector<ObjectMap::node_type> SpareNodes_;  // capacity kSpareNodes, reserved up front
    uintptr_t NextHandle_ = 0x10000;
    uintptr_t StockBitmap_ = 0;
    uintptr_t WhiteBrush_ = 0;
    uintptr_t BlackBrush_ = 0;
    uintptr_t NullBrush_ = 0;
    uintptr_t BlackPen_ = 0;
};

// What a context draws on: its selected DIB or its external memory. None for the screen context
// and for the stock bitmap, which all new contexts share and nobody may draw into.
std::optional<PixelView> WritableViewOf(HDC dc);
// What a context is read from: as above, and the stock bitmap may be read.
std::optional<PixelView> ReadableViewOf(HDC dc);
// A bitmap read without a context (the mask of MaskBlt), selected anywhere or nowhere.
std::optional<PixelView> ReadableViewOf(HBITMAP bitmap);

}  // namespace quillmere::platform::gdi_detail

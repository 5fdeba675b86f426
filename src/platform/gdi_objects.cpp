// SPDX-License-Identifier: MIT
// The drawing-object registry: handle issue and lookup, stock objects, and the views contexts draw
// on.
#include "platform/gdi_objects.h"

#include <algorithm>
#include <utility>

namespace quillmere::platform::gdi_detail {
namespace {

// A 1x1 one-bit bitmap whose four-byte stride is one pixel byte padded to a 32-bit boundary. Entry
// 0 of the colour table stays black from its zero initialiser and entry 1 becomes white.
DibBitmap MakeStockBitmap() {
    DibBitmap bitmap;
    bitmap.Width = 1;
    bitmap.Height = 1;
    bitmap.BitCount = 1;
    bitmap.StrideBytes = 4;
    // The memory must come from the malloc family because FreeDeleter hands it to std::free.
    // Zeroed, the single pixel holds index 0, which is black.
    bitmap.Bits.reset(static_cast<uint8_t*>(std::calloc(4, 1)));
    bitmap.ColorTable[1] = kColorBits;
    bitmap.ColorCount = 2;
    bitmap.Stock = true;
    return bitmap;
}

Brush MakeStockBrush(bool hollow, uint32_t color) {
    Brush brush;
    brush.Hollow = hollow;
    brush.Color = color;
    brush.Stock = true;
    return brush;
}

// The last stored row is display row 0, so Top points there and the step is negative. With Height
// 3 and StrideBytes 8, Top is Bits + 16 and Row(2) is Bits. The factors are widened before
// multiplying, since a large bitmap's byte offset can exceed 32 bits. The view borrows the pixels
// and the colour table, so it must not outlive the bitmap.
PixelView ViewOfBitmap(DibBitmap& bitmap) {
    PixelView view;
    view.RowStep = -static_cast<ptrdiff_t>(bitmap.StrideBytes);
    view.Top = bitmap.Bits.get() + static_cast<ptrdiff_t>(bitmap.Height - 1) *
                                       static_cast<ptrdiff_t>(bitmap.StrideBytes);
    view.RowBytes = bitmap.StrideBytes;
    view.Width = bitmap.Width;
    view.Height = bitmap.Height;
    view.BitCount = bitmap.BitCount;
    if (bitmap.BitCount <= 8) {
        view.ColorTable = bitmap.ColorTable.data();
        view.ColorCount = bitmap.ColorCount;
    }
    view.Clip = RECT{0, 0, bitmap.Width, bitmap.Height};
    return view;
}

PixelView ViewOfSurface(const ExternalSurface& surface) {
    PixelView view;
    view.Top = reinterpret_cast<uint8_t*>(surface.Pixels);
    view.RowStep = surface.StrideBytes;
    // Counts the pixels alone, without any gap between rows, unlike the stride used for a DIB.
    view.RowBytes = surface.Width * 4;
    view.Width = surface.Width;
    view.Height = surface.Height;
    view.BitCount = 32;
    // Intersects the caller's clip with the surface: columns -5 to 900 on a width of 640 become 0
    // to 640. A clip wholly outside leaves right at or below left, which means nothing to draw.
    view.Clip = RECT{std::max(surface.Clip.left, 0), std::max(surface.Clip.top, 0),
                     std::min(surface.Clip.right, surface.Width),
                     std::min(surface.Clip.bottom, surface.Height)};
    view.Origin = surface.Origin;
    return view;
}

// Resolves the context, then what it draws on. Find also returns null when the handle names
// another kind of object, so a brush handle passed as a context gives no view.
std::optional<PixelView> ViewOf(HDC dc, bool writable) {
    auto& registry = ObjectRegistry::Instance();
    DeviceContext* context = registry.Find<DeviceContext>(dc.Value);
    if (!context) return std::nullopt;
    if (context->Kind == DcKind::Surface) {
        if (context->Surface.Width == 0 || context->Surface.Height == 0) return std::nullopt;
        return ViewOfSurface(context->Surface);
    }
    if (context->Kind != DcKind::Memory) return std::nullopt;
    DibBitmap* bitmap = registry.Find<DibBitmap>(context->Bitmap.Value);
    // Only writing is refused for the stock bitmap; reading it goes on to the view.
    if (!bitmap || (writable && bitmap->Stock)) return std::nullopt;
    return ViewOfBitmap(*bitmap);
}

}  // namespace

// Never destroyed, so that objects released from other static destructors still find it.
ObjectRegistry& ObjectRegistry::Instance() {
    static ObjectRegistry* const registry = new ObjectRegistry();
    return *registry;
}

ObjectRegistry::ObjectRegistry() {
    // With the capacity reserved here, the push_back in Remove never has to reallocate.
    SpareNodes_.reserve(kSpareNodes);
    StockBitmap_ = Add(MakeStockBitmap());
    WhiteBrush_ = Add(MakeStockBrush(false, kColorBits));
    BlackBrush_ = Add(MakeStockBrush(false, 0));
    NullBrush_ = Add(MakeStockBrush(true, 0));
    Pen blackPen;
    blackPen.Stock = true;
    BlackPen_ = Add(blackPen);
}

// The counter moves on only after the object is in the map, so an insertion that throws uses up no
// handle. Inserting may rehash the map, but pointers obtained from Find stay valid until their own
// object is removed.
uintptr_t ObjectRegistry::Add(GdiObject object) {
    const uintptr_t handle = NextHandle_;
    if (SpareNodes_.empty()) {
        Objects_.emplace(handle, std::move(object));
    } else {
        ObjectMap::node_type node = std::move(SpareNodes_.back());
        SpareNodes_.pop_back();
        // A key can be changed only while its node is outside the map.
        node.key() = handle;
        node.mapped() = std::move(object);
        Objects_.insert(std::move(node));
    }
    ++NextHandle_;
    return handle;
}

bool ObjectRegistry::Remove(uintptr_t handle) {
    ObjectMap::node_type node = Objects_.extract(handle);
    // Covers 0, unknown handles and those already removed.
    if (node.empty()) return false;
    // What the object owned (a bitmap's pixels) goes now; only the node is kept.
    node.mapped() = Pen{};
    if (SpareNodes_.size() < kSpareNodes) SpareNodes_.push_back(std::move(node));
    return true;
}

uintptr_t ObjectRegistry::StockObject(int32_t index) const {
    switch (index) {
        case WHITE_BRUSH:
            return WhiteBrush_;
        case BLACK_BRUSH:
            return BlackBrush_;
        case NULL_BRUSH:
            return NullBrush_;
        case BLACK_PEN:
            return BlackPen_;
        default:
            return 0;
    }
}

std::optional<PixelView> WritableViewOf(HDC dc) { return ViewOf(dc, true); }
std::optional<PixelView> ReadableViewOf(HDC dc) { return ViewOf(dc, false); }

std::optional<PixelView> ReadableViewOf(HBITMAP bitmap) {
    DibBitmap* object = ObjectRegistry::Instance().Find<DibBitmap>(bitmap.Value);
    if (!object) return std::nullopt;
    return ViewOfBitmap(*object);
}

}  // namespace quillmere::platform::gdi_detail

// SPDX-License-Identifier: MIT
// Device contexts, selection, DIB sections and their colour tables, and reading bitmaps back.
#include "platform/gdi.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/gdi_objects.h"

namespace quillmere::platform {
namespace {

using gdi_detail::DcKind;
using gdi_detail::DeviceContext;
using gdi_detail::DibBitmap;
using gdi_detail::HandleOf;
using gdi_detail::ObjectRegistry;

ObjectRegistry& Registry() { return ObjectRegistry::Instance(); }

// Every context starts with the stock bitmap (memory contexts), NULL_BRUSH and BLACK_PEN.
HDC NewContext(DcKind kind, const ExternalSurface& surface = {}) {
    auto& registry = Registry();
    DeviceContext context;
    context.Kind = kind;
    if (kind == DcKind::Memory) context.Bitmap = HandleOf<HBITMAP>(registry.StockBitmap());
    context.Brush = HandleOf<HBRUSH>(registry.StockObject(NULL_BRUSH));
    context.Pen = HandleOf<HPEN>(registry.StockObject(BLACK_PEN));
    context.Surface = surface;
    const HBRUSH brush = context.Brush;
    const HPEN pen = context.Pen;
    try {
        // Add may throw, so the selection counts are raised only after it succeeds; a failed
        // creation then leaves the stock brush and pen counts as they were.
        const HDC dc = HandleOf<HDC>(registry.Add(context));
        ++registry.Find<gdi_detail::Brush>(brush.Value)->Selections;
        ++registry.Find<gdi_detail::Pen>(pen.Value)->Selections;
        return dc;
    } catch (const std::bad_alloc&) {
        return HDC{};
    }
}

// The context goes; what was selected into it stays, no longer selected there.
void ReleaseContext(HDC dc, DeviceContext& context) {
    auto& registry = Registry();
    // Clearing SelectedIn lets the bitmap be deleted or selected elsewhere afterwards. The stock
    // bitmap is shared by contexts and carries no such mark.
    if (DibBitmap* bitmap = registry.Find<DibBitmap>(context.Bitmap.Value);
        bitmap && !bitmap->Stock) {
        bitmap->SelectedIn = 0;
    }
    if (auto* brush = registry.Find<gdi_detail::Brush>(context.Brush.Value)) --brush->Selections;
    if (auto* pen = registry.Find<gdi_detail::Pen>(context.Pen.Value)) --pen->Selections;
    // Removal comes last because context refers to the registry's own object, which the lines
    // above still read.
    registry.Remove(dc.Value);
}

// The DIB section a memory context holds; not the stock bitmap, which is no section.
DibBitmap* SelectedSection(HDC dc) {
    auto& registry = Registry();
    const DeviceContext* context = registry.Find<DeviceContext>(dc.Value);
    // Screen and surface contexts have no section, so the colour table and direct pixel calls fail
    // for them just as for an unknown handle.
    if (!context || context->Kind != DcKind::Memory) return nullptr;
    DibBitmap* bitmap = registry.Find<DibBitmap>(context->Bitmap.Value);
    return bitmap && !bitmap->Stock ? bitmap : nullptr;
}

// Swaps the brush or pen in a context's slot and moves one selection count from the old object to
// the new. The caller must have found object as an Object already, since the lookup result is
// dereferenced unchecked. DeleteObject relies on these counts to refuse objects in use.
template <class Object, class Handle>
HGDIOBJ Reselect(Handle& slot, HGDIOBJ object) {
    auto& registry = Registry();
    const HGDIOBJ previous = HandleOf<HGDIOBJ>(slot.Value);
    // Selecting what is already there changes no count.
    if (previous.Value == object.Value) return previous;
    if (auto* old = registry.Find<Object>(previous.Value)) --old->Selections;
    ++registry.Find<Object>(object.Value)->Selections;
    slot.Value = object.Value;
    return previous;
}

void FillHeader(const DibBitmap& bitmap, BITMAPINFO& info) {
    BITMAPINFOHEADER& header = info.bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = bitmap.Width;
    header.biHeight = bitmap.Height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<uint16_t>(bitmap.BitCount);
    header.biCompression = BI_RGB;
    // Multiplied in 64 bits before narrowing; 50 rows of 104 bytes give 5200.
    header.biSizeImage = static_cast<uint32_t>(static_cast<uint64_t>(bitmap.StrideBytes) *
                                               static_cast<uint64_t>(bitmap.Height));
    header.biClrUsed = bitmap.ColorCount;
    header.biClrImportant = 0;
    // Only ColorCount entries are written; later entries of bmiColors keep what the caller had
    // there.
    std::copy_n(bitmap.ColorTable.begin(), bitmap.ColorCount, info.bmiColors);
}

}  // namespace

HDC GetDC(HWND window) {
    // Only the screen has a context here; windows draw through their host's surface contexts.
    if (window) return HDC{};
    return NewContext(DcKind::Screen);
}

int32_t ReleaseDC(HWND window, HDC dc) {
    DeviceContext* context = Registry().Find<DeviceContext>(dc.Value);
    // Only screen contexts are given back here; memory and surface contexts go through DeleteDC.
    if (window || !context || context->Kind != DcKind::Screen) return 0;
    ReleaseContext(dc, *context);
    return 1;
}

HDC CreateCompatibleDC(HDC dc) {
    // The given context is only checked for existence. A null one is accepted, and the new context
    // takes no settings from either.
    if (dc && !Registry().Find<DeviceContext>(dc.Value)) return HDC{};
    return NewContext(DcKind::Memory);
}

bool DeleteDC(HDC dc) {
    DeviceContext* context = Registry().Find<DeviceContext>(dc.Value);
    // A screen context is given back with ReleaseDC.
    if (!context || context->Kind == DcKind::Screen) return false;
    ReleaseContext(dc, *context);
    return true;
}

// The handle does not say what it names, so the registry is asked for a bitmap, a brush and a pen
// in turn. Each kind has its own slot in the context, and the handle returned is the one that slot
// held before.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    auto& registry = Registry();
    DeviceContext* context = registry.Find<DeviceContext>(dc.Value);
    if (!context) return HGDIOBJ{};
    if (DibBitmap* bitmap = registry.Find<DibBitmap>(object.Value)) {
        if (context->Kind != DcKind::Memory) return HGDIOBJ{};
        // A section belongs to at most one context at a time, recorded in SelectedIn. The stock
        // bitmap is exempt because new memory contexts all start with it.
        if (!bitmap->Stock && bitmap->SelectedIn != 0 && bitmap->SelectedIn != dc.Value) {
            return HGDIOBJ{};
        }
        const HGDIOBJ previous = HandleOf<HGDIOBJ>(context->Bitmap.Value);
        if (previous.Value == object.Value) return previous;
        // The outgoing section is released here, so a caller can delete it once another bitmap has
        // been selected in its place.
        if (DibBitmap* old = registry.Find<DibBitmap>(previous.Value); old && !old->Stock) {
            old->SelectedIn = 0;
        }
        if (!bitmap->Stock) bitmap->SelectedIn = dc.Value;
        context->Bitmap.Value = object.Value;
        return previous;
    }
    if (registry.Find<gdi_detail::Brush>(object.Value)) {
        return Reselect<gdi_detail::Brush>(context->Brush, object);
    }
    if (registry.Find<gdi_detail::Pen>(object.Value)) {
        return Reselect<gdi_detail::Pen>(context->Pen, object);
    }
    return HGDIOBJ{};
}

// Refusing objects that are still selected keeps the handles held by contexts valid. To delete a
// section, first select another bitmap into its context, or delete the context.
bool DeleteObject(HGDIOBJ object) {
    auto& registry = Registry();
    if (const DibBitmap* bitmap = registry.Find<DibBitmap>(object.Value)) {
        if (bitmap->Stock || bitmap->SelectedIn != 0) return false;
        return registry.Remove(object.Value);
    }
    if (const auto* brush = registry.Find<gdi_detail::Brush>(object.Value)) {
        if (brush->Stock || brush->Selections != 0) return false;
        return registry.Remove(object.Value);
    }
    if (const auto* pen = registry.Find<gdi_detail::Pen>(object.Value)) {
        if (pen->Stock || pen->Selections != 0) return false;
        return registry.Remove(object.Value);
    }
    return false;
}

HGDIOBJ GetStockObject(int32_t index) { return HandleOf<HGDIOBJ>(Registry().StockObject(index)); }

namespace {

// A surface in between these sizes is worth leaving unzeroed for an owner that writes all of it:
// below the first, clearing costs less than the owner's clearing part by part; from the second
// on, the allocator maps fresh pages, which come zero without a pass.
constexpr uint64_t kClearedBelowBytes = uint64_t{256} << 10;
// The lower bound is inclusive for the in-between range and this one is not: exactly 262144 bytes
// may stay unzeroed, exactly 33554432 bytes are cleared.
constexpr uint64_t kFreshPagesFromBytes = uint64_t{32} << 20;

// A section of the header's size, its memory zero-filled; or, given zeroed, left as the allocator
// hands it out where its size makes that worth it, *zeroed saying which.
HBITMAP CreateSection(HDC dc, const BITMAPINFO* info, void** bits, bool* zeroed) {
    // Cleared before any check, so each failure return below leaves the caller a null pointer.
    if (bits) *bits = nullptr;
    if (dc && !Registry().Find<DeviceContext>(dc.Value)) return HBITMAP{};
    if (!info) return HBITMAP{};
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const uint32_t bitCount = header.biBitCount;
    // Only uncompressed single-plane formats pass, and a negative height, which would mean
    // top-down rows, is refused.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 ||
        header.biCompression != BI_RGB ||
        (bitCount != 1 && bitCount != 8 && bitCount != 24 && bitCount != 32) ||
        header.biWidth <= 0 || header.biHeight <= 0) {
        return HBITMAP{};
    }
    const uint32_t maxColors = bitCount <= 8 ? (1u << bitCount) : 0;
    // Bounds the later copy from bmiColors: at most 2 entries for 1 bit and 256 for 8 bits. For 24
    // and 32 bits biClrUsed is not looked at.
    if (bitCount <= 8 && header.biClrUsed > maxColors) return HBITMAP{};

    // Both factors are below 2^31 and the stride is checked first, so nothing overflows.
    const uint64_t stride =
        (uint64_t{bitCount} * static_cast<uint64_t>(header.biWidth) + 31) / 32 * 4;
    // The stride is the row's bits rounded up to whole 32-bit words: 5 pixels of 8 bits make (40 +
    // 31) / 32 * 4 = 8 bytes. Capping it at 2^30 also makes it fit the int32 StrideBytes.
    if (stride > kMaxSurfaceBytes) return HBITMAP{};
    const uint64_t bytes = stride * static_cast<uint64_t>(header.biHeight);
    if (bytes > kMaxSurfaceBytes) return HBITMAP{};
    // A caller that passes no zeroed pointer cannot learn the state of the memory, so it gets
    // cleared memory whatever the size. Otherwise a 1000 x 1000 surface of 32 bits, 4000000 bytes,
    // is left as allocated.
    const bool cleared = !zeroed || bytes < kClearedBelowBytes || bytes >= kFreshPagesFromBytes;

    try {
        DibBitmap bitmap;
        bitmap.Width = header.biWidth;
        bitmap.Height = header.biHeight;
        bitmap.BitCount = static_cast<int32_t>(bitCount);
        bitmap.StrideBytes = static_cast<int32_t>(stride);
        bitmap.Bits.reset(static_cast<uint8_t*>(cleared ? std::calloc(static_cast<size_t>(bytes), 1)
                                                        : std::malloc(static_cast<size_t>(bytes))));
        // calloc and malloc report failure by null, not by an exception; the catch below serves
        // the registry's allocation.
        if (!bitmap.Bits) return HBITMAP{};
        if (bitCount <= 8) {
            bitmap.ColorCount = header.biClrUsed == 0 ? maxColors : header.biClrUsed;
            std::copy_n(info->bmiColors, bitmap.ColorCount, bitmap.ColorTable.begin());
        }
        // The address is taken before the bitmap is moved into the registry, as the local object
        // may not hold it afterwards.
        uint8_t* memory = bitmap.Bits.get();
        const auto handle = HandleOf<HBITMAP>(Registry().Add(std::move(bitmap)));
        // The outputs are set only once the bitmap is registered, so a throw from Add cannot leave
        // the caller with a pointer to freed pixels.
        if (bits) *bits = memory;
        if (zeroed) *zeroed = cleared;
        return handle;
    } catch (const std::bad_alloc&) {
        return HBITMAP{};
    }
}

}  // namespace

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, uint32_t usage, void** bits,
                         HandleValue section, uint32_t /*offset: only with a section*/) {
    // Palette-index colours and file-mapping sections are not supported; *bits is nulled here
    // because CreateSection, which would do it, is not reached.
    if (usage != DIB_RGB_COLORS || section) {
        if (bits) *bits = nullptr;
        return HBITMAP{};
    }
    return CreateSection(dc, info, bits, nullptr);
}

HBITMAP CreateDIBSectionForWriting(HDC dc, const BITMAPINFO* info, void** bits, bool* zeroed) {
    // CreateSection sets this only on success, so after a failure it still reads true; the
    // returned handle has to be checked first.
    bool cleared = true;
    const HBITMAP bitmap = CreateSection(dc, info, bits, &cleared);
    if (zeroed) *zeroed = cleared;
    return bitmap;
}

uint32_t SetDIBColorTable(HDC dc, uint32_t start, uint32_t count, const uint32_t* colors) {
    DibBitmap* bitmap = SelectedSection(dc);
    if (!bitmap || !colors || start >= bitmap->ColorCount) return 0;
    // start is already known to be below ColorCount, so the subtraction cannot wrap. With 256
    // colours, start 250 and count 10, six entries are set.
    const uint32_t n = std::min(count, bitmap->ColorCount - start);
    std::copy_n(colors, n, bitmap->ColorTable.begin() + start);
    return n;
}

uint32_t GetDIBColorTable(HDC dc, uint32_t start, uint32_t count, uint32_t* colors) {
    const DibBitmap* bitmap = SelectedSection(dc);
    if (!bitmap || !colors || start >= bitmap->ColorCount) return 0;
    const uint32_t n = std::min(count, bitmap->ColorCount - start);
    std::copy_n(bitmap->ColorTable.begin() + start, n, colors);
    return n;
}

int32_t GetDIBits(HDC dc, HBITMAP bitmapHandle, uint32_t start, uint32_t lines, void* bits,
                  BITMAPINFO* info, uint32_t usage) {
    auto& registry = Registry();
    const DibBitmap* bitmap = registry.Find<DibBitmap>(bitmapHandle.Value);
    // The context only has to exist; the bitmap need not be selected into it.
    if (!registry.Find<DeviceContext>(dc.Value) || !bitmap || !info || usage != DIB_RGB_COLORS) {
        return 0;
    }
    // The header and colours are written even when pixels are requested, so info must be a full
    // BITMAPINFO with room for the colour table.
    FillHeader(*bitmap, *info);
    if (!bits) return 1;
    // Rows in storage order: line 0 is the bottom row of a bottom-up bitmap.
    const auto height = static_cast<uint32_t>(bitmap->Height);
    if (start >= height) return 0;
    const uint32_t n = std::min(lines, height - start);
    const size_t stride = static_cast<size_t>(bitmap->StrideBytes);
    std::memcpy(bits, bitmap->Bits.get() + stride * start, stride * n);
    return static_cast<int32_t>(n);
}

HDC CreateSurfaceDC(const ExternalSurface& surface) {
    // The width limit keeps a row's byte count, Width * 4, within int32. An empty surface is
    // accepted even without pixel memory.
    if (surface.Width < 0 || surface.Height < 0 || surface.Width > INT32_MAX / 4) return HDC{};
    if (surface.Width > 0 && surface.Height > 0) {
        // Rows are addressed as 32-bit pixels, so the stride must be a multiple of 4 and hold a
        // full row: for width 10, 40 and 44 pass while 42 and 36 do not.
        const bool rowsFit = surface.StrideBytes % 4 == 0 &&
                             int64_t{surface.StrideBytes} >= int64_t{surface.Width} * 4;
        if (!surface.Pixels || !rowsFit) return HDC{};
    }
    return NewContext(DcKind::Surface, surface);
}

bool GetSelectedDib(HDC dc, SelectedDib* out) {
    DibBitmap* bitmap = SelectedSection(dc);
    if (!bitmap || !out) return false;
    // These pointers lead into the bitmap itself, not to copies: they end with the bitmap, and a
    // later SetDIBColorTable shows through ColorTable. On failure *out is left untouched.
    out->Bits = bitmap->Bits.get();
    out->Width = bitmap->Width;
    out->Height = bitmap->Height;
    out->BitCount = bitmap->BitCount;
    out->StrideBytes = bitmap->StrideBytes;
    out->ColorTable = bitmap->BitCount <= 8 ? bitmap->ColorTable.data() : nullptr;
    out->ColorCount = bitmap->ColorCount;
    return true;
}

}  // namespace quillmere::platform

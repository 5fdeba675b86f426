// Drawing calls: block copies, stretch mode and brush origin, brushes, pens, fills and outlines.
#include <algorithm>
#include <new>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi_blit.h"
#include "platform/gdi_objects.h"
#include "platform/gdi_rows.h"

namespace quillmere::platform {
namespace {

using gdi_detail::DeviceContext;
using gdi_detail::HandleOf;
using gdi_detail::ObjectRegistry;
using gdi_detail::PixelView;

ObjectRegistry& Registry() { return ObjectRegistry::Instance(); }

DeviceContext* ContextOf(HDC dc) { return Registry().Find<DeviceContext>(dc.Value); }

bool Copy(HDC dst, const gdi_detail::BlitRect& to, HDC src, const gdi_detail::BlitRect& from,
          uint32_t rop, bool stretching) {
    const auto op = gdi_detail::RasterOpOf(rop);
    const DeviceContext* context = ContextOf(dst);
    const auto target = gdi_detail::WritableViewOf(dst);
    const auto source = gdi_detail::ReadableViewOf(src);
    if (!op || !context || !target || !source) return false;
    const bool halftone = stretching && context->StretchMode == HALFTONE;
    try {
        return gdi_detail::Blit(*target, to, *source, from, *op, halftone);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Fills rows top..bottom-1, columns left..right-1 (context coordinates) with one value.
void FillValue(const PixelView& view, RECT rect, uint32_t value) {
    const int64_t left = std::max<int64_t>(int64_t{rect.left} + view.Origin.x, view.Clip.left);
    const int64_t right = std::min<int64_t>(int64_t{rect.right} + view.Origin.x, view.Clip.right);
    const int64_t top = std::max<int64_t>(int64_t{rect.top} + view.Origin.y, view.Clip.top);
    const int64_t bottom = std::min<int64_t>(int64_t{rect.bottom} + view.Origin.y, view.Clip.bottom);
    if (left >= right || top >= bottom) return;
    const std::vector<uint32_t> values(static_cast<size_t>(right - left), value);
    for (int64_t y = top; y < bottom; ++y) {
        gdi_detail::WriteRow(view, view.Row(static_cast<int32_t>(y)), static_cast<int32_t>(left),
                             static_cast<int32_t>(right - left), values.data(), gdi_detail::RasterOp::Copy);
    }
}

void PutPixel(const PixelView& view, int64_t x, int64_t y, uint32_t value) {
    x += view.Origin.x;
    y += view.Origin.y;
    if (x < view.Clip.left || x >= view.Clip.right || y < view.Clip.top || y >= view.Clip.bottom) return;
    gdi_detail::WriteRow(view, view.Row(static_cast<int32_t>(y)), static_cast<int32_t>(x), 1, &value,
                         gdi_detail::RasterOp::Copy);
}

// On/off run lengths of the styled one-pixel pens, repeated along the outline.
struct DashPattern {
    int32_t Runs[6] = {};
    int32_t RunCount = 0;
};

DashPattern PatternOf(int32_t style) {
    switch (style) {
        case PS_DOT: return {{1, 1}, 2};
        case PS_DASH: return {{18, 6}, 2};
        case 3: return {{9, 6, 3, 6}, 4};           // dash-dot
        case 4: return {{9, 3, 3, 3, 3, 3}, 6};     // dash-dot-dot
        default: return {{1}, 1};                   // solid
    }
}

// Walks the outline clockwise from the top-left corner, each pixel once, so that a dotted pen
// alternates evenly across the corners.
template <class Visit>
void WalkOutline(int64_t left, int64_t top, int64_t right, int64_t bottom, Visit&& visit) {
    if (right - left == 1 || bottom - top == 1) {
        for (int64_t y = top; y < bottom; ++y) {
            for (int64_t x = left; x < right; ++x) visit(x, y);
        }
        return;
    }
    for (int64_t x = left; x < right; ++x) visit(x, top);
    for (int64_t y = top + 1; y < bottom; ++y) visit(right - 1, y);
    for (int64_t x = right - 2; x >= left; --x) visit(x, bottom - 1);
    for (int64_t y = bottom - 2; y > top; --y) visit(left, y);
}

}  // namespace

bool BitBlt(HDC dst, int32_t x, int32_t y, int32_t cx, int32_t cy, HDC src, int32_t x1, int32_t y1,
            uint32_t rop) {
    if (cx < 0 || cy < 0) return false;
    return Copy(dst, {x, y, cx, cy}, src, {x1, y1, cx, cy}, rop, false);
}

bool StretchBlt(HDC dst, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t xSrc,
                int32_t ySrc, int32_t wSrc, int32_t hSrc, uint32_t rop) {
    return Copy(dst, {x, y, w, h}, src, {xSrc, ySrc, wSrc, hSrc}, rop, true);
}

int32_t SetStretchBltMode(HDC dc, int32_t mode) {
    DeviceContext* context = ContextOf(dc);
    if (!context || mode < BLACKONWHITE || mode > HALFTONE) return 0;
    const int32_t previous = context->StretchMode;
    context->StretchMode = mode;
    return previous;
}

int32_t GetStretchBltMode(HDC dc) {
    const DeviceContext* context = ContextOf(dc);
    return context ? context->StretchMode : 0;
}

bool SetBrushOrgEx(HDC dc, int32_t x, int32_t y, POINT* previous) {
    DeviceContext* context = ContextOf(dc);
    if (!context) return false;
    if (previous) *previous = context->BrushOrigin;
    context->BrushOrigin = POINT{x, y};
    return true;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    gdi_detail::Brush brush;
    brush.Color = gdi_detail::ColorFromColorRef(color);
    try {
        return HandleOf<HBRUSH>(Registry().Add(brush));
    } catch (const std::bad_alloc&) {
        return HBRUSH{};
    }
}

HPEN CreatePen(int32_t style, int32_t width, COLORREF color) {
    // Styles 0..6: solid, dash, dot, dash-dot, dash-dot-dot, null, inside-frame (solid).
    if (style < PS_SOLID || style > 6 || width < 0) return HPEN{};
    gdi_detail::Pen pen;
    pen.Style = style == 6 ? PS_SOLID : style;
    pen.WidthPx = std::max(width, 1);
    pen.Color = gdi_detail::ColorFromColorRef(color);
    try {
        return HandleOf<HPEN>(Registry().Add(pen));
    } catch (const std::bad_alloc&) {
        return HPEN{};
    }
}

bool SetRect(RECT* rect, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!rect) return false;
    *rect = RECT{left, top, right, bottom};
    return true;
}

int32_t FillRect(HDC dc, const RECT* rect, HBRUSH brushHandle) {
    const auto* brush = Registry().Find<gdi_detail::Brush>(brushHandle.Value);
    const auto view = gdi_detail::WritableViewOf(dc);
    if (!rect || !brush || !view) return 0;
    if (brush->Hollow) return 1;
    try {
        FillValue(*view, *rect, gdi_detail::DestinationValueOf(*view, brush->Color));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// Pens wider than one pixel draw a solid band of that width inside the rectangle (styles apply to
// one-pixel pens only).
bool Rectangle(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const DeviceContext* context = ContextOf(dc);
    const auto view = gdi_detail::WritableViewOf(dc);
    if (!context || !view) return false;
    auto& registry = Registry();
    const auto* pen = registry.Find<gdi_detail::Pen>(context->Pen.Value);
    const auto* brush = registry.Find<gdi_detail::Brush>(context->Brush.Value);
    if (!pen || !brush) return false;
    const int64_t l = std::min(left, right);
    const int64_t r = std::max(left, right);
    const int64_t t = std::min(top, bottom);
    const int64_t b = std::max(top, bottom);
    if (r - l < 1 || b - t < 1) return true;

    const bool outlined = pen->Style != PS_NULL;
    const int64_t band = outlined ? pen->WidthPx : 0;
    try {
        if (!brush->Hollow && r - l > 2 * band && b - t > 2 * band) {
            FillValue(*view,
                      RECT{static_cast<int32_t>(l + band), static_cast<int32_t>(t + band),
                           static_cast<int32_t>(r - band), static_cast<int32_t>(b - band)},
                      gdi_detail::DestinationValueOf(*view, brush->Color));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!outlined) return true;

    const uint32_t value = gdi_detail::DestinationValueOf(*view, pen->Color);
    if (pen->WidthPx > 1) {
        for (int64_t ring = 0; ring < band && l + ring < r - ring && t + ring < b - ring; ++ring) {
            WalkOutline(l + ring, t + ring, r - ring, b - ring,
                        [&](int64_t x, int64_t y) { PutPixel(*view, x, y, value); });
        }
        return true;
    }
    const DashPattern pattern = PatternOf(pen->Style);
    int32_t run = 0;
    int32_t leftInRun = pattern.Runs[0];
    WalkOutline(l, t, r, b, [&](int64_t x, int64_t y) {
        if (run % 2 == 0) PutPixel(*view, x, y, value);
        if (--leftInRun == 0) {
            run = (run + 1) % pattern.RunCount;
            leftInRun = pattern.Runs[run];
        }
    });
    return true;
}

}  // namespace quillmere::platform

// SPDX-License-Identifier: MIT
// Drawing calls: block copies, stretch mode and brush origin, brushes, pens, fills and outlines.
#include <algorithm>
#include <new>
#include <optional>
#include <span>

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

// Callers must test the result for null before using it, and treat null as a failed call.
DeviceContext* ContextOf(HDC dc) { return Registry().Find<DeviceContext>(dc.Value); }

// Shared by BitBlt and StretchBlt. The raster op, the target context and both views are all
// checked before Blit runs, so a call refused here has written no pixels and left the stored
// coverage alone.
bool Copy(HDC dst, const gdi_detail::BlitRect& to, HDC src, const gdi_detail::BlitRect& from,
          uint32_t rop, bool stretching) {
    const auto op = gdi_detail::RasterOpOf(rop);
    DeviceContext* context = ContextOf(dst);
    const auto target = gdi_detail::WritableViewOf(dst);
    const auto source = gdi_detail::ReadableViewOf(src);
    if (!op || !context || !target || !source) return false;
    // Only StretchBlt can ask for the filter. BitBlt passes stretching as false, so it copies
    // whole pixels even while the context is in HALFTONE mode.
    const bool halftone = stretching && context->StretchMode == HALFTONE;
    try {
        // Coverage is passed for plain copies too, because Blit marks it invalid on that path.
        // Otherwise a later OR pass could pick up what an older AND pass stored.
        return gdi_detail::Blit(*target, to, *source, from, *op, halftone, &context->Coverage);
    } catch (const std::bad_alloc&) {
        // An allocation can fail with the coverage half filled, so it is dropped here to keep the
        // next OR pass from averaging with it.
        context->Coverage.Valid = false;
        return false;
    }
}

// The back op of a MAKEROP4 code, whose top byte is the index byte (bits 16-23) of a raster op.
std::optional<gdi_detail::RasterOp> BackOpOf(uint32_t rop4) {
    // The standard SRCCOPY is 0x00CC0020, so its index byte is 0xCC and a rop4 with 0xCC on top
    // selects it as the back op.
    for (const uint32_t rop3 : {SRCCOPY, SRCAND, SRCPAINT}) {
        if (((rop3 >> 16) & 0xFF) == rop4 >> 24) return gdi_detail::RasterOpOf(rop3);
    }
    // A back op outside these three gives no value, which makes MaskBlt return false.
    return std::nullopt;
}

// Fills rows top..bottom-1, columns left..right-1 (context coordinates) with one value.
void FillValue(const PixelView& view, RECT rect, uint32_t value) {
    // The sums are taken in 64 bits so that an extreme rectangle plus the origin can't overflow.
    // With origin 10, clip 0..100 and a rectangle from -20 to 50, left becomes max(-10, 0) = 0 and
    // right becomes min(60, 100) = 60.
    const int64_t left = std::max<int64_t>(int64_t{rect.left} + view.Origin.x, view.Clip.left);
    const int64_t right = std::min<int64_t>(int64_t{rect.right} + view.Origin.x, view.Clip.right);
    const int64_t top = std::max<int64_t>(int64_t{rect.top} + view.Origin.y, view.Clip.top);
    const int64_t bottom =
        std::min<int64_t>(int64_t{rect.bottom} + view.Origin.y, view.Clip.bottom);
    // Covers empty and inverted rectangles as well as those wholly outside the clip. Past this
    // point the edges lie within the clip, so the casts below lose nothing.
    if (left >= right || top >= bottom) return;
    for (int64_t y = top; y < bottom; ++y) {
        gdi_detail::FillRow(view, view.Row(static_cast<int32_t>(y)), static_cast<int32_t>(left),
                            static_cast<int32_t>(right - left), value);
    }
}

void PutPixel(const PixelView& view, int64_t x, int64_t y, uint32_t value) {
    x += view.Origin.x;
    y += view.Origin.y;
    // The clip test has to precede Row and WriteRow, which get the coordinates narrowed to 32
    // bits.
    if (x < view.Clip.left || x >= view.Clip.right || y < view.Clip.top || y >= view.Clip.bottom)
        return;
    gdi_detail::WriteRow(view, view.Row(static_cast<int32_t>(y)), static_cast<int32_t>(x), 1,
                         &value, gdi_detail::RasterOp::Copy);
}

// On/off run lengths of the styled one-pixel pens, repeated along the outline.
class DashPattern {
public:
    // Period_ starts at 0 from its member initialiser before the runs are added. It ends as 1 for
    // solid, 2 for dots and 24 for the other three patterns, so On never divides by zero.
    explicit DashPattern(int32_t style) : Runs_(RunsOf(style)) {
        for (int32_t run : Runs_) Period_ += run;
    }
    // Whether the pen draws the pixel at this distance along the outline.
    bool On(int64_t distance) const {
        // For PS_DASH, distance 20 is past the 18 drawn pixels and lands 2 into the 6-pixel gap,
        // so it is off; distance 24 wraps to 0 and is on again.
        int64_t into = distance % Period_;
        for (size_t i = 0; i < Runs_.size(); ++i) {
            // Runs alternate starting with a drawn one, so even indices draw and odd ones are
            // gaps.
            if (into < Runs_[i]) return i % 2 == 0;
            into -= Runs_[i];
        }
        return false;
    }

private:
    static std::span<const int32_t> RunsOf(int32_t style) {
        // The tables are static because Runs_ is only a span over them and outlives this call.
        static constexpr int32_t kDot[] = {1, 1};
        static constexpr int32_t kDash[] = {18, 6};
        static constexpr int32_t kDashDot[] = {9, 6, 3, 6};
        static constexpr int32_t kDashDotDot[] = {9, 3, 3, 3, 3, 3};
        static constexpr int32_t kSolid[] = {1};
        switch (style) {
            case PS_DOT:
                return kDot;
            case PS_DASH:
                return kDash;
            case 3:
                return kDashDot;
            case 4:
                return kDashDotDot;
            default:
                return kSolid;
        }
    }

    std::span<const int32_t> Runs_;
    int64_t Period_ = 0;
};

// Half-open like RECT, but 64-bit, since taking the origin off a clip edge can leave the 32-bit
// range.
struct Bounds {
    int64_t Left, Top, Right, Bottom;
};

// Visits the outline pixels of left..right-1 x top..bottom-1 that lie inside the clip (context
// coordinates), each with its distance along the outline. The distance runs clockwise from the
// top-left corner, so a dotted pen alternates evenly across the corners; only clipped spans are
// walked, so a huge rectangle costs no more than the clip.
template <class Visit>
void WalkOutline(int64_t left, int64_t top, int64_t right, int64_t bottom, const Bounds& clip,
                 Visit&& visit) {
    const auto from = [](int64_t low, int64_t clipLow) { return std::max(low, clipLow); };
    const auto to = [](int64_t high, int64_t clipHigh) { return std::min(high, clipHigh); };
    const auto rowIn = [&](int64_t y) { return y >= clip.Top && y < clip.Bottom; };
    const auto columnIn = [&](int64_t x) { return x >= clip.Left && x < clip.Right; };
    const int64_t w = right - left;
    const int64_t h = bottom - top;
    // With a single row or column the four sides would overlap, so the line is walked directly.
    // One factor of the distance is then trivial: it is y - top when w is 1, and x - left when h
    // is 1.
    if (w == 1 || h == 1) {
        for (int64_t y = from(top, clip.Top); y < to(bottom, clip.Bottom); ++y) {
            for (int64_t x = from(left, clip.Left); x < to(right, clip.Right); ++x) {
                visit(x, y, (y - top) * w + (x - left));
            }
        }
        return;
    }
    // Top left to right, right side down, bottom right to left, left side up.
    if (rowIn(top)) {
        for (int64_t x = from(left, clip.Left); x < to(right, clip.Right); ++x)
            visit(x, top, x - left);
    }
    // Each side leaves out the corner already taken, so no pixel is visited twice. For w = 4 and h
    // = 3 the top has distances 0..3, the right 4..5, the bottom 6..8 and the left 9, which is all
    // 10 outline pixels.
    if (columnIn(right - 1)) {
        for (int64_t y = from(top + 1, clip.Top); y < to(bottom, clip.Bottom); ++y) {
            visit(right - 1, y, w + (y - top - 1));
        }
    }
    // This side and the left one are visited against the clockwise direction. That is harmless
    // because the distance is computed from the position, not counted.
    if (rowIn(bottom - 1)) {
        for (int64_t x = from(left, clip.Left); x < to(right - 1, clip.Right); ++x) {
            visit(x, bottom - 1, w + (h - 1) + (right - 2 - x));
        }
    }
    if (columnIn(left)) {
        for (int64_t y = from(top + 1, clip.Top); y < to(bottom - 1, clip.Bottom); ++y) {
            visit(left, y, 2 * w + h - 2 + (bottom - 2 - y));
        }
    }
}

}  // namespace

bool BitBlt(HDC dst, int32_t x, int32_t y, int32_t cx, int32_t cy, HDC src, int32_t x1, int32_t y1,
            uint32_t rop) {
    // Negative extents would mean mirroring to Blit, so they are refused here. Zero extents pass
    // and succeed without writing, provided the handles and rop are accepted.
    if (cx < 0 || cy < 0) return false;
    return Copy(dst, {x, y, cx, cy}, src, {x1, y1, cx, cy}, rop, false);
}

bool StretchBlt(HDC dst, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t xSrc,
                int32_t ySrc, int32_t wSrc, int32_t hSrc, uint32_t rop) {
    // Extents keep their signs, so a sign that differs between source and destination mirrors that
    // axis.
    return Copy(dst, {x, y, w, h}, src, {xSrc, ySrc, wSrc, hSrc}, rop, true);
}

bool MaskBlt(HDC dst, int32_t x, int32_t y, int32_t cx, int32_t cy, HDC src, int32_t x1, int32_t y1,
             HBITMAP mask, int32_t xMask, int32_t yMask, uint32_t rop) {
    // The top byte holds the back op and is masked off, leaving an ordinary raster op code for the
    // fore.
    const auto fore = gdi_detail::RasterOpOf(rop & 0x00FFFFFFu);
    const auto back = BackOpOf(rop);
    if (cx < 0 || cy < 0 || !fore || !back) return false;
    const auto target = gdi_detail::WritableViewOf(dst);
    const auto source = gdi_detail::ReadableViewOf(src);
    // The mask is a bitmap handle rather than a context. Its depth is not checked here; MaskedBlit
    // returns false unless it is 1 bit deep.
    const auto bits = gdi_detail::ReadableViewOf(mask);
    if (!target || !source || !bits) return false;
    try {
        return gdi_detail::MaskedBlit(*target, {x, y, cx, cy}, *source, POINT{x1, y1}, *bits,
                                      POINT{xMask, yMask}, *fore, *back);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

int32_t SetStretchBltMode(HDC dc, int32_t mode) {
    DeviceContext* context = ContextOf(dc);
    // Zero reports failure, which can't be confused with a previous mode because BLACKONWHITE, the
    // lowest, is 1.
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
    // The old origin must be stored before it is overwritten on the next line. A null previous
    // just skips this.
    if (previous) *previous = context->BrushOrigin;
    context->BrushOrigin = POINT{x, y};
    return true;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    gdi_detail::Brush brush;
    // The brush keeps a colour independent of any view; FillRect and Rectangle convert it to the
    // target's pixel value when they draw.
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
    // Folding style 6 into PS_SOLID here means the drawing code needs no case for it.
    pen.Style = style == 6 ? PS_SOLID : style;
    // Width 0 is accepted and means a one-pixel pen.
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
    // A hollow brush writes nothing but still counts as success.
    if (!brush->Hollow) {
        FillValue(*view, *rect, gdi_detail::DestinationValueOf(*view, brush->Color));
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
    // Corners may come in either order. After sorting, r and b are exclusive edges.
    const int64_t l = std::min(left, right);
    const int64_t r = std::max(left, right);
    const int64_t t = std::min(top, bottom);
    const int64_t b = std::max(top, bottom);
    if (r - l < 1 || b - t < 1) return true;

    const bool outlined = pen->Style != PS_NULL;
    // A null pen takes no band, so the brush then fills the whole rectangle.
    const int64_t band = outlined ? pen->WidthPx : 0;
    // An interior exists only if more than two bands fit: width 10 with a 5-pixel pen has none,
    // while width 20 with a 3-pixel pen fills columns 3..16. The band itself is never brushed, so
    // the gaps of a dashed pen keep the old destination pixels.
    if (!brush->Hollow && r - l > 2 * band && b - t > 2 * band) {
        FillValue(*view,
                  RECT{static_cast<int32_t>(l + band), static_cast<int32_t>(t + band),
                       static_cast<int32_t>(r - band), static_cast<int32_t>(b - band)},
                  gdi_detail::DestinationValueOf(*view, brush->Color));
    }
    if (!outlined) return true;

    const uint32_t value = gdi_detail::DestinationValueOf(*view, pen->Color);
    if (pen->WidthPx > 1) {
        const auto fill = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
            FillValue(*view,
                      RECT{static_cast<int32_t>(x0), static_cast<int32_t>(y0),
                           static_cast<int32_t>(x1), static_cast<int32_t>(y1)},
                      value);
        };
        // The min and max keep each band inside a rectangle thinner than the pen: with t = 0, b =
        // 3 and width 5, both horizontal bands become rows 0..2. Bands overlap at the corners,
        // where they write the same value.
        fill(l, t, r, std::min(b, t + band));
        fill(l, std::max(t, b - band), r, b);
        fill(l, t, std::min(r, l + band), b);
        fill(std::max(l, r - band), t, r, b);
        return true;
    }
    const DashPattern pattern(pen->Style);
    // The clip is moved into context coordinates to match l, t, r and b; PutPixel adds the origin
    // back.
    const Bounds clip{
        int64_t{view->Clip.left} - view->Origin.x, int64_t{view->Clip.top} - view->Origin.y,
        int64_t{view->Clip.right} - view->Origin.x, int64_t{view->Clip.bottom} - view->Origin.y};
    WalkOutline(l, t, r, b, clip, [&](int64_t x, int64_t y, int64_t distance) {
        if (pattern.On(distance)) PutPixel(*view, x, y, value);
    });
    return true;
}

}  // namespace quillmere::platform

// SPDX-License-Identifier: MIT
// Memory device contexts, DIB sections and the block copies the control draws with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

namespace quillmere::platform {

// ---- Constants -------------------------------------------------------------------------------

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t DIB_RGB_COLORS = 0;

// Raster operations: the three the control uses.
constexpr uint32_t SRCCOPY = 0x00CC0020;   // destination = source
constexpr uint32_t SRCAND = 0x008800C6;    // destination = source AND destination
constexpr uint32_t SRCPAINT = 0x00EE0086;  // destination = source OR destination

// The raster code of MaskBlt: fore where the mask bit is 1, back where it is 0 (each one of the
// three above).
constexpr uint32_t MAKEROP4(uint32_t fore, uint32_t back) {
    return ((back << 8) & 0xFF000000u) | fore;
}

// Stretch modes.
constexpr int32_t BLACKONWHITE = 1;
constexpr int32_t COLORONCOLOR = 3;
constexpr int32_t HALFTONE = 4;

// Stock objects.
constexpr int32_t WHITE_BRUSH = 0;
constexpr int32_t BLACK_BRUSH = 4;
constexpr int32_t NULL_BRUSH = 5;
constexpr int32_t BLACK_PEN = 7;

// Pen styles (the host's DrawStyle values map onto them one to one).
constexpr int32_t PS_SOLID = 0;
constexpr int32_t PS_DASH = 1;
constexpr int32_t PS_DOT = 2;
constexpr int32_t PS_NULL = 5;

// System colour indices of GetSysColor (the classic table).
constexpr int32_t COLOR_SCROLLBAR = 0;
constexpr int32_t COLOR_BACKGROUND = 1;
constexpr int32_t COLOR_ACTIVECAPTION = 2;
constexpr int32_t COLOR_INACTIVECAPTION = 3;
constexpr int32_t COLOR_MENU = 4;
constexpr int32_t COLOR_WINDOW = 5;
constexpr int32_t COLOR_WINDOWFRAME = 6;
constexpr int32_t COLOR_MENUTEXT = 7;
constexpr int32_t COLOR_WINDOWTEXT = 8;
constexpr int32_t COLOR_CAPTIONTEXT = 9;
constexpr int32_t COLOR_ACTIVEBORDER = 10;
constexpr int32_t COLOR_INACTIVEBORDER = 11;
constexpr int32_t COLOR_APPWORKSPACE = 12;
constexpr int32_t COLOR_HIGHLIGHT = 13;
constexpr int32_t COLOR_HIGHLIGHTTEXT = 14;
constexpr int32_t COLOR_BTNFACE = 15;
constexpr int32_t COLOR_BTNSHADOW = 16;
constexpr int32_t COLOR_GRAYTEXT = 17;
constexpr int32_t COLOR_BTNTEXT = 18;
constexpr int32_t COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int32_t COLOR_BTNHIGHLIGHT = 20;
constexpr int32_t COLOR_3DDKSHADOW = 21;
constexpr int32_t COLOR_3DLIGHT = 22;
constexpr int32_t COLOR_INFOTEXT = 23;
constexpr int32_t COLOR_INFOBK = 24;

// Largest pixel memory one surface may have; larger or overflowing requests are refused.
constexpr uint64_t kMaxSurfaceBytes = uint64_t{1} << 30;

// ---- Bitmap descriptions ---------------------------------------------------------------------

struct BITMAPINFOHEADER {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;  // positive: bottom-up rows (the only orientation the layer creates)
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;  // 1, 8, 24 or 32
    uint32_t biCompression = BI_RGB;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

// A colour-table entry as stored: blue in bits 0-7, green 8-15, red 16-23, bits 24-31 zero.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    uint32_t bmiColors[256] = {};
};

// ---- Device contexts and objects -------------------------------------------------------------

// GetDC(HWND{}) is the screen context; compatible contexts and DIB sections are made from it.
HDC GetDC(HWND window);
int32_t ReleaseDC(HWND window, HDC dc);

// A new memory context holds a stock 1x1 monochrome bitmap, which the first SelectObject of a
// bitmap hands back. Returns HDC{} on failure.
HDC CreateCompatibleDC(HDC dc);
bool DeleteDC(HDC dc);

// Selects a bitmap, brush or pen; returns the object of the same kind that was selected before,
// or HGDIOBJ{} when the handle is not an object or the bitmap is selected in another context.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

// Deletes a bitmap, brush or pen. Stock objects and objects still selected into a context are
// not deleted (false).
bool DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int32_t index);

// Bottom-up DIB section of 1, 8, 24 or 32 bits per pixel, rows padded to 4 bytes, zero-filled.
// For 1 and 8 bits the colour table is taken from info->bmiColors (biClrUsed entries, all 2^bits
// when 0). *bits receives the pixel memory, owned by the bitmap. Returns HBITMAP{} (and *bits =
// nullptr) for bad headers, sizes whose byte count overflows or exceeds kMaxSurfaceBytes.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, uint32_t usage, void** bits,
                         HandleValue section, uint32_t offset);

// As CreateDIBSection, for a surface whose owner writes every byte before it reads any: its memory
// is zero-filled only where that costs no pass over it (a small surface, or one large enough to
// get fresh pages of the system), and *zeroed says whether it is. A surface in between is left as
// the allocator hands it out, so that its owner clears each part just before writing it.
HBITMAP CreateDIBSectionForWriting(HDC dc, const BITMAPINFO* info, void** bits, bool* zeroed);

// Replaces entries start..start+count-1 of the colour table of the DIB selected in dc (blue-low
// entries). Pixel bytes are unchanged. Returns the number of entries set, 0 on failure.
uint32_t SetDIBColorTable(HDC dc, uint32_t start, uint32_t count, const uint32_t* colors);
uint32_t GetDIBColorTable(HDC dc, uint32_t start, uint32_t count, uint32_t* colors);

// With bits == nullptr: fills info->bmiHeader (width, height, bit count, size image) of bitmap
// and returns non-zero. Copying pixels (bits != nullptr) copies `lines` rows from `start` in the
// bitmap's own format. Returns 0 on failure.
int32_t GetDIBits(HDC dc, HBITMAP bitmap, uint32_t start, uint32_t lines, void* bits,
                  BITMAPINFO* info, uint32_t usage);

// A context over pixel memory owned by someone else (a host's back-buffer): 32 bits per pixel,
// blue in the low byte, rows top-down with the given stride. Drawing coordinates are relative
// to origin, and nothing outside clip (in buffer coordinates) is written. The top byte of each
// destination pixel is kept as it is. The memory must outlive the context.
struct ExternalSurface {
    uint32_t* Pixels = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t StrideBytes = 0;
    POINT Origin;
    RECT Clip;
};
HDC CreateSurfaceDC(const ExternalSurface& surface);

// The DIB section selected into dc, for code that writes pixels directly (the picture loader).
// Rows are bottom-up: display row y is at Bits + (Height - 1 - y) * StrideBytes.
struct SelectedDib {
    uint8_t* Bits = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitCount = 0;
    int32_t StrideBytes = 0;
    const uint32_t* ColorTable = nullptr;  // blue-low entries; nullptr for 24/32 bits
    uint32_t ColorCount = 0;
};
bool GetSelectedDib(HDC dc, SelectedDib* out);

// ---- Drawing ---------------------------------------------------------------------------------

// Unscaled block copy of cx x cy pixels from (x1, y1) of src to (x, y) of dst, with SRCCOPY,
// SRCAND or SRCPAINT. Source pixels become colours through the source's colour table as it is
// now (8 and 1 bits) or are colours (24/32 bits). Onto 8-bit DIBs with an equal colour table
// indices are copied verbatim; onto 1 bit the nearer of the two table colours gives the bit.
// Clipped to both surfaces (and to a surface context's clip); nothing outside is read or
// written.
bool BitBlt(HDC dst, int32_t x, int32_t y, int32_t cx, int32_t cy, HDC src, int32_t x1, int32_t y1,
            uint32_t rop);

// BitBlt with the raster op chosen per pixel by the 1-bit bitmap mask, whose pixel (xMask + i,
// yMask + j) decides for the copied pixel (i, j): the fore op of rop (see MAKEROP4) where the
// mask bit is 1, the back op where it is 0. The mask's colour table plays no part; it need not be
// selected into a context. Only pixels that the clip, the source and the mask all cover are
// written. With MAKEROP4(SRCPAINT, SRCCOPY) and a black-and-white mask it gives in one pass what
// an SRCAND copy of the mask followed by an SRCPAINT copy of the source gives. False for other
// raster codes, a mask that is not 1 bit deep, or one that is also the destination.
bool MaskBlt(HDC dst, int32_t x, int32_t y, int32_t cx, int32_t cy, HDC src, int32_t x1, int32_t y1,
             HBITMAP mask, int32_t xMask, int32_t yMask, uint32_t rop);

// Scaled copy of the source rectangle onto the destination rectangle. A negative extent mirrors
// that axis (the rectangle then runs from its far edge back); src and dst may be the same
// context and rectangle (an in-place flip). Unequal sizes use the nearest pixel, or a smoothing
// filter when dst's mode is HALFTONE; the AND and OR passes of one paint map pixels alike.
bool StretchBlt(HDC dst, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t xSrc,
                int32_t ySrc, int32_t wSrc, int32_t hSrc, uint32_t rop);

// Returns the previous mode, 0 on failure.
int32_t SetStretchBltMode(HDC dc, int32_t mode);
int32_t GetStretchBltMode(HDC dc);
bool SetBrushOrgEx(HDC dc, int32_t x, int32_t y, POINT* previous);

HBRUSH CreateSolidBrush(COLORREF color);
HPEN CreatePen(int32_t style, int32_t width, COLORREF color);
bool SetRect(RECT* rect, int32_t left, int32_t top, int32_t right, int32_t bottom);

// Fills left..right-1 x top..bottom-1 with the brush (stock or solid).
int32_t FillRect(HDC dc, const RECT* rect, HBRUSH brush);

// Outline of the rectangle with the context's pen (a dotted pen draws every other pixel);
// the interior is filled with the selected brush, which the layer's contexts start as NULL_BRUSH.
bool Rectangle(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);

// The classic default colour of a system colour index (COLORREF, red low); 0 for unknown ones.
COLORREF GetSysColor(int32_t index);

}  // namespace quillmere::platform

// SPDX-License-Identifier: MIT
// Tests of the drawing layer's objects: handles, selection, DIB sections, colour tables, fills,
// outlines.
#include "platform/gdi.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/gdi_test_surfaces.h"

namespace quillmere::platform {
namespace {

using testing::Dib;
using testing::HostBuffer;
using testing::kWhite;
using testing::Picture;

// Sets just the three fields the tests vary. The others stay as declaring a BITMAPINFO leaves
// them, so a test that needs a special biClrUsed or biPlanes sets it on the returned copy.
BITMAPINFO Header(int32_t width, int32_t height, uint16_t bitCount) {
    BITMAPINFO info;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = bitCount;
    return info;
}

// Copies the raw value into the general handle type without checking the kind, so handles of
// different types can be compared, or passed on purpose where they do not belong.
HGDIOBJ AsObject(HandleValue handle) {
    HGDIOBJ object;
    object.Value = handle.Value;
    return object;
}

// Follows one bitmap through two contexts. The order matters: each refusal is checked while the
// state that causes it still holds, and the matching success follows once that state is undone.
TEST(GdiObjects, NewContextHandsBackTheStockBitmapAndSelectionIsExclusive) {
    const HDC screen = GetDC(HWND{});
    ASSERT_TRUE(screen);
    const HDC first = CreateCompatibleDC(screen);
    const HDC second = CreateCompatibleDC(screen);
    // The two memory contexts are used for the rest of the test, so they must outlive the screen
    // context they were made from.
    ASSERT_TRUE(ReleaseDC(HWND{}, screen));
    EXPECT_FALSE(ReleaseDC(HWND{}, screen)) << "a released context is stale";

    BITMAPINFO info = Header(4, 4, 24);
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(HDC{}, &info, DIB_RGB_COLORS, &bits, HandleValue{}, 0);
    ASSERT_TRUE(bitmap);

    // SelectObject returns what it displaced. For a new context that is a real handle, which has
    // to be kept because selecting it again is how the section gets released below.
    const HGDIOBJ stock = SelectObject(first, bitmap);
    ASSERT_TRUE(stock);
    EXPECT_NE(stock, AsObject(bitmap));
    EXPECT_FALSE(DeleteObject(stock)) << "the stock bitmap is never deleted";
    EXPECT_FALSE(SelectObject(second, bitmap)) << "a bitmap is selected in one context at a time";
    EXPECT_FALSE(DeleteObject(bitmap)) << "a selected bitmap is not deleted";

    EXPECT_EQ(SelectObject(first, stock), AsObject(bitmap))
        << "selecting back hands the section out";
    EXPECT_TRUE(SelectObject(second, bitmap)) << "free again";
    // The context is deleted with the bitmap still selected in it, so the successful DeleteObject
    // below depends on DeleteDC having dropped that selection.
    EXPECT_TRUE(DeleteDC(second));
    EXPECT_FALSE(DeleteDC(second));
    EXPECT_TRUE(DeleteObject(bitmap))
        << "deleting a context releases its bitmap, it does not delete it";

    EXPECT_FALSE(DeleteObject(bitmap)) << "stale handle";
    EXPECT_FALSE(SelectObject(first, bitmap)) << "stale handle";
    EXPECT_TRUE(DeleteDC(first));
}

// The brush is live during the wrong-kind checks, so those refusals must come from the handle's
// kind. Staleness is tested separately, after the brush is deleted.
TEST(GdiObjects, StaleAndWrongKindHandlesAreRefused) {
    Dib dib(8, 4, 4);
    ASSERT_TRUE(dib.Valid());
    const HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HDC brushAsDc;
    brushAsDc.Value = brush.Value;
    EXPECT_FALSE(BitBlt(brushAsDc, 0, 0, 1, 1, dib.Dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(dib.Dc, 0, 0, 1, 1, brushAsDc, 0, 0, SRCCOPY));
    EXPECT_FALSE(SelectObject(dib.Dc, AsObject(dib.Dc))) << "a context is not an object to select";
    EXPECT_FALSE(DeleteObject(AsObject(dib.Dc)));
    EXPECT_FALSE(DeleteDC(brushAsDc));
    EXPECT_FALSE(SetStretchBltMode(brushAsDc, HALFTONE));
    // Success here also shows that the refused calls above, DeleteDC among them, left the brush
    // alive.
    EXPECT_TRUE(DeleteObject(brush));
    const RECT rect{0, 0, 1, 1};
    EXPECT_EQ(FillRect(dib.Dc, &rect, brush), 0) << "deleted brush";
    EXPECT_FALSE(BitBlt(dib.Dc, 0, 0, 1, 1, dib.Dc, 0, 0, 0x00550009)) << "unsupported raster op";
}

// A handle must differ from the one deleted just before it, even if both objects used the same
// storage. Otherwise a stale handle would silently act on a newer object.
TEST(GdiObjects, HandlesOfDeletedObjectsStayRefusedWhenTheirPlaceIsReused) {
    // Objects made and deleted in turn, as every paint does with its context and brush.
    HBRUSH previous = CreateSolidBrush(RGB(1, 1, 1));
    ASSERT_TRUE(DeleteObject(previous));
    for (int i = 0; i < 40; ++i) {
        const HBRUSH brush = CreateSolidBrush(RGB(i, 0, 0));
        ASSERT_TRUE(brush);
        // In round 0, previous is the brush made before the loop; afterwards it is the brush of
        // the round before. It is already deleted in either case.
        EXPECT_NE(brush, previous);
        EXPECT_FALSE(DeleteObject(previous)) << "stale handle, round " << i;
        ASSERT_TRUE(DeleteObject(brush));
        previous = brush;
    }
    Dib dib(24, 2, 1);
    const RECT rect{0, 0, 2, 1};
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    EXPECT_EQ(FillRect(dib.Dc, &rect, red), 1);
    // Get gives red in the high byte, 0xFF0000, while RGB(255, 0, 0) holds red in the low byte, so
    // this also checks the channel swap.
    EXPECT_EQ(dib.Get(1, 0), 0xFF0000u) << "a reused place holds the new brush's colour";
    // Here previous is the brush of round 39, already deleted. FillRect reports the refusal by
    // returning 0.
    EXPECT_EQ(FillRect(dib.Dc, &rect, previous), 0);
    DeleteObject(red);
}

TEST(GdiObjects, BrushesAndPensAreKeptWhileSelectedAndStockOnesAlways) {
    for (int32_t index : {WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH, BLACK_PEN}) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(GetStockObject(index));
        EXPECT_FALSE(DeleteObject(GetStockObject(index)));
    }
    EXPECT_FALSE(GetStockObject(99));

    Dib dib(32, 2, 2);
    const HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
    const HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    // The object's kind decides which selection is replaced, so the brush and the pen each hand
    // back their own predecessor and do not disturb one another.
    const HGDIOBJ oldBrush = SelectObject(dib.Dc, brush);
    const HGDIOBJ oldPen = SelectObject(dib.Dc, pen);
    EXPECT_EQ(oldBrush, GetStockObject(NULL_BRUSH)) << "contexts start with the hollow brush";
    EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(pen));
    // Putting the old objects back hands out the test's own brush and pen, which frees them for
    // the deletes that follow.
    EXPECT_EQ(SelectObject(dib.Dc, oldBrush), AsObject(brush));
    EXPECT_EQ(SelectObject(dib.Dc, oldPen), AsObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(CreatePen(42, 1, 0)) << "unknown style";
}

TEST(GdiDibSection, RefusesBadHeadersAndSizesWithoutAborting) {
    struct Case {
        const char* name;
        int32_t width;
        int32_t height;
        uint16_t bitCount;
    };
    // Sizes must be computed in wide arithmetic. 16384 pixels at 32 bits make a 65536-byte row,
    // and 16385 rows come to 1 GiB plus one row. INT32_MAX pixels at 32 bits need 8589934588 bytes
    // for one row, beyond 32 bits, and INT32_MAX such rows exceed a signed 64-bit count. The 1-bit
    // giant has a row of just 256 MiB, so its height has to be counted too.
    const Case cases[] = {
        {"zero width", 0, 5, 8},
        {"zero height", 5, 0, 8},
        {"negative width", -5, 5, 8},
        {"top-down height", 5, -5, 8},
        {"4 bits per pixel", 5, 5, 4},
        {"16 bits per pixel", 5, 5, 16},
        {"just over 1 GiB", 16384, 16385, 32},
        {"stride alone over 1 GiB", INT32_MAX, 1, 32},
        {"byte count overflows 64 bits", INT32_MAX, INT32_MAX, 32},
        {"1-bit giant", INT32_MAX, INT32_MAX, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BITMAPINFO info = Header(c.width, c.height, c.bitCount);
        // Starts as a non-null dummy that is never dereferenced, so the check for nullptr proves
        // that a failing call clears the output instead of leaving it alone.
        void* bits = reinterpret_cast<void*>(uintptr_t{1});
        EXPECT_FALSE(CreateDIBSection(HDC{}, &info, DIB_RGB_COLORS, &bits, HandleValue{}, 0));
        EXPECT_EQ(bits, nullptr);
    }
    BITMAPINFO info = Header(2, 2, 8);
    // An 8-bit pixel can index 256 colours at most, so 257 is the first count that cannot be
    // valid.
    info.bmiHeader.biClrUsed = 257;
    void* bits = nullptr;
    EXPECT_FALSE(CreateDIBSection(HDC{}, &info, DIB_RGB_COLORS, &bits, HandleValue{}, 0));
    // Rebuilds the header so that biPlanes is the single bad field; keeping biClrUsed at 257 would
    // hide which check refused it.
    info = Header(2, 2, 8);
    info.bmiHeader.biPlanes = 2;
    EXPECT_FALSE(CreateDIBSection(HDC{}, &info, DIB_RGB_COLORS, &bits, HandleValue{}, 0));
    EXPECT_FALSE(CreateDIBSection(HDC{}, nullptr, DIB_RGB_COLORS, &bits, HandleValue{}, 0));
}

// Rows are padded to a multiple of four bytes: 33 one-bit pixels need 5 bytes and take 8, five
// 24-bit pixels need 15 and take 16, and three 32-bit pixels fill 12 exactly.
TEST(GdiDibSection, PadsRowsZeroFillsAndReportsItselfThroughGetDIBits) {
    struct Case {
        uint16_t bitCount;
        int32_t width;
        int32_t stride;
    };
    for (const Case& c : {Case{1, 33, 8}, Case{8, 5, 8}, Case{24, 5, 16}, Case{32, 3, 12}}) {
        SCOPED_TRACE(c.bitCount);
        Dib dib(c.bitCount, c.width, 3);
        ASSERT_TRUE(dib.Valid());
        SelectedDib selected;
        ASSERT_TRUE(GetSelectedDib(dib.Dc, &selected));
        EXPECT_EQ(selected.Bits, dib.Bits);
        EXPECT_EQ(selected.StrideBytes, c.stride);
        EXPECT_EQ(selected.Width, c.width);
        EXPECT_EQ(selected.BitCount, c.bitCount);
        // Formats of up to 8 bits store indices and must expose a table; 24 and 32 bits store
        // colours and must report null.
        EXPECT_EQ(selected.ColorTable == nullptr, c.bitCount > 8);
        // The loop runs over whole strides, so the padding bytes have to be zero as well.
        for (int32_t i = 0; i < c.stride * 3; ++i) ASSERT_EQ(dib.Bits[i], 0) << i;

        BITMAPINFO info;
        // With no buffer and no rows requested, GetDIBits acts as a query that fills in the
        // header, and success is any non-zero result.
        ASSERT_NE(GetDIBits(dib.Dc, dib.Bitmap, 0, 0, nullptr, &info, DIB_RGB_COLORS), 0);
        EXPECT_EQ(info.bmiHeader.biWidth, c.width);
        EXPECT_EQ(info.bmiHeader.biHeight, 3);
        EXPECT_EQ(info.bmiHeader.biBitCount, c.bitCount);
        EXPECT_EQ(info.bmiHeader.biSizeImage, static_cast<uint32_t>(c.stride * 3));

        dib.Bits[c.stride] = 0x5A;  // storage row 1
        // Room for all five requested rows, filled with a marker byte so that an overrun past the
        // copied rows shows up.
        std::vector<uint8_t> rows(static_cast<size_t>(c.stride) * 5, 0xEE);
        // Starting at row 1 of 3 leaves two rows to copy. Row 1 therefore lands at the start of
        // the buffer, and the first byte after two strides keeps its marker.
        EXPECT_EQ(GetDIBits(dib.Dc, dib.Bitmap, 1, 5, rows.data(), &info, DIB_RGB_COLORS), 2)
            << "rows past the bitmap are not copied";
        EXPECT_EQ(rows[0], 0x5A);
        EXPECT_EQ(rows[static_cast<size_t>(c.stride) * 2], 0xEE);
    }
    Dib any(8, 1, 1);
    BITMAPINFO info;
    EXPECT_EQ(GetDIBits(HDC{}, any.Bitmap, 0, 0, nullptr, &info, DIB_RGB_COLORS), 0)
        << "no context";
    EXPECT_EQ(GetDIBits(any.Dc, any.Bitmap, 0, 0, nullptr, nullptr, DIB_RGB_COLORS), 0)
        << "no header";
}

TEST(GdiDibSection, ColorTableIsReplacedInPlaceWithoutTouchingPixels) {
    Dib dib(8, 2, 1, std::vector<uint32_t>(16, 0));
    dib.Set(0, 0, 3);
    const uint32_t colors[4] = {0x111111, 0x222222, 0x333333, 0x444444};
    EXPECT_EQ(SetDIBColorTable(dib.Dc, 0, 4, colors), 4u);
    // Entries 14 and 15 are written and the other two colours are dropped. Starting at 16, the
    // table's end, writes nothing and returns 0.
    EXPECT_EQ(SetDIBColorTable(dib.Dc, 14, 4, colors), 2u) << "clamped to the table's 16 entries";
    EXPECT_EQ(SetDIBColorTable(dib.Dc, 16, 1, colors), 0u);
    uint32_t back[3] = {};
    // Reads entries 2, 3 and 4. The first two were set above, while entry 4 still has the zero the
    // table was created with.
    EXPECT_EQ(GetDIBColorTable(dib.Dc, 2, 3, back), 3u);
    EXPECT_EQ(back[0], 0x333333u);
    EXPECT_EQ(back[1], 0x444444u);
    EXPECT_EQ(back[2], 0u);
    // The pixel stores index 3, not a colour, so changing the table alters how it looks but not
    // its value.
    EXPECT_EQ(dib.Get(0, 0), 3u);

    Dib colour(24, 1, 1);
    EXPECT_EQ(SetDIBColorTable(colour.Dc, 0, 1, colors), 0u) << "a 24-bit section has no table";
    // A new context holds the stock bitmap until something is selected, so a table write here
    // would otherwise reach an object that other contexts share.
    const HDC empty = CreateCompatibleDC(HDC{});
    EXPECT_EQ(SetDIBColorTable(empty, 0, 1, colors), 0u)
        << "the shared stock bitmap is not changed";
    SelectedDib selected;
    EXPECT_FALSE(GetSelectedDib(empty, &selected));
    DeleteDC(empty);
}

TEST(GdiSurfaceContext, RefusesBuffersItCannotAddress) {
    uint32_t pixels[8] = {};
    ExternalSurface surface;
    surface.Pixels = pixels;
    surface.Width = 2;
    surface.Height = 4;
    // Two pixels of four bytes fill the 8-byte row exactly, the smallest stride this width allows.
    // The 4-byte stride tried below has room for one pixel.
    surface.StrideBytes = 8;
    const HDC dc = CreateSurfaceDC(surface);
    EXPECT_TRUE(dc);
    EXPECT_TRUE(SelectObject(dc, GetStockObject(WHITE_BRUSH)));
    EXPECT_TRUE(DeleteDC(dc));

    ExternalSurface shortRows = surface;
    shortRows.StrideBytes = 4;
    EXPECT_FALSE(CreateSurfaceDC(shortRows));
    ExternalSurface noMemory = surface;
    noMemory.Pixels = nullptr;
    EXPECT_FALSE(CreateSurfaceDC(noMemory));
}

TEST(GdiState, StretchModeAndBrushOriginReturnWhatTheyReplace) {
    Dib dib(24, 1, 1);
    EXPECT_EQ(GetStretchBltMode(dib.Dc), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(dib.Dc, HALFTONE), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(dib.Dc, COLORONCOLOR), HALFTONE);
    // An unknown mode returns 0 and must leave the current mode in place, which the next line
    // confirms.
    EXPECT_EQ(SetStretchBltMode(dib.Dc, 17), 0);
    EXPECT_EQ(GetStretchBltMode(dib.Dc), COLORONCOLOR);
    // Starts at -1 so that reading 0 afterwards proves the call wrote the old origin.
    POINT previous{-1, -1};
    EXPECT_TRUE(SetBrushOrgEx(dib.Dc, 3, 4, &previous));
    EXPECT_EQ(previous.x, 0);
    EXPECT_TRUE(SetBrushOrgEx(dib.Dc, 0, 0, &previous));
    EXPECT_EQ(previous.x, 3);
    EXPECT_EQ(previous.y, 4);
}

TEST(GdiFill, FillRectUsesTheNearerTableColourOnOneBitAndKeepsTheTopByte) {
    Dib mask(1, 10, 2);
    const RECT all{0, 0, 10, 2};
    // Each channel is 55 away from white and 200 away from black, so the fill writes index 1.
    const HBRUSH grey = CreateSolidBrush(RGB(200, 200, 200));
    EXPECT_EQ(FillRect(mask.Dc, &all, grey), 1);
    DeleteObject(grey);
    EXPECT_EQ(mask.Row(1), std::vector<uint32_t>(10, 1u)) << "light grey is nearer white";
    HBRUSH black;
    black.Value = GetStockObject(BLACK_BRUSH).Value;
    // Reaches past the 10 by 2 bitmap on the right and at the bottom. It is cut to columns 3 to 9
    // of row 1, and FillRect still returns 1.
    const RECT part{3, 1, 12, 5};
    EXPECT_EQ(FillRect(mask.Dc, &part, black), 1);
    EXPECT_EQ(mask.Row(0), std::vector<uint32_t>(10, 1u));
    EXPECT_EQ(mask.Row(1), (std::vector<uint32_t>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));

    // The clip covers columns 0 to 2 in the same coordinates that Get uses; the POINT does not
    // shift it. The fill below spans -5 to 10 and so must stop before column 3.
    HostBuffer host(4, 2, 0xAB000000, POINT{1, 0}, RECT{0, 0, 3, 2});
    const HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    const RECT rect{-5, 0, 10, 1};
    EXPECT_EQ(FillRect(host.Dc, &rect, brush), 1);
    EXPECT_EQ(host.Get(0, 0), 0xAB123456u) << "blue-low pixel, top byte kept";
    EXPECT_EQ(host.Get(2, 0), 0xAB123456u);
    EXPECT_EQ(host.Get(3, 0), 0xAB000000u) << "outside the clip";
    EXPECT_EQ(host.Get(0, 1), 0xAB000000u);
    HBRUSH hollow;
    hollow.Value = GetStockObject(NULL_BRUSH).Value;
    const RECT row1{0, 1, 4, 2};
    // A hollow brush counts as success although no pixel changes, unlike a deleted brush, for
    // which FillRect returns 0.
    EXPECT_EQ(FillRect(host.Dc, &row1, hollow), 1);
    EXPECT_EQ(host.Get(1, 1), 0xAB000000u);
    DeleteObject(brush);
}

TEST(GdiFill, FillRectWritesExactlyTheRectangleInEveryFormat) {
    // Columns 3..23 cross the byte edges of 1-bit rows and the four-pixel steps of 24-bit rows.
    const RECT rect{3, 1, 24, 3};
    const HBRUSH brush = CreateSolidBrush(RGB(0xF0, 0xE0, 0xD0));
    for (int32_t bits : {1, 8, 24, 32}) {
        SCOPED_TRACE(bits);
        Dib dib(bits, 29, 4);
        // The starting value is an index for 1 and 8 bits and a colour for the deeper formats, so
        // pixels outside the rectangle can be compared with a known value.
        const uint32_t before = bits == 1 ? 0 : (bits == 8 ? 7 : 0x00123456);
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < 29; ++x) dib.Set(x, y, before);
        }
        ASSERT_EQ(FillRect(dib.Dc, &rect, brush), 1);
        // The light colour is nearest white on 1 bit; on 8 bits the nearest of the distinct table.
        uint32_t want = 1;
        if (bits == 8) {
            // Works out the expected index by brute force, independently of FillRect, as the
            // smallest sum of squared channel differences. That sum is at most 3 * 255 * 255 =
            // 195075, so the first entry always replaces the starting UINT32_MAX.
            std::vector<uint32_t> table = testing::DistinctTable();
            uint32_t best = UINT32_MAX;
            for (uint32_t i = 0; i < 256; ++i) {
                uint32_t distance = 0;
                for (int shift : {0, 8, 16}) {
                    const int32_t d =
                        int32_t((table[i] >> shift) & 0xFF) - int32_t((0xF0E0D0u >> shift) & 0xFF);
                    distance += static_cast<uint32_t>(d * d);
                }
                // The strict comparison keeps the lowest index on a tie.
                if (distance < best) {
                    best = distance;
                    want = i;
                }
            }
        } else if (bits >= 24) {
            want = 0xF0E0D0;
        }
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < 29; ++x) {
                // Right and bottom are exclusive: columns 3 to 23 and rows 1 to 2 are filled.
                // Checking the whole bitmap also catches writes that spill over an edge.
                const bool inside = x >= 3 && x < 24 && y >= 1 && y < 3;
                ASSERT_EQ(dib.Get(x, y), inside ? want : before) << x << "," << y;
            }
        }
    }
    DeleteObject(brush);
}

TEST(GdiOutline, DottedRectangleDrawsEveryOtherOutlinePixelAndLeavesTheInside) {
    HostBuffer host(8, 6, 0xFF000000);
    const HPEN pen = CreatePen(PS_DOT, 1, RGB(255, 255, 255));
    const HGDIOBJ old = SelectObject(host.Dc, pen);
    // The outline covers columns 1 to 6 and rows 1 to 4, which is 16 pixels. Dots start at the top
    // left corner and alternate around it, so 8 are lit, each with an even x + y.
    EXPECT_TRUE(Rectangle(host.Dc, 1, 1, 7, 5));
    const auto lit = [&](int32_t x, int32_t y) { return host.Get(x, y) == 0xFFFFFFFFu; };
    EXPECT_EQ(Picture(8, 6, lit), (std::vector<std::string>{
                                      "........",
                                      ".#.#.#..",
                                      "......#.",
                                      ".#......",
                                      "..#.#.#.",
                                      "........",
                                  }));
    SelectObject(host.Dc, old);

    // Clipped, and far larger than the buffer: the same dots where the clip lets them through.
    HostBuffer clipped(8, 6, 0xFF000000, POINT{}, RECT{2, 2, 7, 5});
    SelectObject(clipped.Dc, pen);
    EXPECT_TRUE(Rectangle(clipped.Dc, 1, 1, 7, 5));
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            const bool inClip = x >= 2 && x < 7 && y >= 2 && y < 5;
            // The unclipped picture serves as the expected result, so the dot pattern must be
            // counted from the rectangle's corner. Counting from the first visible pixel could
            // shift the dots.
            ASSERT_EQ(clipped.Get(x, y), inClip ? host.Get(x, y) : 0xFF000000u) << x << "," << y;
        }
    }
    // The width does not fit in 32 bits, so edge arithmetic must not overflow. Of the four edges,
    // just the top one crosses the clip, which covers rows 2 to 4.
    EXPECT_TRUE(Rectangle(clipped.Dc, INT32_MIN, 3, INT32_MAX, INT32_MAX)) << "top edge on row 3";
    // The pen has to leave the context before DeleteObject, since a selected pen is not deleted.
    // It already left the first buffer above.
    SelectObject(clipped.Dc, old);
    DeleteObject(pen);

    HostBuffer solid(4, 3, 0xFF000000);
    const HPEN solidPen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    SelectObject(solid.Dc, solidPen);
    EXPECT_TRUE(Rectangle(solid.Dc, 0, 0, 4, 3));
    const auto red = [&](int32_t x, int32_t y) { return solid.Get(x, y) == 0xFFFF0000u; };
    EXPECT_EQ(Picture(4, 3, red), (std::vector<std::string>{"####", "#..#", "####"}));
    SelectObject(solid.Dc, GetStockObject(BLACK_PEN));
    DeleteObject(solidPen);

    HostBuffer thick(6, 5, 0xFF000000);
    // Width 2 makes the dotted style draw solid. The band takes two pixels from each side of the 6
    // by 5 rectangle, leaving a hole of 2 by 1 in the middle row.
    const HPEN thickPen = CreatePen(PS_DOT, 2, RGB(0, 0, 255));
    SelectObject(thick.Dc, thickPen);
    EXPECT_TRUE(Rectangle(thick.Dc, 0, 0, 6, 5));
    const auto blue = [&](int32_t x, int32_t y) { return thick.Get(x, y) == 0xFF0000FFu; };
    EXPECT_EQ(Picture(6, 5, blue),
              (std::vector<std::string>{"######", "######", "##..##", "######", "######"}))
        << "a wide pen draws a solid band inside the rectangle";
    SelectObject(thick.Dc, GetStockObject(BLACK_PEN));
    DeleteObject(thickPen);
}

// Colours come back with red in the low byte, so the highlight's dark blue is 0x800000. The first
// three values read the same in either byte order.
TEST(GdiSystemColors, ClassicDefaults) {
    EXPECT_EQ(GetSysColor(COLOR_WINDOWFRAME), 0x000000u);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0xC0C0C0u);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), 0xFFFFFFu);
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(0, 0, 128));
    EXPECT_EQ(GetSysColor(COLOR_BACKGROUND), RGB(0, 128, 128));
    EXPECT_EQ(GetSysColor(COLOR_INFOBK), RGB(255, 255, 225));
    // An index outside the list yields 0, which is also the value of black, so a caller cannot
    // tell a bad index from a black system colour.
    EXPECT_EQ(GetSysColor(-1), 0u);
    EXPECT_EQ(GetSysColor(200), 0u);
}

}  // namespace
}  // namespace quillmere::platform

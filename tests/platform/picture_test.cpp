// SPDX-License-Identifier: MIT
// Tests the picture loader: which bytes it accepts, himetric sizes, and rendering indices
// verbatim into indexed surfaces or through colours into others.
#include "platform/picture.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "support/gif_builder.h"

namespace quillmere::platform {
namespace {

using testing::GifBuilder;
using testing::GifImage;
using testing::Pixels;
using testing::PictureRows;
using testing::RgbTable;

// The index palette of the frame strip: entry i is blue i (0xRRGGBB = i).
RgbTable IndexPaletteRgb(size_t entries = 256) {
    // With four entries the table is 0, 1, 2, 3, so a colour read as a number is also its index.
    RgbTable table(entries);
    std::iota(table.begin(), table.end(), 0u);
    return table;
}

// A memory context holding a zero-filled DIB section; released at the end of the test.
class Surface {
public:
    Surface(int32_t width, int32_t height, int bitCount, const RgbTable& rgb = {}) {
        BITMAPINFO info;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biBitCount = static_cast<uint16_t>(bitCount);
        // Stays 0 for the 32-bit surfaces, which are built without a table.
        info.bmiHeader.biClrUsed = static_cast<uint32_t>(rgb.size());
        for (size_t i = 0; i < rgb.size(); ++i) info.bmiColors[i] = rgb[i];  // 0xRRGGBB is blue-low
        const HDC screen = GetDC(HWND{});
        Dc_ = CreateCompatibleDC(screen);
        void* bits = nullptr;
        Bitmap_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, HandleValue{}, 0);
        ReleaseDC(HWND{}, screen);
        Old_ = SelectObject(Dc_, Bitmap_);
        // Has to follow SelectObject, since it describes the bitmap now selected. RowBits and the
        // readers built on it take address, size and stride from this description.
        EXPECT_TRUE(GetSelectedDib(Dc_, &Dib_));
    }
    ~Surface() {
        // Puts the original bitmap back so that Bitmap_ is no longer selected when it is deleted.
        SelectObject(Dc_, Old_);
        DeleteObject(Bitmap_);
        DeleteDC(Dc_);
    }

    HDC Dc() const { return Dc_; }

    // Display row y, bottom-up in memory.
    const uint8_t* RowBits(int32_t y) const {
        // In a surface 4 rows high, display row 0 is the last one in memory, row 3.
        return Dib_.Bits + static_cast<ptrdiff_t>(Dib_.Height - 1 - y) * Dib_.StrideBytes;
    }
    // 8-bit pixels of display row y.
    std::vector<uint8_t> Row(int32_t y) const { return {RowBits(y), RowBits(y) + Dib_.Width}; }
    // Joins the rows from top to bottom without their padding: a 9-pixel row takes 12 bytes in
    // memory but adds 9 here.
    std::vector<uint8_t> Indices() const {
        std::vector<uint8_t> all;
        for (int32_t y = 0; y < Dib_.Height; ++y) {
            const auto row = Row(y);
            all.insert(all.end(), row.begin(), row.end());
        }
        return all;
    }
    std::vector<std::string> Picture() const {
        return PictureRows(Indices(), Dib_.Width, Dib_.Height);
    }

    // 32-bit pixel at (x, y) as 0xRRGGBB.
    uint32_t Colour(int32_t x, int32_t y) const {
        const uint8_t* row = RowBits(y);
        // Memory holds blue, green, red and a fourth byte; that last byte is left out, so
        // expectations need not account for it.
        return (uint32_t{row[4 * x + 2]} << 16) | (uint32_t{row[4 * x + 1]} << 8) | row[4 * x];
    }

private:
    HDC Dc_;
    HBITMAP Bitmap_;
    HGDIOBJ Old_;
    SelectedDib Dib_;
};

// Builds a GIF whose single image covers the whole logical screen, so picture size and image size
// agree.
std::vector<uint8_t> OneImageGif(uint16_t width, uint16_t height,
                                 const std::vector<uint8_t>& indices, const RgbTable& global,
                                 bool interlaced = false) {
    return GifBuilder(width, height)
        .GlobalTable(global)
        .Image({.Width = width, .Height = height, .Indices = indices, .Interlaced = interlaced})
        .Trailer()
        .Bytes();
}

// Renders the whole picture upright and unscaled at (x, y), as the frame builder does.
bool RenderWhole(const Picture& picture, HDC dc, int32_t x, int32_t y) {
    // Himetric y grows upwards, so an upright picture is read from its top edge, Height(), with a
    // negative extent. Passing the pixel size as the destination size keeps the scale at one to
    // one.
    return picture.Render(dc, x, y, picture.WidthPx(), picture.HeightPx(), 0, picture.Height(),
                          picture.Width(), -picture.Height(), nullptr);
}

TEST(PictureTest, HimetricConversionsRoundTripAndRound) {
    EXPECT_EQ(PixelsToHimetric(0), 0);
    EXPECT_EQ(PixelsToHimetric(1), 26);     // 26.458
    EXPECT_EQ(PixelsToHimetric(2), 53);     // 52.917
    EXPECT_EQ(PixelsToHimetric(96), 2540);  // one inch
    // Rounding is symmetric about zero: -26.458 becomes -26, not -27.
    EXPECT_EQ(PixelsToHimetric(-1), -26);
    EXPECT_EQ(HimetricToPixels(2540), 96);
    EXPECT_EQ(HimetricToPixels(13), 0);  // 0.491
    EXPECT_EQ(HimetricToPixels(14), 1);  // 0.529
    // Rounding to himetric is off by at most 0.5, about 0.019 pixel, so converting back finds the
    // same pixel. For example, 1 becomes 26, and 26 * 96 / 2540 = 0.98 rounds to 1.
    for (int32_t n = -65535; n <= 65535; ++n) {
        ASSERT_EQ(HimetricToPixels(PixelsToHimetric(n)), n);
    }
}

TEST(PictureTest, AcceptsGifHeadsAndRejectsOthers) {
    const RgbTable four = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // Smaller than the 3x5 screen, so the size checks at the end show that a picture reports its
    // logical screen and not its image.
    const GifImage image{.Width = 2, .Height = 1, .Indices = {1, 2}};
    // Carries its own colours, for the cases whose file has no global table.
    const GifImage localOnly{.Width = 1, .Height = 1, .Indices = {1}, .LocalTable = four};
    const auto gif = [&](std::string_view signature = "GIF89a") {
        return GifBuilder(3, 5, signature).GlobalTable(four);
    };
    const auto valid = gif().Image(image).Trailer().Bytes();
    // Takes the bytes by value, so shortening them leaves valid intact for the next case.
    const auto cut = [](std::vector<uint8_t> bytes, size_t size) {
        bytes.resize(size);
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    // The cut sizes follow the GIF layout: 13 bytes of signature and screen descriptor, 12 for a
    // global table of four colours, 10 for an image descriptor with its separator. Thus 13 + 11
    // lacks the last table byte, 13 + 12 + 6 ends inside the descriptor, and 13 + 10 + 5 ends
    // inside a local table. The accepted cases without a trailer show that none is required.
    const Case cases[] = {
        {"GIF89a", valid, true},
        {"GIF87a", gif("GIF87a").Image(image).Bytes(), true},
        {"lower-case signature", gif("gif89a").Image(image).Bytes(), true},
        {"extensions before the image",
         gif().Loop(0).Comment("hi").Control({.DelayCs = 5}).Image(image).Bytes(), true},
        {"local table only", GifBuilder(3, 5).Image(localOnly).Bytes(), true},
        {"image data cut off (decoded as far as it goes)", cut(valid, valid.size() - 4), true},
        {"unknown version", gif("GIF88a").Image(image).Bytes(), false},
        {"not a GIF", std::vector<uint8_t>(64, 0), false},
        {"shorter than a screen descriptor", cut(valid, 12), false},
        {"global table cut off", cut(valid, 13 + 11), false},
        {"no colour table at all", GifBuilder(3, 5).Image(image).Bytes(), false},
        {"trailer before any image", gif().Trailer().Image(image).Bytes(), false},
        {"unknown block", gif().Raw({0x99}).Image(image).Bytes(), false},
        {"extension cut off", gif().Raw({0x21, 0xFE, 10, 'a'}).Bytes(), false},
        {"descriptor cut off", cut(valid, 13 + 12 + 6), false},
        {"local table cut off", cut(GifBuilder(3, 5).Image(localOnly).Bytes(), 13 + 10 + 5), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = PictureFromBytes(c.bytes, static_cast<int32_t>(c.bytes.size()));
        // Compares both ways, so a wrongly accepted file fails just as a wrongly refused one does.
        ASSERT_EQ(picture != nullptr, c.accepted);
        if (!picture) continue;
        EXPECT_EQ(picture->WidthPx(), 3);
        EXPECT_EQ(picture->HeightPx(), 5);
        EXPECT_EQ(picture->Width(), PixelsToHimetric(3));
        EXPECT_EQ(picture->Height(), PixelsToHimetric(5));
    }
}

TEST(PictureTest, TakesExactlyLengthBytesAndEachPictureOwnsItsCopy) {
    auto bytes = OneImageGif(2, 2, Pixels({"12", "30"}), IndexPaletteRgb(4));
    const auto length = static_cast<int32_t>(bytes.size());
    // Bytes beyond the picture, so that length is smaller than the buffer and a loader that kept
    // the entire buffer would be noticed.
    bytes.insert(bytes.end(), {0xDE, 0xAD});

    EXPECT_EQ(PictureFromBytes(bytes, 0), nullptr);
    EXPECT_EQ(PictureFromBytes(bytes, -1), nullptr);
    // One more than the buffer holds; a length past the end is refused, not shortened to fit.
    EXPECT_EQ(PictureFromBytes(bytes, static_cast<int32_t>(bytes.size()) + 1), nullptr);
    EXPECT_EQ(PictureFromBytes({}, 0), nullptr);

    const auto first = PictureFromBytes(bytes, length);
    const auto second = PictureFromBytes(bytes, length);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    // Copied before the buffer is wiped, as it is the reference for both pictures.
    const std::vector<uint8_t> expected(bytes.begin(), bytes.begin() + length);
    std::fill(bytes.begin(), bytes.end(), 0);  // the caller's buffer is reused
    for (const auto* picture : {first.get(), second.get()}) {
        // Given both end iterators, std::equal also fails on a different length, so the two extra
        // bytes must not show up here.
        EXPECT_TRUE(std::equal(picture->Bytes().begin(), picture->Bytes().end(), expected.begin(),
                               expected.end()));
        Surface strip(2, 2, 8, IndexPaletteRgb());
        EXPECT_TRUE(RenderWhole(*picture, strip.Dc(), 0, 0));
        EXPECT_EQ(strip.Picture(), (std::vector<std::string>{"12", "30"}));
    }
}

TEST(PictureTest, WritesIndicesVerbatimIntoAnIndexedSurfaceWithItsPalette) {
    // Entries 1 to 3 repeat colour 0: going through colours would turn every pixel into 0.
    const RgbTable repeated = {0x102030, 0x102030, 0x102030, 0x102030};
    // Uses each of the four indices, in rows that differ from one another, so swapped or reversed
    // rows would show.
    const std::vector<uint8_t> indices = Pixels({"0123", "3210", "1133"});
    struct Case {
        const char* name;
        std::vector<uint8_t> gif;
        RgbTable stripTable;
    };
    // In the interlaced case the file stores the three rows in the order 0, 2, 1, yet the same
    // upright picture is expected. In the local table case the global table has just two white
    // entries, so the result depends on the image's own table being used.
    const Case cases[] = {
        {"index palette", OneImageGif(4, 3, indices, IndexPaletteRgb()), IndexPaletteRgb()},
        {"repeated colours", OneImageGif(4, 3, indices, repeated), repeated},
        {"interlaced", OneImageGif(4, 3, indices, IndexPaletteRgb(), true), IndexPaletteRgb()},
        {"local table of the first four entries",
         GifBuilder(4, 3)
             .GlobalTable({0xFFFFFF, 0xFFFFFF})
             .Image({.Width = 4, .Height = 3, .Indices = indices, .LocalTable = IndexPaletteRgb(4)})
             .Bytes(),
         IndexPaletteRgb()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = PictureFromBytes(c.gif, static_cast<int32_t>(c.gif.size()));
        ASSERT_TRUE(picture);
        // A strip wider and taller than the frame, the frame at column 3.
        Surface strip(9, 4, 8, c.stripTable);
        EXPECT_TRUE(RenderWhole(*picture, strip.Dc(), 3, 0));
        // The four frame columns land in columns 3 to 6. The two columns to their right and the
        // last row must stay 0, which shows that nothing is drawn beyond the frame.
        EXPECT_EQ(strip.Picture(), (std::vector<std::string>{"000012300", "000321000",
                                                             "000113300", "000000000"}));
    }
}

TEST(PictureTest, PlacesTheImageAtItsPositionOnTheLogicalScreen) {
    const auto gif = GifBuilder(5, 4)
                         .GlobalTable(IndexPaletteRgb())
                         .Image({.Left = 2,
                                 .Top = 1,
                                 .Width = 2,
                                 .Height = 2,
                                 .Indices = Pixels({"12", "34"})})
                         .Bytes();
    const auto picture = PictureFromBytes(gif, static_cast<int32_t>(gif.size()));
    ASSERT_TRUE(picture);
    Surface strip(6, 4, 8, IndexPaletteRgb());
    EXPECT_TRUE(RenderWhole(*picture, strip.Dc(), 1, 0));
    // Offsets add up: the image starts at column 2 of its screen and the screen is drawn at column
    // 1, so index 1 appears in column 3 of row 1.
    EXPECT_EQ(strip.Picture(), (std::vector<std::string>{"000000", "000120", "000340", "000000"}));
}

TEST(PictureTest, DrawsWhatATruncatedImageDelivers) {
    std::vector<uint8_t> indices(40 * 30);
    std::mt19937 rng(3);
    // Values run from 1 to 15 and never reach 0, so a 0 in the strip marks a pixel that was not
    // delivered. The fixed seed repeats the same image on each run.
    for (uint8_t& i : indices) i = static_cast<uint8_t>(1 + rng() % 15);
    auto gif = OneImageGif(40, 30, indices, IndexPaletteRgb(16));
    // Random pixels compress poorly, so the image data makes up most of the file and half the
    // length ends inside it, well past the header and colour table.
    gif.resize(gif.size() / 2);
    const auto picture = PictureFromBytes(gif, static_cast<int32_t>(gif.size()));
    ASSERT_TRUE(picture);
    Surface strip(40, 30, 8, IndexPaletteRgb());
    EXPECT_TRUE(RenderWhole(*picture, strip.Dc(), 0, 0));
    const std::vector<uint8_t> drawn = strip.Indices();
    size_t delivered = 0;
    while (delivered < drawn.size() && drawn[delivered] != 0) ++delivered;
    // More than 100 pixels is over two full rows of 40, so decoding has to continue past the first
    // rows; the next check proves that the cut really lost something.
    EXPECT_GT(delivered, 100u);
    EXPECT_LT(delivered, indices.size());
    const auto end = drawn.begin() + static_cast<ptrdiff_t>(delivered);
    // What was delivered must be an exact prefix of the image, and the check after it wants
    // everything behind that prefix still 0.
    EXPECT_TRUE(std::equal(drawn.begin(), end, indices.begin()));
    EXPECT_TRUE(std::all_of(end, drawn.end(), [](uint8_t i) { return i == 0; }));
}

TEST(PictureTest, OtherSurfacesReceiveColours) {
    const RgbTable rgb = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    const auto gif = OneImageGif(3, 2, Pixels({"123", "300"}), rgb);
    const auto picture = PictureFromBytes(gif, static_cast<int32_t>(gif.size()));
    ASSERT_TRUE(picture);

    Surface colour(4, 3, 32);
    // Drawn at (1, 1), the 3x2 picture fills columns 1 to 3 of rows 1 and 2, so (0, 0) lies
    // outside and keeps its initial 0.
    EXPECT_TRUE(RenderWhole(*picture, colour.Dc(), 1, 1));
    EXPECT_EQ(colour.Colour(1, 1), 0xFF0000u);
    EXPECT_EQ(colour.Colour(2, 1), 0x00FF00u);
    EXPECT_EQ(colour.Colour(3, 1), 0x0000FFu);
    EXPECT_EQ(colour.Colour(1, 2), 0x0000FFu);
    EXPECT_EQ(colour.Colour(0, 0), 0u);

    // An indexed surface with another table: each colour lands on its nearest entry.
    Surface indexed(3, 2, 8, {0x0000F0, 0x00F000, 0xF00000, 0x010101});
    EXPECT_TRUE(RenderWhole(*picture, indexed.Dc(), 0, 0));
    // Red is nearest to entry 2, green to 1, blue to 0 and black to 3, so "123" over "300" becomes
    // "210" over "033". Indices copied verbatim would have left the digits unchanged.
    EXPECT_EQ(indexed.Picture(), (std::vector<std::string>{"210", "033"}));

    // Twice the size.
    Surface doubled(6, 4, 32);
    // The source range is still the whole picture; only the destination grows, so each source
    // pixel covers a 2x2 block. Pixel (5, 3) comes from source (2, 1), which is black, and (0, 3)
    // from (0, 1), which is blue.
    EXPECT_TRUE(picture->Render(doubled.Dc(), 0, 0, 6, 4, 0, picture->Height(), picture->Width(),
                                -picture->Height(), nullptr));
    EXPECT_EQ(doubled.Colour(0, 0), 0xFF0000u);
    EXPECT_EQ(doubled.Colour(1, 1), 0xFF0000u);
    EXPECT_EQ(doubled.Colour(5, 3), 0x000000u);
    EXPECT_EQ(doubled.Colour(0, 3), 0x0000FFu);

    // The right two columns only, from himetric x of pixel 1 to the right edge.
    Surface cropped(2, 2, 32);
    const int32_t fromHimetric = PixelsToHimetric(1);
    // The picture is 79 himetric wide and pixel 1 starts at 26, which leaves 53, the width of two
    // pixels. The crop is therefore drawn unscaled.
    EXPECT_TRUE(picture->Render(cropped.Dc(), 0, 0, 2, 2, fromHimetric, picture->Height(),
                                picture->Width() - fromHimetric, -picture->Height(), nullptr));
    EXPECT_EQ(cropped.Colour(0, 0), 0x00FF00u);
    EXPECT_EQ(cropped.Colour(1, 0), 0x0000FFu);
    EXPECT_EQ(cropped.Colour(0, 1), 0x000000u);
}

// A reversed source range mirrors that axis inside the destination rectangle and writes nothing
// beside it.
TEST(PictureTest, MirroredRendersStayInsideTheirRectangle) {
    const RgbTable rgb = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // The rows are chosen so that all four orientations look different; a mirror on the wrong axis
    // cannot match by chance.
    const auto gif = OneImageGif(3, 2, Pixels({"123", "311"}), rgb);
    const auto picture = PictureFromBytes(gif, static_cast<int32_t>(gif.size()));
    ASSERT_TRUE(picture);
    const int32_t w = picture->Width(), h = picture->Height();
    struct Case {
        const char* Name;
        int32_t XSrc, YSrc, CxSrc, CySrc;
        std::vector<std::string> Expected;  // 5x4 surface, the 3x2 rectangle at (1, 1)
    };
    // A negative CxSrc starts at the right edge w and reads leftwards. For y the upright case is
    // the negative one, starting at h, so a positive CySrc from 0 turns the picture upside down.
    // The border of zeros in each expected picture catches pixels written outside the rectangle.
    const Case cases[] = {
        {"upright", 0, h, w, -h, {"00000", "01230", "03110", "00000"}},
        {"left-right", w, h, -w, -h, {"00000", "03210", "01130", "00000"}},
        {"upside down", 0, 0, w, h, {"00000", "03110", "01230", "00000"}},
        {"both", w, 0, -w, h, {"00000", "01130", "03210", "00000"}},
    };
    for (const Case& c : cases) {
        // Entry 0 is a colour the picture lacks, so untouched pixels stay 0.
        Surface indexed(5, 4, 8, {0x808080, 0xFF0000, 0x00FF00, 0x0000FF});
        // The destination stays the same 3x2 rectangle with positive sizes in all cases; mirroring
        // comes from the source range alone.
        EXPECT_TRUE(picture->Render(indexed.Dc(), 1, 1, 3, 2, c.XSrc, c.YSrc, c.CxSrc, c.CySrc, nullptr));
        EXPECT_EQ(indexed.Picture(), c.Expected) << c.Name;
    }
}

}  // namespace
}  // namespace quillmere::platform

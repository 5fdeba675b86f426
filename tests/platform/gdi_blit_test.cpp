// SPDX-License-Identifier: MIT
// Tests of the block copies: formats and raster ops, mirroring, clipping, stretching and halftone.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi_test_surfaces.h"

namespace quillmere::platform {
namespace {

using testing::Dib;
using testing::DistinctTable;
using testing::HostBuffer;
using testing::kWhite;
using testing::Picture;

// Draws small surfaces with BitBlt, StretchBlt and MaskBlt and compares the pixels with literals
// or with a plain model worked out pixel by pixel. Surfaces are DIBs of 1 to 32 bits, or host
// buffers of 32-bit pixels reached through a context with an origin and a clip. Some rules recur:
// 1- and 8-bit sources are read through their colour table, targets with a table take its nearest
// entry, 32-bit targets keep their top byte, and a transparent paint is an AND with a mask
// followed by an OR with the colours.
constexpr uint32_t kTopByte = 0xFF000000;

// A DIB of any format, or (bit count 0) a host buffer through a surface context.
class Target {
public:
    // Exactly one of the two owners is set, and the accessors choose by testing Host.
    Target(int32_t bitCount, int32_t width, int32_t height) {
        if (bitCount == 0) {
            Host = std::make_unique<HostBuffer>(width, height, 0);
        } else {
            Bitmap = std::make_unique<Dib>(bitCount, width, height);
        }
    }
    HDC Dc() const { return Host ? Host->Dc : Bitmap->Dc; }
    // The 0 that asks for a host buffer becomes 32 here. Tests must take the depth from this
    // method, not from their own case value, when they choose a pattern or a model.
    int32_t BitCount() const { return Host ? 32 : Bitmap->BitCount; }
    uint32_t Get(int32_t x, int32_t y) const { return Host ? Host->Get(x, y) : Bitmap->Get(x, y); }
    void Set(int32_t x, int32_t y, uint32_t v) { Host ? Host->Set(x, y, v) : Bitmap->Set(x, y, v); }
    // The tables a Dib made without one is expected to have. The model looks colours up here, so
    // both must agree; deeper formats have no table and give an empty one.
    std::vector<uint32_t> Table() const {
        if (BitCount() == 1) return {0, kWhite};
        if (BitCount() == 8) return DistinctTable();
        return {};
    }
    // Raw pixel -> colour, as an independent model of the layer's reading rules.
    uint32_t ColorOf(uint32_t raw) const { return BitCount() <= 8 ? Table()[raw] : raw & 0xFFFFFF; }

    std::unique_ptr<Dib> Bitmap;
    std::unique_ptr<HostBuffer> Host;
};

// Distance is the sum of the squared channel differences. Against black and white, 0x808080 is 3 *
// 128 * 128 = 49152 from black and 3 * 127 * 127 = 48387 from white, so it gives entry 1, while
// 0x7F7F7F gives entry 0.
uint32_t NaiveNearest(const std::vector<uint32_t>& table, uint32_t color) {
    uint32_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (uint32_t i = 0; i < table.size(); ++i) {
        int64_t distance = 0;
        for (int shift : {0, 8, 16}) {
            const int64_t d =
                int64_t{(table[i] >> shift) & 0xFF} - int64_t{(color >> shift) & 0xFF};
            distance += d * d;
        }
        // Strictly less, so the first of several equally near entries wins; with a colour repeated
        // at 0 and 1 the answer is 0.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Works on raw values, which are indices on a target with a table and colours on the others. Any
// code but the two tested counts as a plain copy.
uint32_t Combine(uint32_t rop, uint32_t destination, uint32_t value) {
    if (rop == SRCAND) return destination & value;
    if (rop == SRCPAINT) return destination | value;
    return value;
}

// A pattern of raw values of a format, varied enough to exercise every byte of the row kernels.
uint32_t Pattern(int32_t bitCount, int32_t x, int32_t y, uint32_t seed) {
    // Unsigned products wrap by definition, so the values are the same on every platform. The seed
    // keeps source and target from holding equal values at the same place, which would hide a copy
    // that did nothing.
    const uint32_t h =
        (static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 40503u) ^ seed;
    const uint32_t mixed = (h ^ (h >> 13)) * 0x5bd1e995u;
    switch (bitCount) {
        case 1:
            return (mixed >> 7) & 1u;
        case 8:
            return (mixed >> 8) & 0xFF;
        case 24:
            return mixed & 0xFFFFFF;
        default:
            return mixed;  // 32 bits, top byte included
    }
}

// Moves count pixels from column srcX to column dstX. The offsets differ, so in 1-bit rows the
// bits have to be shifted and cannot be copied as whole bytes.
struct RunCase {
    const char* name;
    int32_t srcX, dstX, count;
};

// Two runs, four source formats, five targets and three raster ops make 120 copies. Every pixel of
// the target is checked each time, those beside the run included.
TEST(GdiBlit, EveryFormatPairAndRasterOpAgreesWithThePixelModel) {
    const int32_t sources[] = {1, 8, 24, 32};
    const int32_t targets[] = {1, 8, 24, 32, 0};
    const uint32_t rops[] = {SRCCOPY, SRCAND, SRCPAINT};
    const RunCase runs[] = {
        // Crosses byte boundaries of 1-bit rows at an odd bit offset and leaves a tail after the
        // last whole byte.
        {"19 pixels", 3, 2, 19},
        // Several passes of the wide loops (16 pixels a step), then a tail, at other offsets.
        {"70 pixels", 5, 1, 70},
    };
    constexpr int32_t kRows = 3;
    for (const RunCase& run : runs) {
        const int32_t kSrcX = run.srcX, kDstX = run.dstX, kCount = run.count;
        // Three spare columns follow the run on both sides, so a copy that runs on too far meets
        // pixels that must not change: the run of 19 gets a source 25 wide and a target 24 wide.
        const int32_t srcWidth = kSrcX + kCount + 3, dstWidth = kDstX + kCount + 3;
        for (int32_t srcBits : sources) {
            for (int32_t dstBits : targets) {
                for (uint32_t rop : rops) {
                    SCOPED_TRACE(std::string(run.name) + ": src " + std::to_string(srcBits) +
                                 " -> dst " + std::to_string(dstBits) + " rop " +
                                 std::to_string(rop));
                    Target src(srcBits, srcWidth, kRows);
                    Target dst(dstBits, dstWidth, kRows);
                    for (int32_t y = 0; y < kRows; ++y) {
                        for (int32_t x = 0; x < srcWidth; ++x)
                            src.Set(x, y, Pattern(srcBits, x, y, 1));
                        for (int32_t x = 0; x < dstWidth; ++x)
                            dst.Set(x, y, Pattern(dst.BitCount(), x, y, 2));
                    }
                    // Fixed colours where nearness to black or white is decided by one step.
                    if (srcBits >= 24) {
                        src.Set(kSrcX, 0, 0x808080);
                        src.Set(kSrcX + 1, 0, 0x7F7F7F);
                        src.Set(kSrcX + 2, 0, kWhite);
                    }
                    // The copy overwrites dst, but the model needs the old value for AND and OR
                    // and for the pixels outside the run.
                    Target before(dstBits, dstWidth, kRows);
                    for (int32_t y = 0; y < kRows; ++y) {
                        for (int32_t x = 0; x < dstWidth; ++x) before.Set(x, y, dst.Get(x, y));
                    }
                    ASSERT_TRUE(BitBlt(dst.Dc(), kDstX, 0, kCount, kRows, src.Dc(), kSrcX, 0, rop));
                    // Source and target of the same 1- or 8-bit format have equal tables here, so
                    // the index itself is copied. Other pairs go through the colour and its
                    // nearest entry.
                    const bool verbatim = srcBits == dst.BitCount() && srcBits <= 8;
                    for (int32_t y = 0; y < kRows; ++y) {
                        for (int32_t x = 0; x < dstWidth; ++x) {
                            const uint32_t old = before.Get(x, y);
                            uint32_t want = old;
                            if (x >= kDstX && x < kDstX + kCount) {
                                const uint32_t raw = src.Get(x - kDstX + kSrcX, y);
                                const uint32_t color = src.ColorOf(raw);
                                if (dst.BitCount() <= 8) {
                                    // On a target with a table the raster op combines indices, not
                                    // colours: old index 6 ANDed with nearest index 3 leaves index
                                    // 2, whatever colour that names.
                                    want =
                                        Combine(rop, old,
                                                verbatim ? raw : NaiveNearest(dst.Table(), color));
                                } else if (dst.BitCount() == 24) {
                                    want = Combine(rop, old, color);
                                } else {
                                    // Only the low 24 bits take part: copying 0xABCDEF over
                                    // 0xFF123456 gives 0xFFABCDEF.
                                    want = (old & kTopByte) | (Combine(rop, old, color) & 0xFFFFFF);
                                }
                            }
                            ASSERT_EQ(dst.Get(x, y), want) << "pixel " << x << "," << y;
                        }
                    }
                }
            }
        }
    }
}

TEST(GdiBlit, SourceColoursComeFromTheTableAsItIsAtTheCall) {
    Dib strip(8, 2, 1);
    Dib canvas(24, 2, 1);
    strip.Set(0, 0, 7);
    const uint32_t first[8] = {0, 0, 0, 0, 0, 0, 0, 0x123456};
    SetDIBColorTable(strip.Dc, 0, 8, first);
    BitBlt(canvas.Dc, 0, 0, 1, 1, strip.Dc, 0, 0, SRCCOPY);
    EXPECT_EQ(canvas.Get(0, 0), 0x123456u);
    const uint32_t second = 0xABCDEF;
    // The pixel keeps index 7 and only the table entry changes. A copy that held on to colours
    // from the earlier call would show 0x123456 again.
    SetDIBColorTable(strip.Dc, 7, 1, &second);
    BitBlt(canvas.Dc, 0, 0, 1, 1, strip.Dc, 0, 0, SRCCOPY);
    EXPECT_EQ(canvas.Get(0, 0), 0xABCDEFu);
}

TEST(GdiBlit, EightToEightCopiesIndicesVerbatimOnlyWhenTablesAreEqual) {
    // Entries 0 and 1 are the same red, 2 and 3 the same blue.
    const std::vector<uint32_t> repeated = {0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF};
    Dib src(8, 4, 1, repeated);
    // The row reads 3, 2, 1, 0, which is blue, blue, red, red. Going through the nearest colour
    // would turn it into 2, 2, 0, 0, so the check that follows tells a verbatim copy from a
    // translated one.
    for (int32_t x = 0; x < 4; ++x) src.Set(x, 0, static_cast<uint32_t>(3 - x));

    Dib same(8, 4, 1, repeated);
    BitBlt(same.Dc, 0, 0, 4, 1, src.Dc, 0, 0, SRCCOPY);
    EXPECT_EQ(same.Row(0), (std::vector<uint32_t>{3, 2, 1, 0}))
        << "repeated colours keep their indices";

    // With a different table the colours decide: blue is nearest to entry 0 and red to entry 1,
    // which makes 0, 0, 1, 1.
    Dib other(8, 4, 1, {0x0000FE, 0xFE0000, 0x00FF00, 0x000000});
    BitBlt(other.Dc, 0, 0, 4, 1, src.Dc, 0, 0, SRCCOPY);
    EXPECT_EQ(other.Row(0), (std::vector<uint32_t>{0, 0, 1, 1}))
        << "nearest colour of the target table";

    // The in-place flip of the frame strip is the same table by construction.
    StretchBlt(src.Dc, 0, 0, 4, 1, src.Dc, 3, 0, -4, 1, SRCCOPY);
    // A negative source extent starts at the given pixel and runs left, so -4 from column 3 reads
    // 3, 2, 1, 0 and the row is reversed onto itself.
    EXPECT_EQ(src.Row(0), (std::vector<uint32_t>{0, 1, 2, 3}));
}

TEST(GdiBlit, ColourOntoOneBitTakesTheNearerTableColourThenCombinesBits) {
    Dib colors(24, 4, 1);
    const uint32_t row[4] = {kWhite, 0x000000, 0x808080, 0x7F7F7F};
    for (int32_t x = 0; x < 4; ++x) colors.Set(x, 0, row[x]);
    Dib mask(1, 4, 1);
    // With every bit set beforehand, what the AND leaves is exactly the bit each source colour was
    // turned into.
    for (int32_t x = 0; x < 4; ++x) mask.Set(x, 0, 1);
    BitBlt(mask.Dc, 0, 0, 4, 1, colors.Dc, 0, 0, SRCAND);
    EXPECT_EQ(mask.Row(0), (std::vector<uint32_t>{1, 0, 1, 0})) << "AND keeps the bit where white";

    // A table other than black/white: the nearer of its two colours.
    Dib odd(1, 2, 1, {0x0000FF, 0xFF0000});
    Dib blueRed(24, 2, 1);
    blueRed.Set(0, 0, 0xEE0011);
    blueRed.Set(1, 0, 0x1100EE);
    BitBlt(odd.Dc, 0, 0, 2, 1, blueRed.Dc, 0, 0, SRCCOPY);
    // 0xEE0011 is nearer to red, entry 1, and 0x1100EE nearer to blue, entry 0. Copying back then
    // gives the pure table colours, as the original shades are gone.
    EXPECT_EQ(odd.Row(0), (std::vector<uint32_t>{1, 0}));
    BitBlt(blueRed.Dc, 0, 0, 2, 1, odd.Dc, 0, 0, SRCCOPY);
    EXPECT_EQ(blueRed.Row(0), (std::vector<uint32_t>{0xFF0000, 0x0000FF}))
        << "1 bit through its own table";
}

struct MaskCase {
    const char* name;
    int32_t x, y, width, height;  // destination rectangle, context coordinates
    int32_t srcX, srcY;           // source and mask position (the same, as a paint uses them)
};

// The fused masked copy must give exactly what the two passes it replaces give: the mask ANDed
// onto the target, then the source ORed on. Wide rows run the vector loop at every bit offset of
// the mask, and the host context's origin, clip and top bytes take part.
TEST(GdiMaskBlt, PaintOverCopyEqualsTheAndPassOfTheMaskThenTheOrPassOfTheSource) {
    // "Past the source" asks for 70 by 6 pixels from (9, 2) of a 61 by 4 source, so only 52
    // columns and 2 rows exist; both ways of painting must cut the copy alike.
    const MaskCase cases[] = {
        {"whole surface", 0, 0, 61, 4, 0, 0},          {"odd mask bit offset", 2, 1, 50, 3, 3, 1},
        {"off the left and top", -5, -1, 40, 4, 0, 0}, {"past the source", 4, 0, 70, 6, 9, 2},
        {"narrower than one step", 1, 0, 13, 2, 7, 0},
    };
    constexpr int32_t kW = 61, kH = 4;
    Dib source(24, kW, kH);
    Dib mask(1, kW, kH);
    for (int32_t y = 0; y < kH; ++y) {
        for (int32_t x = 0; x < kW; ++x) {
            source.Set(x, y, Pattern(24, x, y, 3));
            mask.Set(x, y, Pattern(1, x, y, 4));
        }
    }
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The origin shifts the drawing one column to the right, and the clip ends at buffer
        // column 57, so the last six of the 64 columns must stay as they were.
        const POINT origin{1, 0};
        const RECT clip{0, 0, 58, 5};
        // Both buffers start with the same varied pixels, because the result of AND and OR depends
        // on what was there.
        HostBuffer fused(64, 5, 0, origin, clip);
        HostBuffer passes(64, 5, 0, origin, clip);
        for (int32_t y = 0; y < 5; ++y) {
            for (int32_t x = 0; x < 64; ++x) {
                fused.Set(x, y, Pattern(32, x, y, 5));
                passes.Set(x, y, Pattern(32, x, y, 5));
            }
        }
        // A set mask bit takes the first code and a clear one the second. Under a set bit the AND
        // with white keeps the target and the OR adds the source, which is SRCPAINT; under a clear
        // bit the AND leaves black and the OR gives the source alone, which is SRCCOPY.
        ASSERT_TRUE(MaskBlt(fused.Dc, c.x, c.y, c.width, c.height, source.Dc, c.srcX, c.srcY,
                            mask.Bitmap, c.srcX, c.srcY, MAKEROP4(SRCPAINT, SRCCOPY)));
        BitBlt(passes.Dc, c.x, c.y, c.width, c.height, mask.Dc, c.srcX, c.srcY, SRCAND);
        BitBlt(passes.Dc, c.x, c.y, c.width, c.height, source.Dc, c.srcX, c.srcY, SRCPAINT);
        // Whole buffers are compared, so top bytes and pixels outside the clip count too.
        ASSERT_EQ(fused.Pixels, passes.Pixels);
    }
}

TEST(GdiMaskBlt, EachMaskBitPicksItsRasterOpAndOnlyCoveredPixelsAreWritten) {
    struct OpCase {
        const char* name;
        int32_t srcBits, dstBits;
        uint32_t fore, back;
    };
    const OpCase cases[] = {
        {"8 onto 24, copy over and", 8, 24, SRCCOPY, SRCAND},
        {"24 onto host, and over paint", 24, 0, SRCAND, SRCPAINT},
        {"24 onto host, paint over copy", 24, 0, SRCPAINT, SRCCOPY},
        {"32 onto 32, paint over and", 32, 32, SRCPAINT, SRCAND},
    };
    // The mask is narrower and shorter than the copy: columns and rows beyond it stay as they are.
    constexpr int32_t kW = 40, kH = 3, kMaskW = 33, kMaskH = 2, kMaskX = 5;
    for (const OpCase& c : cases) {
        SCOPED_TRACE(c.name);
        Target src(c.srcBits, kW, kH);
        Target dst(c.dstBits, kW, kH);
        // The bitmap is 38 bits wide, but reading starts at bit 5, which leaves 33 usable columns.
        // Columns 33 to 39 and row 2 of the copy thus have no mask.
        Dib mask(1, kMaskW + kMaskX, kMaskH);
        for (int32_t y = 0; y < kH; ++y) {
            for (int32_t x = 0; x < kW; ++x) {
                src.Set(x, y, Pattern(c.srcBits, x, y, 6));
                dst.Set(x, y, Pattern(dst.BitCount(), x, y, 7));
            }
        }
        for (int32_t y = 0; y < kMaskH; ++y) {
            for (int32_t x = 0; x < kMaskW + kMaskX; ++x) mask.Set(x, y, Pattern(1, x, y, 8));
        }
        std::vector<uint32_t> before;
        for (int32_t y = 0; y < kH; ++y) {
            for (int32_t x = 0; x < kW; ++x) before.push_back(dst.Get(x, y));
        }
        ASSERT_TRUE(MaskBlt(dst.Dc(), 0, 0, kW, kH, src.Dc(), 0, 0, mask.Bitmap, kMaskX, 0,
                            MAKEROP4(c.fore, c.back)));
        for (int32_t y = 0; y < kH; ++y) {
            for (int32_t x = 0; x < kW; ++x) {
                const uint32_t old = before[static_cast<size_t>(y * kW + x)];
                uint32_t want = old;
                if (x < kMaskW && y < kMaskH) {
                    // The mask is read at its own offset: target column 0 is decided by bit 5.
                    const uint32_t rop = mask.Get(x + kMaskX, y) ? c.fore : c.back;
                    const uint32_t color = src.ColorOf(src.Get(x, y));
                    want = dst.BitCount() == 24
                               ? Combine(rop, old, color)
                               : (old & kTopByte) | (Combine(rop, old, color) & 0xFFFFFF);
                }
                ASSERT_EQ(dst.Get(x, y), want) << "pixel " << x << "," << y;
            }
        }
    }
}

TEST(GdiMaskBlt, RefusesWhatIsNoMaskAndRasterCodesItDoesNotKnow) {
    Dib source(24, 4, 4);
    Dib target(24, 4, 4);
    Dib mask(1, 4, 4);
    Dib notAMask(8, 4, 4);
    const uint32_t rop = MAKEROP4(SRCPAINT, SRCCOPY);
    // The plain call succeeds, so each refusal below comes from the one argument that differs from
    // it.
    EXPECT_TRUE(MaskBlt(target.Dc, 0, 0, 4, 4, source.Dc, 0, 0, mask.Bitmap, 0, 0, rop));
    EXPECT_FALSE(MaskBlt(target.Dc, 0, 0, 4, 4, source.Dc, 0, 0, notAMask.Bitmap, 0, 0, rop));
    EXPECT_FALSE(MaskBlt(mask.Dc, 0, 0, 4, 4, source.Dc, 0, 0, mask.Bitmap, 0, 0, rop))
        << "the mask is the destination";
    EXPECT_FALSE(MaskBlt(target.Dc, 0, 0, 4, 4, source.Dc, 0, 0, HBITMAP{}, 0, 0, rop));
    EXPECT_FALSE(MaskBlt(target.Dc, 0, 0, 4, 4, source.Dc, 0, 0, mask.Bitmap, 0, 0,
                         MAKEROP4(SRCPAINT, 0x00550009)));
    // A negative extent is refused here, although StretchBlt accepts one and mirrors.
    EXPECT_FALSE(MaskBlt(target.Dc, 0, 0, -1, 4, source.Dc, 0, 0, mask.Bitmap, 0, 0, rop));
}

struct MirrorCase {
    const char* name;
    int32_t bitCount;  // 0: a host buffer
    bool flipX;
    bool flipY;
    bool viaDestination;  // the negative extent on the destination instead of the source
};

TEST(GdiMirror, InPlaceFlipReversesExactlyTheRectangle) {
    const MirrorCase cases[] = {
        {"1 bit, x", 1, true, false, false},
        {"1 bit, y", 1, false, true, false},
        {"1 bit, both", 1, true, true, false},
        {"8 bits, x", 8, true, false, false},
        {"8 bits, both", 8, true, true, false},
        {"24 bits, x", 24, true, false, false},
        {"24 bits, y", 24, false, true, false},
        {"24 bits, both", 24, true, true, false},
        {"32 bits, both", 32, true, true, false},
        {"host, x", 0, true, false, false},
        {"8 bits, x by destination", 8, true, false, true},
    };
    // Odd sizes at odd offsets: a 13 x 3 rectangle at (3, 1) of a 19 x 5 surface.
    constexpr int32_t kW = 19, kH = 5, kX = 3, kY = 1, kRw = 13, kRh = 3;
    for (const MirrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        Target surface(c.bitCount, kW, kH);
        // 32-bit destinations keep their top byte, so only the colour bits vary there.
        const int32_t bits = surface.BitCount();
        // Gives the starting value of any position, so the expected picture can be worked out
        // after the flip without a saved copy.
        const auto value = [bits](int32_t x, int32_t y) {
            const uint32_t v = Pattern(bits, x, y, 9);
            return bits == 32 ? (v & 0xFFFFFF) | kTopByte : v;
        };
        for (int32_t y = 0; y < kH; ++y) {
            for (int32_t x = 0; x < kW; ++x) surface.Set(x, y, value(x, y));
        }
        // A mirrored side starts at its last pixel and has a negative extent: x starts at 3 + 13 -
        // 1 = 15 and -13 covers 15 down to 3.
        const int32_t sx = c.flipX && !c.viaDestination ? kX + kRw - 1 : kX;
        const int32_t sy = c.flipY && !c.viaDestination ? kY + kRh - 1 : kY;
        const int32_t sw = c.flipX && !c.viaDestination ? -kRw : kRw;
        const int32_t sh = c.flipY && !c.viaDestination ? -kRh : kRh;
        // Only x can be mirrored through the destination. A case must not combine flipY with
        // viaDestination, as the call would then leave y unflipped while the check expects it
        // reversed.
        const int32_t dx = c.flipX && c.viaDestination ? kX + kRw - 1 : kX;
        const int32_t dw = c.flipX && c.viaDestination ? -kRw : kRw;
        // Source and destination are the same rectangle, so copying straight from one end to the
        // other would read pixels that had already been overwritten.
        ASSERT_TRUE(
            StretchBlt(surface.Dc(), dx, kY, dw, kRh, surface.Dc(), sx, sy, sw, sh, SRCCOPY));
        for (int32_t y = 0; y < kH; ++y) {
            for (int32_t x = 0; x < kW; ++x) {
                const bool inside = x >= kX && x < kX + kRw && y >= kY && y < kY + kRh;
                // Reflects inside the rectangle: column 3 comes from 2 * 3 + 13 - 1 - 3 = 15, and
                // the middle column 9 from itself. Outside it each pixel must still be its own.
                const int32_t fromX = inside && c.flipX ? 2 * kX + kRw - 1 - x : x;
                const int32_t fromY = inside && c.flipY ? 2 * kY + kRh - 1 - y : y;
                ASSERT_EQ(surface.Get(x, y), value(fromX, fromY)) << x << "," << y;
            }
        }
    }
}

struct ClipCase {
    const char* name;
    int32_t x, y;    // destination of a 4 x 4 copy onto a 6 x 6 surface
    int32_t x1, y1;  // source position in the 4 x 4 source
};

TEST(GdiClip, NothingOutsideTheTargetIsWrittenNorOutsideTheSourceRead) {
    const ClipCase cases[] = {
        {"off the left", -2, 1, 0, 0},     {"off the right", 4, 1, 0, 0},
        {"off the top", 1, -2, 0, 0},      {"off the bottom", 1, 4, 0, 0},
        {"source left of 0", 1, 1, -2, 0}, {"source past the right", 1, 1, 2, 0},
        {"source above 0", 1, 1, 0, -3},   {"source past the bottom", 1, 1, 1, 3},
        {"nowhere near", 40, 40, 0, 0},
    };
    constexpr uint32_t kUntouched = 0xAAAAAA;
    for (int32_t bits : {24, 1}) {
        for (const ClipCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(bits) + " bits");
            Dib src(bits, 4, 4);
            Dib dst(bits, 6, 6);
            // The source pixels all differ from this value: 1 against 0 at one bit, and multiples
            // of 0x010000 against 0xAAAAAA at 24 bits.
            const uint32_t untouched = bits == 1 ? 0 : kUntouched;
            for (int32_t y = 0; y < 6; ++y) {
                for (int32_t x = 0; x < 6; ++x) dst.Set(x, y, untouched);
            }
            for (int32_t y = 0; y < 4; ++y) {
                for (int32_t x = 0; x < 4; ++x)
                    src.Set(x, y, bits == 1 ? 1 : 0x010000u * (y * 4 + x + 1));
            }
            // The call reports success even where nothing at all is left to copy, as in "nowhere
            // near".
            EXPECT_TRUE(BitBlt(dst.Dc, c.x, c.y, 4, 4, src.Dc, c.x1, c.y1, SRCCOPY));
            for (int32_t y = 0; y < 6; ++y) {
                for (int32_t x = 0; x < 6; ++x) {
                    // Undoes the offset of the copy. With the destination at -2, target column 0
                    // shows source column 2; the first two source columns are lost and the others
                    // do not move up.
                    const int32_t sx = x - c.x + c.x1;
                    const int32_t sy = y - c.y + c.y1;
                    // Both rectangles limit the copy. With the source at -2 and the destination at
                    // 1, target columns 1 and 2 would read columns -2 and -1 and so stay
                    // untouched, while 3 and 4 show columns 0 and 1.
                    const bool copied = x >= c.x && x < c.x + 4 && y >= c.y && y < c.y + 4 &&
                                        sx >= 0 && sx < 4 && sy >= 0 && sy < 4;
                    ASSERT_EQ(dst.Get(x, y), copied ? src.Get(sx, sy) : untouched) << x << "," << y;
                }
            }
        }
    }
}

TEST(GdiClip, HostContextDrawsFromItsOriginInsideItsClipAndKeepsTheTopByte) {
    HostBuffer host(6, 4, 0x7F000000, POINT{2, 1}, RECT{1, 0, 5, 3});
    Dib src(24, 4, 4);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x) src.Set(x, y, 0x101010u * (y * 4 + x + 1));
    }
    EXPECT_TRUE(BitBlt(host.Dc, -1, -1, 4, 4, src.Dc, 0, 0, SRCCOPY));
    // Context (-1, -1) is buffer (1, 0); the clip admits buffer columns 1..4 and rows 0..2.
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 6; ++x) {
            // The copy itself covers buffer rows 0 to 3; row 3 is cut off by the clip alone. Rows
            // need no shift when the source is read, since -1 plus the origin's 1 is 0.
            const bool written = x >= 1 && x < 5 && y < 3;
            const uint32_t want = written ? 0x7F000000u | src.Get(x - 1, y) : 0x7F000000u;
            ASSERT_EQ(host.Get(x, y), want) << x << "," << y;
        }
    }
}

TEST(GdiStretch, NearestPixelMapsEachTargetPixelToTheCentreOfItsFootprint) {
    Dib src(8, 5, 1);
    for (int32_t x = 0; x < 5; ++x) src.Set(x, 0, static_cast<uint32_t>(10 + x));
    Dib wide(8, 5, 1);
    StretchBlt(wide.Dc, 0, 0, 5, 1, src.Dc, 0, 0, 2, 1, SRCCOPY);
    // Target pixel i reads source pixel (2i + 1) * 2 / (2 * 5), rounded down: 0 and 1 give 0, and
    // 2 to 4 give 1. Dropping the half-pixel shift would make it 0, 0, 0, 1, 1.
    EXPECT_EQ(wide.Row(0), (std::vector<uint32_t>{10, 10, 11, 11, 11}));
    Dib narrow(8, 2, 1);
    StretchBlt(narrow.Dc, 0, 0, 2, 1, src.Dc, 0, 0, 5, 1, SRCCOPY);
    // Shrinking follows the same rule: (2i + 1) * 5 / (2 * 2) gives source columns 1 and 3.
    EXPECT_EQ(narrow.Row(0), (std::vector<uint32_t>{11, 13}));
    StretchBlt(narrow.Dc, 0, 0, 2, 1, src.Dc, 4, 0, -5, 1, SRCCOPY);
    EXPECT_EQ(narrow.Row(0), (std::vector<uint32_t>{13, 11})) << "mirrored while shrinking";
    // An empty source is refused, unlike a copy that is clipped away completely, which counts as
    // done.
    EXPECT_FALSE(StretchBlt(narrow.Dc, 0, 0, 2, 1, src.Dc, 0, 0, 0, 1, SRCCOPY)) << "empty source";

    // Rows wider than the general loop's pieces, growing, shrinking and mirrored.
    constexpr int32_t kSource = 300;
    Dib ramp(24, kSource, 1);
    // Each pixel's colour is its own column number, so a target pixel tells which column it was
    // read from.
    for (int32_t x = 0; x < kSource; ++x) ramp.Set(x, 0, static_cast<uint32_t>(x));
    for (const int32_t width : {701, -701, 129}) {
        SCOPED_TRACE(width);
        const int32_t size = std::abs(width);
        Dib out(24, size, 1);
        // A negative width starts at the last target column and runs left, so target pixel 0 must
        // show the source's last column.
        StretchBlt(out.Dc, width < 0 ? size - 1 : 0, 0, width, 1, ramp.Dc, 0, 0, kSource, 1,
                   SRCCOPY);
        for (int32_t i = 0; i < size; ++i) {
            const int64_t footprint = ((2 * int64_t{i} + 1) * kSource) / (2 * size);
            // At width -701 pixel 0 has footprint 300 / 1402 = 0, which mirrored is column 299.
            const int64_t want = width < 0 ? kSource - 1 - footprint : footprint;
            ASSERT_EQ(out.Get(i, 0), static_cast<uint32_t>(want)) << "pixel " << i;
        }
    }
}

TEST(GdiStretch, ExtremeExtentsNeitherOverflowNorWalkTheWholeRectangle) {
    Dib src(24, 5, 1);
    for (int32_t x = 0; x < 5; ++x) src.Set(x, 0, 0x000100u * static_cast<uint32_t>(x + 1));
    // Both modes are run, since nearest-pixel and averaged stretching must each confine their work
    // to the four pixels that exist.
    for (int32_t mode : {COLORONCOLOR, HALFTONE}) {
        SCOPED_TRACE(mode);
        HostBuffer host(4, 1, 0);
        SetStretchBltMode(host.Dc, mode);
        // Five source columns spread over 2^31 - 1 target pixels give each more than 400 million,
        // so all four buffer pixels lie in the first.
        EXPECT_TRUE(StretchBlt(host.Dc, 0, 0, INT32_MAX, 1, src.Dc, 0, 0, 5, 1, SRCCOPY));
        EXPECT_EQ(host.Get(3, 0), 0x000100u) << "the first column spans far beyond the buffer";
        // INT32_MIN has no positive counterpart in 32 bits, so its size has to be taken in a wider
        // type. These calls only have to return true; no pixels are checked.
        EXPECT_TRUE(StretchBlt(host.Dc, 3, 0, INT32_MIN, 1, src.Dc, 0, 0, INT32_MAX, 1, SRCCOPY));
        EXPECT_TRUE(StretchBlt(host.Dc, -2, 0, 4, 1, src.Dc, INT32_MAX, 0, INT32_MIN, 1, SRCCOPY));
    }
}

TEST(GdiHalftone, AveragesTheFootprintAndGivesOneColourBackExactly) {
    Dib src(24, 2, 1);
    // Pixel 0 is left as the Dib was made, and the expected result needs it to be black.
    src.Set(1, 0, kWhite);
    HostBuffer host(3, 1, 0xFF000000);
    SetStretchBltMode(host.Dc, HALFTONE);
    StretchBlt(host.Dc, 0, 0, 3, 1, src.Dc, 0, 0, 2, 1, SRCCOPY);
    // The middle target pixel lies half-way between black and white: 127.5 a channel, expected as
    // 0x80. The top byte is the buffer's own and stays 0xFF.
    EXPECT_EQ(host.Pixels, (std::vector<uint32_t>{0xFF000000, 0xFF808080, 0xFFFFFFFF}))
        << "the whole source spans the whole target";

    Dib solid(24, 7, 5);
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 7; ++x) solid.Set(x, y, 0x3D7A11);
    }
    // The sizes enlarge both ways, shrink both ways, and widen while lowering. The weights of each
    // footprint must add up exactly, or a channel would come out a step away from the source
    // colour.
    for (const auto& [w, h] : {std::pair{17, 11}, std::pair{3, 2}, std::pair{9, 4}}) {
        HostBuffer scaled(w, h, 0);
        SetStretchBltMode(scaled.Dc, HALFTONE);
        StretchBlt(scaled.Dc, 0, 0, w, h, solid.Dc, 0, 0, 7, 5, SRCCOPY);
        for (uint32_t pixel : scaled.Pixels) ASSERT_EQ(pixel, 0x3D7A11u) << w << "x" << h;
    }

    // A 1-bit source keeps to its two colours.
    Dib mask(1, 3, 1);
    mask.Set(1, 0, 1);
    HostBuffer fromMask(7, 1, 0);
    SetStretchBltMode(fromMask.Dc, HALFTONE);
    StretchBlt(fromMask.Dc, 0, 0, 7, 1, mask.Dc, 0, 0, 3, 1, SRCCOPY);
    for (uint32_t pixel : fromMask.Pixels) EXPECT_TRUE(pixel == 0 || pixel == kWhite) << pixel;
}

struct LineUpCase {
    const char* name;
    int32_t srcW, srcH, dstW, dstH;
    bool eightBitFrame;  // the direct-mode frame (table swapped between passes), else mask + canvas
    bool mirrored;
};

// The painter's transparent copy: AND with the mask (white = transparent), then OR with the
// colours (black where transparent). Where the AND pass keeps the background, the OR pass must
// add nothing; the AND pass clears whole pixels or keeps them, never leaving part of the bits.
TEST(GdiHalftone, AndAndOrPassesLineUpSoTransparentPixelsKeepTheBackground) {
    const LineUpCase cases[] = {
        {"canvas up 3/2", 8, 6, 12, 9, false, false},
        {"canvas down 3/5", 10, 10, 6, 6, false, false},
        {"canvas up 7/3, down 2/3", 6, 9, 14, 6, false, false},
        {"canvas mirrored 5/3", 6, 6, 10, 10, false, true},
        {"frame up 5/3", 6, 6, 10, 10, true, false},
        {"frame down 1/2", 12, 8, 6, 4, true, false},
    };
    constexpr uint32_t kBackground = 0xFF8C5A33;
    for (const LineUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A checkerboard of 3x3 blocks, transparent at (0, 0) and opaque at (3, 0), so the scaled
        // copies meet edges in both directions.
        const auto transparent = [](int32_t x, int32_t y) { return ((x / 3 + y / 3) % 2) == 0; };
        const auto colorAt = [](int32_t x, int32_t y) {
            return 0x204060u + 0x030507u * (x + 3 * y);
        };

        // Canvas mode: a 1-bit mask and a 24-bit canvas that is black wherever the mask is white.
        Dib mask(1, c.srcW, c.srcH);
        Dib canvas(24, c.srcW, c.srcH);
        // Direct mode: one 8-bit frame; index 1 is transparent, the rest count up.
        std::vector<uint32_t> maskTable(256, 0);
        // Through this table the 8-bit frame reads as a mask: white at the transparent index and
        // black everywhere else.
        maskTable[1] = kWhite;
        std::vector<uint32_t> colorTable(256);
        for (uint32_t i = 0; i < 256; ++i) colorTable[i] = 0x204060u + 0x030507u * i;
        // Black at the transparent index, so the OR pass adds nothing where the AND pass kept the
        // background.
        colorTable[1] = 0;
        Dib frame(8, c.srcW, c.srcH, maskTable);
        for (int32_t y = 0; y < c.srcH; ++y) {
            for (int32_t x = 0; x < c.srcW; ++x) {
                mask.Set(x, y, transparent(x, y) ? 1 : 0);
                canvas.Set(x, y, transparent(x, y) ? 0 : colorAt(x, y));
                // Opaque pixels take indices 2 to 201, so none of them lands on the transparent
                // index 1.
                frame.Set(x, y,
                          transparent(x, y) ? 1 : static_cast<uint32_t>(2 + (x + 3 * y) % 200));
            }
        }

        HostBuffer host(c.dstW, c.dstH, kBackground);
        SetStretchBltMode(host.Dc, HALFTONE);
        // Both passes get the same start and extent; if one of them were mirrored differently, the
        // colours would miss the holes cut for them.
        const int32_t sx = c.mirrored ? c.srcW - 1 : 0;
        const int32_t sw = c.mirrored ? -c.srcW : c.srcW;
        const HDC andSource = c.eightBitFrame ? frame.Dc : mask.Dc;
        StretchBlt(host.Dc, 0, 0, c.dstW, c.dstH, andSource, sx, 0, sw, c.srcH, SRCAND);
        const std::vector<uint32_t> afterAnd = host.Pixels;
        // Has to come between the passes: the same indices are a mask for the AND and colours for
        // the OR.
        if (c.eightBitFrame) SetDIBColorTable(frame.Dc, 0, 256, colorTable.data());
        const HDC orSource = c.eightBitFrame ? frame.Dc : canvas.Dc;
        StretchBlt(host.Dc, 0, 0, c.dstW, c.dstH, orSource, sx, 0, sw, c.srcH, SRCPAINT);

        int kept = 0;
        for (size_t i = 0; i < afterAnd.size(); ++i) {
            // A pixel is either the whole background or black under its kept top byte. An averaged
            // grey in the mask would fail: 0x8C5A33 AND 0x808080 leaves 0x800000, a colour from
            // neither picture.
            ASSERT_TRUE(afterAnd[i] == kBackground || afterAnd[i] == kTopByte)
                << "pixel " << i << " partly masked: " << std::hex << afterAnd[i];
            if (afterAnd[i] == kBackground) {
                ++kept;
                ASSERT_EQ(host.Pixels[i], kBackground)
                    << "pixel " << i << " kept by the mask was painted";
            }
        }
        // With no pixel kept, the check in the loop would never have run and the case would prove
        // nothing.
        EXPECT_GT(kept, 0) << "the case has transparent pixels";
    }
}

TEST(GdiHalftone, AClippedPaintWritesWhatTheWholePaintWritesThere) {
    Dib src(24, 5, 4);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 5; ++x) src.Set(x, y, 0x0F1F2Fu * static_cast<uint32_t>(x + 5 * y));
    }
    HostBuffer whole(13, 9, 0);
    // Admits columns 4 to 8 and rows 3 to 6 of the same 13 by 9 paint.
    HostBuffer part(13, 9, 0, POINT{}, RECT{4, 3, 9, 7});
    for (HostBuffer* host : {&whole, &part}) {
        SetStretchBltMode(host->Dc, HALFTONE);
        StretchBlt(host->Dc, 0, 0, 13, 9, src.Dc, 0, 0, 5, 4, SRCCOPY);
    }
    const auto differs = [&](int32_t x, int32_t y) {
        const bool inClip = x >= 4 && x < 9 && y >= 3 && y < 7;
        // Footprints must follow from the full rectangle: the centre of column 4 falls at 4.5 * 5
        // / 13, about 1.7, in the source. Working them out from the clipped part would start it at
        // 0. Outside the clip the buffer must still hold 0.
        return part.Get(x, y) != (inClip ? whole.Get(x, y) : 0u);
    };
    EXPECT_EQ(Picture(13, 9, differs), std::vector<std::string>(9, std::string(13, '.')));
}

// Columns left of opaqueColumns are opaque and the rest transparent, so each row has a single
// edge, and edgePixel is the target pixel whose footprint contains it.
struct EdgeCase {
    const char* name;
    int32_t srcW, dstW, opaqueColumns;
    bool eightBitFrame;
    int32_t edgePixel;        // a target pixel whose footprint holds opaque and transparent pixels
    uint32_t edgeWant;        // what it shows
};

// A shrinking transparent copy averages the colours of its opaque source pixels only: the black
// under transparent pixels must not darken the edge into an outline. Enlarging keeps the plain
// average it always had.
TEST(GdiHalftone, AShrunkTransparentEdgeTakesTheImageColourNeverBlack) {
    constexpr uint32_t kColour = 0x204080;
    constexpr uint32_t kBackground = 0xFF8C5A33;
    // From 10 to 4, a target pixel covers 2.5 columns, so pixel 1 spans 2.5 to 5 with the edge at
    // 4 and must show the full colour. From 2 to 3, pixel 1 covers equal parts of both columns,
    // and the plain average of 0x204080 and black is 0x102040.
    const EdgeCase cases[] = {
        {"canvas shrunk 10 to 4", 10, 4, 4, false, 1, 0xFF000000 | kColour},
        {"frame shrunk 10 to 4", 10, 4, 4, true, 1, 0xFF000000 | kColour},
        {"canvas shrunk 200 to 3, footprints sampled", 200, 3, 100, false, 1, 0xFF000000 | kColour},
        {"frame shrunk 200 to 3, footprints sampled", 200, 3, 100, true, 1, 0xFF000000 | kColour},
        {"canvas enlarged 2 to 3", 2, 3, 1, false, 1, 0xFF102040},
        {"frame enlarged 2 to 3", 2, 3, 1, true, 1, 0xFF102040},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        constexpr int32_t kHeight = 1;
        Dib mask(1, c.srcW, kHeight);
        Dib canvas(24, c.srcW, kHeight);
        std::vector<uint32_t> maskTable(256, 0);
        maskTable[1] = kWhite;
        std::vector<uint32_t> colorTable(256, 0);
        // Entry 2 is the opaque colour; entry 1, the transparent one, stays black from the table's
        // initial zeros.
        colorTable[2] = kColour;
        Dib frame(8, c.srcW, kHeight, maskTable);
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < c.srcW; ++x) {
                const bool opaque = x < c.opaqueColumns;
                mask.Set(x, y, opaque ? 0 : 1);
                canvas.Set(x, y, opaque ? kColour : 0);
                frame.Set(x, y, opaque ? 2 : 1);
            }
        }
        HostBuffer host(c.dstW, 1, kBackground);
        SetStretchBltMode(host.Dc, HALFTONE);
        StretchBlt(host.Dc, 0, 0, c.dstW, 1, c.eightBitFrame ? frame.Dc : mask.Dc, 0, 0, c.srcW, kHeight,
                   SRCAND);
        // Turns the frame from mask into picture, so it may only run once the AND pass is done.
        if (c.eightBitFrame) SetDIBColorTable(frame.Dc, 0, 256, colorTable.data());
        StretchBlt(host.Dc, 0, 0, c.dstW, 1, c.eightBitFrame ? frame.Dc : canvas.Dc, 0, 0, c.srcW, kHeight,
                   SRCPAINT);
        EXPECT_EQ(host.Get(0, 0), 0xFF000000 | kColour) << "wholly opaque";
        EXPECT_EQ(host.Get(c.dstW - 1, 0), kBackground) << "wholly transparent";
        EXPECT_EQ(host.Get(c.edgePixel, 0), c.edgeWant) << std::hex << host.Get(c.edgePixel, 0);
    }
}

// Footprints wider than the filter's taps are sampled; the samples still average what they cover,
// dithers of period 2 and 4 included, and one colour still gives itself back exactly.
TEST(GdiHalftone, AShrinkByAFactorBeyondTheTapsStillAveragesTheSource) {
    const struct {
        const char* name;
        std::vector<uint32_t> period;  // the source row repeats these colours
        uint32_t low, high;            // every channel of every target pixel lies between
    } cases[] = {
        {"one colour", {0x3D7A11}, 0x3D7A11, 0x3D7A11},
        {"dither of period 2", {0x000000, 0xFFFFFF}, 0x7F7F7F, 0x808080},
        {"dither of period 4", {0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF}, 0x7F7F7F, 0x808080},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each of the four target pixels covers 1024 columns, whole periods of either dither, so
        // the true mean is 127.5 and may come out as 0x7F or 0x80. Samples at a plain even step
        // would keep hitting one colour of the period-2 dither and give black or white.
        Dib src(24, 4096, 2);
        for (int32_t y = 0; y < 2; ++y) {
            for (int32_t x = 0; x < 4096; ++x) src.Set(x, y, c.period[size_t(x) % c.period.size()]);
        }
        HostBuffer host(4, 1, 0);
        SetStretchBltMode(host.Dc, HALFTONE);
        StretchBlt(host.Dc, 0, 0, 4, 1, src.Dc, 0, 0, 4096, 2, SRCCOPY);
        for (int32_t x = 0; x < 4; ++x) {
            // Channels are compared one by one, because as whole numbers a colour such as 0x7FFFFF
            // would also lie between 0x7F7F7F and 0x808080.
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t channel = (host.Get(x, 0) >> shift) & 0xFF;
                EXPECT_GE(channel, (c.low >> shift) & 0xFF) << x;
                EXPECT_LE(channel, (c.high >> shift) & 0xFF) << x;
            }
        }
    }
}

}  // namespace
}  // namespace quillmere::platform

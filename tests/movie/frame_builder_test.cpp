// SPDX-License-Identifier: MIT
// The frame builder: row sizes, the one-image GIF handed to the picture loader, the choice of
// composition surfaces, the strip's layout and contents, and the end of building.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "gif/lzw_decoder.h"
#include "movie/frame_gif.h"
#include "movie/gif_parser.h"
#include "movie/index_palette.h"
#include "movie/scanline_bytes.h"
#include "platform/picture.h"
#include "platform/workers/copy_ahead.h"
#include "support/control_stage.h"
#include "support/giflib_oracle.h"
#include "support/long_run_image.h"

namespace quillmere::testing {
namespace {

using movie::FrameGifSource;

// ---- Row sizes

TEST(ScanlineBytes, PadsRowsToFourBytesAndRefusesOverflow) {
    struct Case {
        uint8_t bitsPerPixel;
        int32_t width;
        std::optional<int32_t> bytes;
    };
    const Case cases[] = {
        {1, 1, 4},   {1, 32, 4},   {1, 33, 8},  {8, 3, 4}, {8, 4, 4},  {8, 5, 8},
        {24, 1, 4},  {24, 5, 16},  {24, 0, 0},  {8, 268435452, 268435452},
        {8, 268435453, std::nullopt}, {24, std::numeric_limits<int32_t>::max(), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(movie::ScanlineBytes(c.bitsPerPixel, c.width), c.bytes)
            << int(c.bitsPerPixel) << " bits x " << c.width;
    }
}

// ---- The one-image GIF

// The parsed frame table of a file, as the builder finds it before building, beside the file.
struct ParsedFile : movie::ParsedGif {
    std::vector<uint8_t> GifBytes;
};

ParsedFile Parsed(const std::vector<uint8_t>& bytes) {
    ParsedFile file;
    static_cast<movie::ParsedGif&>(file) = movie::ParseGif(bytes, UINT64_MAX);
    file.GifBytes = bytes;
    return file;
}

FrameGifSource SourceOf(const ParsedFile& rec, size_t frameIndex) {
    const FrameRecord& frame = rec.Frames[frameIndex];
    const DataBlock& block = rec.DataBlocks[frameIndex];
    const int32_t firstBlock = rec.FirstBlockPos[frameIndex];
    return {block.StartPos != firstBlock ? firstBlock : 0, block.StartPos, block.Length,
            frame.ColorTableIndex != 0};
}

std::vector<uint8_t> Assemble(const ParsedFile& rec, size_t frameIndex, int32_t& length) {
    const FrameGifSource source = SourceOf(rec, frameIndex);
    std::vector<uint8_t> buffer(movie::FrameBlockRoom(rec.GifBytes, source) + movie::kFrameGifOverheadBytes);
    movie::WriteFrameGifHead(buffer, rec.GifBytes);
    const std::optional<int32_t> assembled = movie::AssembleFrameGif(buffer, rec.GifBytes, source);
    length = assembled.value_or(0);
    buffer.resize(size_t(length));
    return buffer;
}

std::vector<uint8_t> Bytes(const std::vector<uint8_t>& from, size_t first, size_t count) {
    return {from.begin() + ptrdiff_t(first), from.begin() + ptrdiff_t(first + count)};
}

TEST(FrameGif, HoldsHeaderIndexPaletteControlAndBlockByteForByte) {
    struct Case {
        std::string name;
        std::vector<uint8_t> gif;
        size_t frameIndex;
        std::optional<std::vector<uint8_t>> control;  // the 8 bytes expected at 781
    };
    const std::vector<uint8_t> mixed = FixtureGif(
        8, 6,
        {{0, 0, 4, 2, Pixels({"0123", "3210"}), GraphicControl{2, 0x0102, 3}},
         {3, 1, 2, 2, Pixels({"01", "10"}), std::nullopt, {0x112233, 0x445566}},
         {1, 2, 5, 4, Pixels({"01234", "12345", "23456", "34567"}), Gce(1), {0, 1, 2, 3, 4, 5, 6, 7}, true}});
    // A control block announcing 5 bytes: the parser reads its fixed fields, and so does the
    // loader once the block is written as the 4-byte form.
    GifBuilder odd(2, 1);
    odd.GlobalTable(kPalette).Raw({0x21, 0xF9, 5, 0x09, 7, 0, 2, 0, 0});
    odd.Image(GifImage{0, 0, 2, 1, Pixels({"12"})}).Trailer();

    const Case cases[] = {
        {"control with transparency flag, global table", mixed, 0,
         std::vector<uint8_t>{0x21, 0xF9, 4, 2 << 2, 0x02, 0x01, 3, 0}},
        {"no control, two-entry local table, offset image", mixed, 1, std::nullopt},
        {"interlaced image with an eight-entry local table", mixed, 2,
         std::vector<uint8_t>{0x21, 0xF9, 4, 1 << 2, 10, 0, 0, 0}},
        {"GIF87a without any control", FixtureGif(3, 2, {{0, 0, 3, 2, Pixels({"123", "456"}), std::nullopt}}, "GIF87a"),
         0, std::nullopt},
        {"control of odd declared size", odd.Bytes(), 0, std::vector<uint8_t>{0x21, 0xF9, 4, 0x08, 7, 0, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedFile rec = Parsed(c.gif);
        ASSERT_GT(rec.Frames.size(), c.frameIndex);
        const FrameRecord& frame = rec.Frames[c.frameIndex];
        const DataBlock& block = rec.DataBlocks[c.frameIndex];
        int32_t length = 0;
        const std::vector<uint8_t> out = Assemble(rec, c.frameIndex, length);
        ASSERT_GT(length, 0);

        EXPECT_EQ(Bytes(out, 0, 6), Bytes(c.gif, 0, 6)) << "signature and version";
        EXPECT_EQ(Bytes(out, 6, 4), (std::vector<uint8_t>{uint8_t(frame.Width), uint8_t(frame.Width >> 8),
                                                           uint8_t(frame.Height), uint8_t(frame.Height >> 8)}));
        EXPECT_EQ(out[10], c.gif[10] | 0x87);
        EXPECT_EQ(Bytes(out, 11, 2), Bytes(c.gif, 11, 2));
        EXPECT_EQ(Bytes(out, 13, 768),
                  std::vector<uint8_t>(movie::IndexPalette.GifTable.begin(), movie::IndexPalette.GifTable.end()));

        size_t at = 781;
        if (c.control) {
            EXPECT_EQ(Bytes(out, at, 8), *c.control);
            at += 8;
        }
        const std::vector<uint8_t> fileBlock = Bytes(c.gif, size_t(block.StartPos - 1), size_t(block.Length));
        std::vector<uint8_t> want = fileBlock;
        std::fill_n(want.begin() + 1, 4, uint8_t{0});
        if (frame.ColorTableIndex != 0) {
            const size_t entries = size_t{2} << (want[9] & 7);
            std::copy_n(movie::IndexPalette.GifTable.begin(), 3 * entries, want.begin() + 10);
        }
        EXPECT_EQ(Bytes(out, at, want.size()), want) << "image block";
        EXPECT_EQ(size_t(length), at + want.size() + 1);
        EXPECT_EQ(out.back(), 0x3B);

        // A GIF decoder reads it back as the frame's own indices.
        const auto decoded = DecodeWithGiflib(out);
        ASSERT_TRUE(decoded.has_value());
        const auto original = DecodeWithGiflib(c.gif);
        ASSERT_TRUE(original.has_value());
        EXPECT_EQ((*decoded)[0].Indices, (*original)[c.frameIndex].Indices);
        EXPECT_EQ((*decoded)[0].Left, 0);
        EXPECT_EQ((*decoded)[0].Top, 0);
    }
}

// Every cut through the second image's data: the stored part is copied, the cut sub-block is
// closed, the trailer follows, and no byte past the stored ones is read (the file is copied to
// an exact-size buffer, so a read past it is caught by the address sanitizer).
TEST(FrameGif, BlockCutByTheEndOfTheFileIsClosedWithinItsRoom) {
    std::vector<uint8_t> noise(30 * 20);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t((i * 7 + i / 13) % 8);
    const std::vector<uint8_t> whole =
        FixtureGif(30, 20, {{0, 0, 2, 2, Pixels({"12", "34"})}, {0, 0, 30, 20, noise}});
    const ParsedFile full = Parsed(whole);
    ASSERT_EQ(full.Frames.size(), 2u);
    const size_t dataStart = size_t(full.DataBlocks[1].StartPos - 1) + 11;  // after the code size

    for (size_t cut = dataStart; cut < size_t(full.DataBlocks[1].StartPos - 1 + full.DataBlocks[1].Length); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const ParsedFile rec = Parsed(std::vector<uint8_t>(whole.begin(), whole.begin() + ptrdiff_t(cut)));
        ASSERT_EQ(rec.Frames.size(), 2u);
        const FrameGifSource source = SourceOf(rec, 1);
        EXPECT_LE(movie::FrameBlockRoom(rec.GifBytes, source), size_t(source.Length));
        int32_t length = 0;
        const std::vector<uint8_t> out = Assemble(rec, 1, length);
        ASSERT_GT(length, 0);
        const size_t blockAt = 781 + 8;
        const size_t stored = cut - size_t(source.StartPos - 1);
        EXPECT_EQ(Bytes(out, blockAt + 5, 6), Bytes(whole, size_t(source.StartPos - 1) + 5, 6));
        // The sub-block chain ends with its terminator right before the trailer.
        size_t at = blockAt + 11;
        while (at < out.size() && out[at] != 0) at += size_t(out[at]) + 1;
        EXPECT_EQ(at, out.size() - 2);
        EXPECT_EQ(out.back(), 0x3B);
        EXPECT_LE(out.size() - blockAt - 1, stored + 1);
    }
}

// What a frame's one-image GIF gives the picture loader, and the frame's data read in place, decode
// to the same indices, however the file is cut inside the frame's data (the parser takes no image
// cut before its code size): inside a sub-block, at a length byte or before the terminator.
TEST(FrameGif, ImageReadInPlaceDecodesAsItsOneImageGif) {
    std::vector<uint8_t> noise(30 * 20);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t((i * 5 + i / 7) % 8);
    const RgbTable local{0x102030, 0x405060, 0x708090, 0xA0B0C0, 0x111111, 0x222222, 0x333333, 0x444444};
    const std::vector<uint8_t> whole =
        FixtureGif(30, 20, {{0, 0, 2, 2, Pixels({"12", "34"})}, {0, 0, 30, 20, noise, Gce(1), local, true}});
    const ParsedFile full = Parsed(whole);
    ASSERT_EQ(full.Frames.size(), 2u);
    const size_t dataStart = size_t(full.DataBlocks[1].StartPos - 1) + 10 + local.size() * 3;
    const auto decoded = [](const std::function<void(const gif::IndexTarget&)>& decode) {
        std::vector<uint8_t> pixels(30 * 20, 0xEE);  // what the loader leaves stays visible
        decode({pixels.data(), 30, 30, 20});
        return pixels;
    };
    for (size_t cut = dataStart + 1; cut <= whole.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const ParsedFile rec = Parsed(std::vector<uint8_t>(whole.begin(), whole.begin() + ptrdiff_t(cut)));
        ASSERT_EQ(rec.Frames.size(), 2u);
        int32_t length = 0;
        const std::vector<uint8_t> frameGif = Assemble(rec, 1, length);
        const std::unique_ptr<platform::Picture> picture = platform::PictureFromBytes(frameGif, length);
        const std::optional<movie::FrameImageData> image = movie::FrameImage(rec.GifBytes, SourceOf(rec, 1));
        ASSERT_EQ(image.has_value(), picture != nullptr);
        if (!image) continue;
        EXPECT_TRUE(image->Interlaced);
        EXPECT_EQ(decoded([&](const gif::IndexTarget& target) {
                      gif::DecodeGifImageData(image->Data, image->Interlaced, target);
                  }),
                  decoded([&](const gif::IndexTarget& target) { picture->RenderIndices(target); }));
    }
}

// ---- Surfaces

struct SurfaceCase {
    std::string name;
    std::vector<FrameSpec> frames;
    bool runMode;
    bool canvas;
    bool mask;
    bool maskColorTable;
    SurfaceSize strip;
};

TEST(FrameBuilderSurfaces, ModeAndMaskFollowDisposalsTransparencyAndCoverage) {
    const auto solid = [](uint16_t left, uint16_t top, uint16_t w, uint16_t h, uint8_t disposal,
                          std::optional<uint8_t> transparent = std::nullopt) {
        return FrameSpec{left, top, w, h, std::vector<uint8_t>(size_t(w) * h, 1), Gce(disposal, transparent)};
    };
    const SurfaceCase cases[] = {
        {"one frame at run time", {solid(0, 0, 4, 3, 1)}, true, false, false, false, {4, 3, 8}},
        {"design mode holds frame 1 alone", {solid(0, 0, 4, 3, 1), solid(0, 0, 2, 5, 1, 0), solid(0, 0, 3, 2, 3)},
         false, false, false, true, {4, 3, 8}},
        {"every frame restores the background", {solid(0, 0, 4, 4, 2), solid(1, 1, 2, 2, 2, 0)}, true, false,
         false, true, {6, 4, 8}},
        {"frame 1 transparent", {solid(0, 0, 4, 4, 1, 0), solid(0, 0, 2, 2, 1)}, true, true, true, true, {6, 4, 8}},
        {"frame 1 smaller, nothing transparent", {solid(0, 0, 2, 2, 1), solid(0, 0, 4, 4, 0)}, true, true, false,
         false, {6, 4, 8}},
        {"later frame transparent over a full opaque frame 1", {solid(0, 0, 4, 4, 0), solid(1, 1, 2, 2, 1, 0)},
         true, true, false, true, {6, 4, 8}},
        {"later frame transparent, frame 1 shorter", {solid(0, 0, 4, 2, 0), solid(0, 0, 4, 4, 1, 0)}, true, true,
         true, true, {8, 4, 8}},
        {"a later frame restores the previous image", {solid(0, 0, 4, 4, 0), solid(1, 1, 2, 2, 3)}, true, true,
         true, true, {6, 4, 8}},
    };
    for (const SurfaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage(16, 16, c.runMode);
        const std::vector<uint8_t> gif = FixtureGif(4, 4, c.frames);
        ASSERT_TRUE(stage.Load(gif));
        const movie::Movie& rec = stage.Rec();
        EXPECT_EQ(SizeOf(rec.FramesDC()), c.strip);
        EXPECT_EQ(bool(rec.CanvasBitmap()), c.canvas);
        EXPECT_EQ(bool(rec.MaskBitmap()), c.mask);
        EXPECT_EQ(rec.MaskColorTable().size(), c.maskColorTable ? 256u : 0u);
        if (c.canvas) {
            EXPECT_EQ(SizeOf(rec.CanvasDC()), (SurfaceSize{rec.ScreenWidth(), rec.ScreenHeight(), 24}));
        }
        EXPECT_EQ(rec.GifBytes().size(), c.runMode ? 0u : gif.size()) << "run mode releases the file bytes";
    }
}

// ---- The strip

struct StripCase {
    std::string name;
    std::vector<uint8_t> gif;
    std::vector<int32_t> dataPos;
    std::vector<std::string> strip;
};

TEST(FrameBuilderStrip, HoldsEveryFramesIndicesInItsOwnColumns) {
    std::vector<uint8_t> undecodable = FixtureGif(3, 2, {{0, 0, 3, 2, Pixels({"123", "321"})}});
    undecodable.pop_back();  // the trailer
    // An image whose LZW minimum code size no decoder accepts.
    const uint8_t badImage[] = {0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 12, 2, 0x55, 0xAA, 0, 0x3B};
    undecodable.insert(undecodable.end(), std::begin(badImage), std::end(badImage));

    std::vector<uint8_t> withEmptyFrame = FixtureGif(2, 1, {{0, 0, 2, 1, Pixels({"12"})}});
    withEmptyFrame.pop_back();
    const uint8_t emptyImage[] = {0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0x3B};
    withEmptyFrame.insert(withEmptyFrame.end(), std::begin(emptyImage), std::end(emptyImage));

    const StripCase cases[] = {
        {"frames side by side, top-aligned, the rest 0",
         FixtureGif(5, 4,
                    {{0, 0, 2, 3, Pixels({"12", "34", "56"})},
                     {1, 1, 4, 1, Pixels({"7654"}), Gce(1)},
                     {0, 0, 3, 4, Pixels({"123", "456", "712", "345"}), Gce(1), {}, true}}),
         {0, 2, 6},
         {"127654123", "340000456", "560000712", "000000345"}},
        {"GIF87a without graphic controls",
         FixtureGif(2, 2, {{0, 0, 2, 2, Pixels({"12", "21"}), std::nullopt}, {0, 0, 1, 1, Pixels({"3"}), std::nullopt}},
                    "GIF87a"),
         {0, 2},
         {"123", "210"}},
        {"two-entry local table gives indices 0 and 1",
         FixtureGif(3, 1, {{0, 0, 3, 1, Pixels({"777"})}, {0, 0, 3, 1, Pixels({"101"}), Gce(1), {0xABCDEF, 0x123456}}}),
         {0, 3},
         {"777101"}},
        {"transparent index stays an index", FixtureGif(3, 1, {{0, 0, 3, 1, Pixels({"151"}), Gce(1, 5)}, {0, 0, 1, 1, Pixels({"5"}), Gce(1, 5)}}),
         {0, 3},
         {"1515"}},
        {"undecodable frame keeps zeros", undecodable, {0, 3}, {"12300", "32100"}},
        {"a frame of no pixels takes no columns", withEmptyFrame, {0, 2}, {"12"}},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        ASSERT_TRUE(stage.Load(c.gif));
        std::vector<int32_t> dataPos;
        for (const FrameRecord& frame : stage.Rec().Frames()) dataPos.push_back(frame.StripColumn);
        EXPECT_EQ(dataPos, c.dataPos);
        EXPECT_EQ(stage.Strip(), c.strip);
    }
}

TEST(FrameBuilderStrip, WidthsTenTwentyThirtyGiveColumnsZeroTenThirty) {
    Stage stage;
    ASSERT_TRUE(stage.Load(FixtureGif(30, 2,
                                      {{0, 0, 10, 1, std::vector<uint8_t>(10, 1)},
                                       {0, 0, 20, 2, std::vector<uint8_t>(40, 2), Gce(1)},
                                       {0, 0, 30, 1, std::vector<uint8_t>(30, 3), Gce(1)}})));
    const movie::Movie& rec = stage.Rec();
    EXPECT_EQ(rec.Frames()[0].StripColumn, 0);
    EXPECT_EQ(rec.Frames()[1].StripColumn, 10);
    EXPECT_EQ(rec.Frames()[2].StripColumn, 30);
    EXPECT_EQ(SizeOf(rec.FramesDC()), (SurfaceSize{60, 2, 8}));
}

// A strip of a few megabytes whose frames' decodes write all of it is not zeroed first: over
// memory that held something else, it holds zeros wherever a frame's data falls short, in an
// undecodable frame's columns and below the rows a file cut inside its last frame delivers, with
// the frames decoded on the host's thread or on threads.
TEST(FrameBuilderStrip, MidSizedStripOverUsedMemoryIsZeroWhereAFramesDataFallsShort) {
    std::vector<uint8_t> rows(100 * 300);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(1 + i % 5);
    GifBuilder b(600, 300);
    b.GlobalTable(kPalette).Control(Gce(1)).Image({0, 0, 600, 300, std::vector<uint8_t>(600 * 300, 1)});
    // A 300 x 300 image whose LZW minimum code size no decoder accepts.
    b.Control(Gce(1)).Raw({0x2C, 0, 0, 0, 0, 0x2C, 0x01, 0x2C, 0x01, 0, 12, 2, 0x55, 0xAA, 0});
    b.Control(Gce(1)).Image({0, 0, 100, 300, rows});
    std::vector<uint8_t> gif = b.Bytes();
    gif.resize(gif.size() - 400);  // inside the last image's data
    constexpr size_t kStripBytes = 1000 * 300;  // 1000 columns, no padding
    for (const int32_t workers : {1, 3}) {
        SCOPED_TRACE("threads " + std::to_string(workers));
        Stage stage;
        stage.Gif.SetDecodeWorkers(workers);
        // Memory of the strip's size written and given back, for the allocator to hand the strip
        // out of (through volatile, so that the writes before the free are not left out).
        void* const used = std::malloc(kStripBytes);
        ASSERT_NE(used, nullptr);
        volatile uint8_t* const bytes = static_cast<uint8_t*>(used);
        for (size_t i = 0; i < kStripBytes; ++i) bytes[i] = 0xEE;
        std::free(used);
        ASSERT_TRUE(stage.Load(gif));
        const std::vector<std::string> strip = stage.Strip();
        ASSERT_EQ(strip.size(), 300u);
        std::string last;  // the cut frame's columns, row after row
        for (size_t row = 0; row < strip.size(); ++row) {
            ASSERT_EQ(strip[row].substr(0, 900), std::string(600, '1') + std::string(300, '0')) << "row " << row;
            last += strip[row].substr(900);
        }
        // What the cut frame delivered, then zeros.
        const size_t delivered = last.find('0');
        ASSERT_NE(delivered, std::string::npos);
        ASSERT_GT(delivered, 0u);
        for (size_t i = 0; i < last.size(); ++i) {
            ASSERT_EQ(last[i], i < delivered ? char('0' + rows[i]) : '0') << "pixel " << i;
        }
    }
}

// A strip large enough that frame 1 would wait for its memory: given threads, frame 1 is shown
// from a section of its own until the second pass puts it in the strip beside the others, and a
// frame 1 large enough, with megabytes after it, is decoded while the walk goes on. Whether the
// threads decode and whether frame 1 is mirrored ahead, frame 1 and the others land in the strip
// as they should.
TEST(FrameBuilderStrip, LargeStripShowsFrameOneFromItsOwnSectionUntilTheOthersAreBuilt) {
    constexpr int32_t kSide = 512;  // frame 1, a quarter of a million pixels
    std::vector<uint8_t> first(size_t(kSide) * kSide);
    for (size_t i = 0; i < first.size(); ++i) first[i] = uint8_t(1 + (i / kSide * 3 + i % kSide) % 7);
    std::vector<uint8_t> third(100 * 100);
    for (size_t i = 0; i < third.size(); ++i) third[i] = uint8_t(1 + (i * 5) % 6);
    const auto fileWith = [&](size_t commentBytes) {
        GifBuilder b(65535, kSide);
        b.GlobalTable(kPalette).Control(Gce(2)).Image({0, 0, kSide, kSide, first});
        if (commentBytes != 0) b.Comment(std::string(commentBytes, 'c'));
        b.Control(Gce(2));
        AppendLongRunImage(b, 0, 0, 65535, 1);  // widens the strip past 32 MiB for a few pixels
        b.Control(Gce(2)).Image({0, 0, 100, 100, third});
        return b.Trailer().Bytes();
    };
    constexpr size_t kStripWidth = kSide + 65535 + 100;

    // With megabytes after it, frame 1 is decoded beside the walk; without, after it (split on
    // the threads).
    for (const auto& [label, gif] : {std::pair{"decoded beside the walk", fileWith(size_t{5} << 20)},
                                     std::pair{"decoded after the walk", fileWith(0)}}) {
        for (const int32_t workers : {1, 3}) {
            for (const int32_t mirror : {0, 2}) {
                SCOPED_TRACE(std::string(label) + ", threads " + std::to_string(workers) + ", mirror " + std::to_string(mirror));
                Stage stage(64, 64);
                stage.Gif.SetDecodeWorkers(workers);
                stage.Gif.SetMirrored(mirror);
                ASSERT_TRUE(stage.Load(gif, 1));
                const auto at = [&](int32_t x, int32_t y) {
                    // Display row y of frame 1 mirrored top to bottom lies in row kSide - 1 - y.
                    return first[size_t(mirror == 2 ? kSide - 1 - y : y) * kSide + size_t(x)];
                };
                // On the host's thread alone, frame 1 goes into the strip at once.
                EXPECT_EQ(SizeOf(stage.Rec().FramesDC()),
                          (SurfaceSize{workers > 1 ? kSide : int32_t(kStripWidth), kSide, 8}));
                platform::SelectedDib dib;
                ASSERT_TRUE(platform::GetSelectedDib(stage.Rec().FramesDC(), &dib));
                for (const int32_t y : {0, 1, 200, kSide - 1}) {
                    for (const int32_t x : {0, 3, 300, kSide - 1}) {
                        ASSERT_EQ(dib.Bits[size_t(kSide - 1 - y) * size_t(dib.StrideBytes) + size_t(x)], at(x, y))
                            << x << "," << y;
                    }
                }

                stage.Loop.Advance(20);
                ASSERT_EQ(stage.Rec().Phase(), movie::LoadPhase::AllBuilt);
                ASSERT_EQ(SizeOf(stage.Rec().FramesDC()), (SurfaceSize{int32_t(kStripWidth), kSide, 8}));
                ASSERT_TRUE(platform::GetSelectedDib(stage.Rec().FramesDC(), &dib));
                const auto strip = [&](size_t x, int32_t y) {
                    return dib.Bits[size_t(kSide - 1 - y) * size_t(dib.StrideBytes) + x];
                };
                for (const int32_t y : {0, 1, 200, kSide - 1}) {
                    for (const int32_t x : {0, 3, 300, kSide - 1}) ASSERT_EQ(strip(size_t(x), y), at(x, y)) << x << "," << y;
                    // Each frame flips within its own rows; frame 2 has one.
                    const uint8_t thirdPixel = y < 100 ? third[size_t(mirror == 2 ? 99 - y : y) * 100 + 7] : 0;
                    ASSERT_EQ(strip(kSide + 65535 + 7, y), thirdPixel) << "frame 3, row " << y;
                    ASSERT_EQ(strip(kSide + 40000, y), y == 0 ? 1 : 0) << "frame 2, row " << y;
                }
            }
        }
    }
}

// A file cut inside frame 2's image data still loads: frame 1 whole, frame 2 as far as its
// data goes, nothing read past the stored bytes.
TEST(FrameBuilderStrip, FileCutInsideAFrameLoadsTheStoredPart) {
    std::vector<uint8_t> rows(6 * 4);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(1 + i % 7);
    const std::vector<uint8_t> whole = FixtureGif(6, 4, {{0, 0, 2, 1, Pixels({"34"})}, {0, 0, 6, 4, rows, Gce(1)}});
    const ParsedFile full = Parsed(whole);
    const size_t end = size_t(full.DataBlocks[1].StartPos - 1 + full.DataBlocks[1].Length);
    for (size_t cut = end - 4; cut < end; ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        Stage stage;
        ASSERT_TRUE(stage.Load(std::vector<uint8_t>(whole.begin(), whole.begin() + ptrdiff_t(cut))));
        const std::vector<std::string> strip = stage.Strip();
        ASSERT_EQ(strip.size(), 4u);
        EXPECT_EQ(strip[0].substr(0, 2), "34");
        EXPECT_EQ(stage.Rec().Frames()[1].StripColumn, 2);
    }
}

// ---- Decoding threads

// What the host sees of a load and the first second of playback: the strip, each frame's column,
// the timer arms and the events.
struct LoadTrace {
    std::vector<std::string> Strip;
    std::vector<int32_t> StripColumn;
    std::vector<std::string> Arms;
    std::vector<std::string> Events;
    bool operator==(const LoadTrace&) const = default;
};

LoadTrace TraceLoad(const std::vector<uint8_t>& gif, int32_t delayAnimation, int32_t workers) {
    Stage stage;
    stage.Gif.SetDecodeWorkers(workers);
    LoadTrace trace;
    if (!stage.Load(gif, delayAnimation)) return trace;
    stage.Site.PaintNow();  // frame 1 on screen while the threads may still be writing the strip
    for (int tick = 0; tick < 8 && stage.Loop.AdvanceToNextTimer(); ++tick) stage.Site.PaintNow();
    trace.Strip = stage.Strip();
    for (const FrameRecord& frame : stage.Rec().Frames()) trace.StripColumn.push_back(frame.StripColumn);
    for (const auto& arm : stage.Loop.ArmLog()) {
        trace.Arms.push_back(std::to_string(arm.AtMs) + "+" + std::to_string(arm.IntervalMs));
    }
    for (const host::ControlEvent& event : stage.Site.Events) {
        const auto* changed = std::get_if<host::FrameChangedArgs>(&event.Args);
        trace.Events.push_back(changed ? "FrameChanged(" + std::to_string(changed->FrameIndex) + ")" : "other");
    }
    return trace;
}

// Frames decoded on threads land exactly as on the host's thread, whether the second pass runs
// nested, from the deferred tick, or after a tick that finds them done; and the timers and
// events are the same.
TEST(FrameBuilderThreads, GiveTheHostThreadsStripTimersAndEvents) {
    std::vector<uint8_t> cut = FixtureGif(6, 4, {{0, 0, 2, 1, Pixels({"34"})},
                                                 {0, 0, 6, 4, std::vector<uint8_t>(24, 5), Gce(1)},
                                                 {0, 0, 6, 4, std::vector<uint8_t>(24, 6), Gce(1)}});
    cut.resize(cut.size() - 8);
    std::vector<FrameSpec> many;
    for (int k = 0; k < 24; ++k) {
        std::vector<uint8_t> indices(size_t(7 + k) * 5);
        for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t((i * 7 + size_t(k)) % 8);
        const bool local = k % 5 == 3;
        many.push_back({0, 0, uint16_t(7 + k), 5, indices, Gce(uint8_t(1 + k % 3), k % 4 == 0 ? std::optional<uint8_t>(2) : std::nullopt),
                        local ? RgbTable{0x102030, 0x405060, 0x708090, 0xA0B0C0, 0x111111, 0x222222, 0x333333, 0x444444} : RgbTable{},
                        k % 2 == 1});
    }
    // A file large enough that its copy runs on threads while frame 1 is built from the bytes
    // the load was given.
    GifBuilder large(30, 5);
    large.GlobalTable(kPalette).Control(Gce(1)).Image({0, 0, 30, 5, many[23].Indices});
    large.Comment(std::string(platform::kCopyInBackgroundBytes, 'c'));
    for (size_t k = 0; k < 6; ++k) {
        large.Control(Gce(uint8_t(1 + k % 3))).Image({0, 0, many[k].Width, 5, many[k].Indices}).Comment("x");
    }
    const std::vector<uint8_t> copiedOnThreads = large.Trailer().Bytes();
    // A frame 1 large enough to be split at its clear codes, which the encoder writes each time
    // its table fills.
    std::vector<uint8_t> noise(size_t{512} * 512);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t((i * 7 + i / 512 * 3 + i / 1000) % 8);
    const std::vector<uint8_t> splitFirst =
        FixtureGif(512, 512, {{0, 0, 512, 512, noise}, {0, 0, 2, 1, Pixels({"34"}), Gce(1)}, {0, 0, 3, 1, Pixels({"567"}), Gce(1)}});
    const struct {
        const char* name;
        std::vector<uint8_t> gif;
    } cases[] = {
        {"24 frames: sizes, disposals, interlace, local tables, transparency", FixtureGif(30, 5, many)},
        {"a file cut inside its last frame", cut},
        {"a file copied on threads", copiedOnThreads},
        {"a large frame 1 split on the threads", splitFirst},
    };
    for (const auto& c : cases) {
        for (const int32_t delayAnimation : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", DelayAnimation " + std::to_string(delayAnimation));
            const LoadTrace alone = TraceLoad(c.gif, delayAnimation, 1);
            ASSERT_FALSE(alone.Strip.empty());
            for (const int32_t workers : {2, 5}) {
                SCOPED_TRACE("threads " + std::to_string(workers));
                EXPECT_EQ(TraceLoad(c.gif, delayAnimation, workers), alone);
            }
        }
    }
}

// A new load, or the control's end, while threads still decode the last one's frames stops them
// first: nothing they write reaches the new image.
TEST(FrameBuilderThreads, StopBeforeTheNextLoadOrTheControlsEnd) {
    std::vector<FrameSpec> frames;
    for (int k = 0; k < 16; ++k) frames.push_back({0, 0, 40, 30, std::vector<uint8_t>(1200, uint8_t(1 + k % 7)), Gce(1)});
    const std::vector<uint8_t> big = FixtureGif(40, 30, frames);
    const std::vector<uint8_t> small = FixtureGif(2, 1, {{0, 0, 2, 1, Pixels({"12"})}, {0, 0, 2, 1, Pixels({"21"}), Gce(1)}});
    {
        Stage stage;
        stage.Gif.SetDecodeWorkers(4);
        ASSERT_TRUE(stage.Load(big, 1));
        ASSERT_TRUE(stage.Load(small, 1));
        stage.Loop.Advance(20);
        EXPECT_EQ(stage.Strip(), (std::vector<std::string>{"1221"}));
        ASSERT_TRUE(stage.Load(big, 1));
    }  // the control goes with its threads still running
}

// ---- The end of building

TEST(FrameBuilderCompletion, ReleasesWorkBuffersThenStartsOrAnnounces) {
    struct Case {
        std::string name;
        bool runMode;
        int32_t delayAnimation;
        int frames;
        bool deferred;          // frames 2..N wait for the 20 ms tick
        int32_t actionAfter;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"nested second pass starts playback", true, 0, 3, false, 1, {}},
        {"deferred decode then playback", true, 1, 3, true, 1, {}},
        {"deferred decode then FrameChanged, stopped", true, 2, 3, true, 0, {"FrameChanged(1,false)"}},
        {"one frame, builder and loader both announce", true, 3, 1, false, 0,
         {"FrameChanged(1,false)", "FrameChanged(1,false)"}},
        {"design mode builds frame 1 and keeps the bytes", false, 0, 3, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FrameSpec> frames;
        for (int k = 0; k < c.frames; ++k) frames.push_back({0, 0, 2, 1, {uint8_t(k + 1), uint8_t(k + 1)}, Gce(1)});
        const std::vector<uint8_t> gif = FixtureGif(2, 1, frames);
        Stage stage(16, 16, c.runMode);
        // On the host's thread alone, frames 2..N stay untouched until the tick.
        stage.Gif.SetDecodeWorkers(1);
        ASSERT_TRUE(stage.Load(gif, c.delayAnimation));
        const movie::Movie& rec = stage.Rec();
        if (c.deferred) {
            EXPECT_EQ(stage.Strip(), (std::vector<std::string>{"11" + std::string(2 * size_t(c.frames - 1), '0')}));
            EXPECT_TRUE(rec.FrameGifBuffer().empty()) << "assembled only for a failed thread's redraw";
            stage.Loop.Advance(20);
        }
        std::string want;
        for (int k = 0; k < (c.runMode ? c.frames : 1); ++k) want += std::string(2, char('1' + k));
        EXPECT_EQ(stage.Strip(), (std::vector<std::string>{want}));
        EXPECT_EQ(rec.FrameGifBuffer().capacity(), 0u);
        EXPECT_EQ(rec.DataBlocks().capacity(), 0u);
        EXPECT_EQ(rec.FirstBlockPos().capacity(), 0u);
        if (c.runMode) {
            EXPECT_EQ(rec.GifBytes().capacity(), 0u);
        } else {
            EXPECT_EQ(rec.GifBytes().size(), gif.size());
        }
        EXPECT_EQ(stage.Gif.Mirrored(), 0);
        EXPECT_EQ(stage.Gif.Action(), c.actionAfter);
        std::vector<std::string> events;
        for (const host::ControlEvent& event : stage.Site.Events) {
            const auto& args = std::get<host::FrameChangedArgs>(event.Args);
            events.push_back("FrameChanged(" + std::to_string(args.FrameIndex) + "," +
                             (args.viaTimer ? "true" : "false") + ")");
        }
        EXPECT_EQ(events, c.events);
    }
}

// A handler that removes the control while the builder announces frame 1 ends the build there.
TEST(FrameBuilderCompletion, ControlRemovedFromTheAnnouncementIsLeftAlone) {
    Stage stage;
    bool removed = false;
    stage.Site.OnEvent = [&](host::ControlEvent&) {
        removed = true;
        stage.Container.Remove(stage.Gif);
    };
    ASSERT_TRUE(stage.Load(FixtureGif(2, 1, {{0, 0, 2, 1, Pixels({"12"})}, {0, 0, 2, 1, Pixels({"21"}), Gce(1)}}), 2));
    stage.Loop.Advance(20);
    EXPECT_TRUE(removed);
    EXPECT_EQ(stage.Loop.ArmedTimerCount(), 0u);
}

}  // namespace
}  // namespace quillmere::testing

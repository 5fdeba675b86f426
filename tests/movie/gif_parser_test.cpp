// SPDX-License-Identifier: MIT
// The GIF block walk: what it records per image, how each kind of block and each malformation ends
// or continues the walk, truncation at every byte, and its table and counter limits.
#include "movie/gif_parser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/workers/copy_ahead.h"
#include "support/gif_builder.h"

namespace quillmere::movie {
namespace {

using testing::GifBuilder;
using testing::GifImage;
using testing::GraphicControl;

// A control's default memory budget, far above what these files need.
constexpr uint64_t kBudget = uint64_t{512} << 20;

// Outcome repeats Gif.Outcome so that the tests can name it directly. It is a copy taken once,
// after the parse.
struct Parsed {
    ParsedGif Gif;
    ParseOutcome Outcome;
};

// Walks bytes that are already stored. ArrivingBytesAreCopiedAsTheyAreWalked takes this result as
// the reference for the overload that copies while it walks.
Parsed Parse(const std::vector<uint8_t>& bytes) {
    Parsed p;
    p.Gif = ParseGif(bytes, kBudget);
    p.Outcome = p.Gif.Outcome;
    return p;
}

// Two entries make six bytes of table. kFirstBlock depends on that count, so another colour here
// would move the expected positions.
const testing::RgbTable kTwoColours = {0x000000, 0xFFFFFF};

// Carries no local table, so a file that uses it needs a global one; without either, the walk
// rejects the whole file.
GifImage Pixel(uint16_t left = 0, uint16_t top = 0) { return GifImage{left, top, 1, 1, {1}}; }

// std::move lets the builder leave the temporary by a move before that temporary ends with the
// statement.
GifBuilder TwoColourGif(uint16_t width = 4, uint16_t height = 4) {
    return std::move(GifBuilder(width, height).GlobalTable(kTwoColours));
}

// Header (13) + a two-entry global table (6): the first block starts at byte 20.
constexpr int32_t kFirstBlock = 20;
// A 1x1 image block: descriptor (10), minimum code size, one data sub-block, terminator.
int32_t PixelBlockLength() {
    // Positions count from 1, so kFirstBlock - 1 = 19 bytes precede the image. The file is built
    // without a trailer, which leaves exactly the image block after the subtraction.
    return static_cast<int32_t>(GifBuilder(1, 1).GlobalTable(kTwoColours).Image(Pixel()).Bytes().size()) -
           (kFirstBlock - 1);
}

// Takes a by value and appends to that copy, for bytes that must follow what a builder has already
// turned into a file.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, std::initializer_list<uint8_t> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One file and what the walk must make of it. BlockWalk uses all the fields;
// ArrivingBytesAreCopiedAsTheyAreWalked takes only Name and Bytes and works out its expectations
// with Parse.
struct Case {
    std::string Name;
    std::vector<uint8_t> Bytes;
    int32_t Frames;
    ParseEnd End;
    // The empty default lets BlockWalk call Check for each case without testing for an unset
    // function.
    std::function<void(const ParsedGif&)> Check = [](const ParsedGif&) {};
};

// The list feeds two tests, so a file added here is also parsed through the copying overload, once
// for each earlier content of the buffer.
std::vector<Case> BlockWalkCases() {
    const std::vector<uint8_t> header = TwoColourGif().Bytes();
    std::vector<Case> cases;

    cases.push_back({"fewer than six bytes", {'G', 'I', 'F', '8'}, 0, ParseEnd::BadSignature});
    // The file is well formed after its signature, so the count of 0 shows that a wrong version
    // stops the walk before the first block.
    cases.push_back({"unknown version", GifBuilder(4, 4, "GIF88a").GlobalTable(kTwoColours).Image(Pixel()).Trailer().Bytes(),
                     0, ParseEnd::BadSignature});
    cases.push_back({"signature in any case", GifBuilder(4, 4, "gIf87A").GlobalTable(kTwoColours).Image(Pixel()).Trailer().Bytes(),
                     1, ParseEnd::Trailer});
    cases.push_back({"header without blocks", GifBuilder(4, 4).Bytes(), 0, ParseEnd::EndOfData});
    cases.push_back({"header and global table without blocks", header, 0, ParseEnd::EndOfData});
    {
        // 18 of the 19 bytes remain, so the last colour lacks one byte. That ends the walk as
        // plain end of data, not as a bad signature.
        auto cut = header;
        cut.resize(cut.size() - 1);
        cases.push_back({"global table cut short", cut, 0, ParseEnd::EndOfData});
    }
    cases.push_back({"no trailer keeps the images", TwoColourGif().Image(Pixel()).Image(Pixel(1, 1)).Bytes(), 2,
                     ParseEnd::EndOfData});
    // The first byte after the trailer is 0x2C, the start of an image. A walk that went on would
    // meet a second descriptor there.
    cases.push_back({"bytes after the trailer are not read",
                     Concat(TwoColourGif().Image(Pixel()).Trailer().Bytes(), {0x2C, 0xFF, 0xFF}), 1, ParseEnd::Trailer,
                     [](const ParsedGif& rec) { EXPECT_EQ(rec.Frames.size(), 1u); }});
    // 0x01 starts no known block. The image before it stays in the record, and the good image
    // behind it is not reached.
    cases.push_back({"a stray byte ends the walk normally",
                     TwoColourGif().Image(Pixel()).Raw({0x01}).Image(Pixel()).Trailer().Bytes(), 1, ParseEnd::StrayByte});
    cases.push_back({"zero bytes between blocks are skipped",
                     TwoColourGif().Raw({0, 0}).Image(Pixel()).Raw({0}).Image(Pixel()).Trailer().Bytes(), 2,
                     ParseEnd::Trailer});
    // The raw block is an extension with label 0x01, one sub-block of two bytes and a terminator.
    // Skipping it means following the sub-block sizes up to the zero, or the walk would take x for
    // the start of a block.
    cases.push_back({"comments and unknown extensions are skipped",
                     TwoColourGif().Comment("hello").Raw({0x21, 0x01, 2, 'x', 'y', 0}).Image(Pixel()).Trailer().Bytes(), 1,
                     ParseEnd::Trailer});

    // Loop counts.
    auto application = [](std::string_view id, std::initializer_list<uint8_t> subBlocks) {
        // Writes the extension's introducer, label and identifier length. The caller's subBlocks
        // must bring their own size bytes and the closing zero, which allows malformed ones too.
        std::vector<uint8_t> bytes = {0x21, 0xFF, static_cast<uint8_t>(id.size())};
        bytes.insert(bytes.end(), id.begin(), id.end());
        bytes.insert(bytes.end(), subBlocks.begin(), subBlocks.end());
        return bytes;
    };
    // loops is captured by value because the returned check outlives this call and runs later, in
    // BlockWalk.
    auto loopsAre = [](int32_t loops) {
        return [loops](const ParsedGif& rec) { EXPECT_EQ(rec.Loops, loops); };
    };
    cases.push_back({"loop count", TwoColourGif().Loop(7).Image(Pixel()).Trailer().Bytes(), 1, ParseEnd::Trailer,
                     loopsAre(7)});
    // The sub-block reads as size 3, id 1, count 5 with its low byte first, then the terminator.
    // The letters of the identifier match in either case.
    cases.push_back({"loop identifier in lower case", TwoColourGif().Raw(application("netscape2.0", {3, 1, 5, 0, 0})).Image(Pixel()).Trailer().Bytes(),
                     1, ParseEnd::Trailer, loopsAre(5)});
    // This identifier is also 11 characters long and carries the same sub-block, so only its text
    // can keep the count at 0.
    cases.push_back({"other application identifiers leave the count", TwoColourGif().Raw(application("ANIMEXTS1.0", {3, 1, 5, 0, 0})).Image(Pixel()).Trailer().Bytes(),
                     1, ParseEnd::Trailer, loopsAre(0)});
    cases.push_back({"the later loop count wins", TwoColourGif().Loop(3).Loop(9).Image(Pixel()).Trailer().Bytes(), 1,
                     ParseEnd::Trailer, loopsAre(9)});
    // The id byte is 0 here where the usual value is 1, and the count 6 behind it is taken all the
    // same.
    cases.push_back({"the loop sub-block's id byte is not read",
                     TwoColourGif().Raw({0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 0, 6, 0, 0})
                         .Image(Pixel()).Trailer().Bytes(),
                     1,
                     ParseEnd::Trailer, loopsAre(6)});
    // The second extension has the right identifier but a sub-block of five bytes, so the 4 from
    // the first one stays and the nines are not read as a count.
    cases.push_back({"a loop sub-block of another size leaves the count",
                     TwoColourGif().Loop(4).Raw(application("NETSCAPE2.0", {5, 2, 9, 9, 9, 9, 0})).Image(Pixel()).Trailer().Bytes(),
                     1, ParseEnd::Trailer, loopsAre(4)});
    // Both count bytes are 0xFF. The value has to come out as 65535 and not as a negative 16-bit
    // number.
    cases.push_back({"largest loop count", TwoColourGif().Loop(65535).Image(Pixel()).Trailer().Bytes(), 1,
                     ParseEnd::Trailer, loopsAre(65535)});
    // With an identifier of length 0 the sub-blocks start at once: size 2, two letters,
    // terminator. The image behind them is found only if the walk keeps in step.
    cases.push_back({"an empty application identifier is skipped",
                     TwoColourGif().Raw({0x21, 0xFF, 0, 2, 'a', 'b', 0}).Image(Pixel()).Trailer().Bytes(), 1, ParseEnd::Trailer});
    // The extension announces 11 identifier bytes and three are stored. The image accepted before
    // it is kept and the count stays 0.
    cases.push_back({"a cut-off identifier matches nothing and the walk goes on to the end",
                     Concat(TwoColourGif().Image(Pixel()).Bytes(), {0x21, 0xFF, 11, 'N', 'E', 'T'}), 1, ParseEnd::EndOfData,
                     loopsAre(0)});

    // Graphic control extensions.
    cases.push_back({"graphic control fields", TwoColourGif().Control({1, 65535, 1}).Image(Pixel()).Trailer().Bytes(), 1,
                     ParseEnd::Trailer, [](const ParsedGif& rec) {
                         const FrameRecord& f = rec.Frames[0];
                         EXPECT_EQ(f.Delay, 655350);
                         EXPECT_EQ(f.Disposal, 1);
                         EXPECT_EQ(f.HasTransparency, 1);
                         EXPECT_EQ(f.TransparentIndex, 1);
                         EXPECT_EQ(rec.FirstBlockPos[0], kFirstBlock);
                         EXPECT_EQ(rec.DataBlocks[0].StartPos, kFirstBlock + 8);
                     }});
    // Flags 0x05 are disposal 1 in bits 2 to 4 and the transparency flag in bit 0. If the size
    // byte 0 were taken as the end of the extension, the flags byte would be read as the start of
    // the next block.
    cases.push_back({"a graphic control's size byte is not read: the four-byte layout is assumed",
                     TwoColourGif().Raw({0x21, 0xF9, 0, 0x05, 10, 0, 1, 0}).Image(Pixel()).Trailer().Bytes(), 1,
                     ParseEnd::Trailer, [](const ParsedGif& rec) {
                         EXPECT_EQ(rec.Frames[0].Disposal, 1);
                         EXPECT_EQ(rec.Frames[0].Delay, 100);
                         EXPECT_EQ(rec.Frames[0].HasTransparency, 1);
                         EXPECT_EQ(rec.Frames[0].TransparentIndex, 1);
                     }});
    // Flags 0x04 give disposal 1 with the transparency bit clear, so the stored index 7 is
    // recorded as 0. Disposal and delay do not depend on that bit.
    cases.push_back({"transparent index ignored without the flag",
                     TwoColourGif().Raw({0x21, 0xF9, 4, 0x04, 10, 0, 7, 0}).Image(Pixel()).Trailer().Bytes(), 1,
                     ParseEnd::Trailer, [](const ParsedGif& rec) {
                         EXPECT_EQ(rec.Frames[0].HasTransparency, 0);
                         EXPECT_EQ(rec.Frames[0].TransparentIndex, 0);
                         EXPECT_EQ(rec.Frames[0].Delay, 100);
                     }});
    // Nothing of the first control remains: its transparent index is gone, and FirstBlockPos moves
    // on 8 bytes to the second control, from 20 to 28.
    cases.push_back({"the later of two graphic controls fills the record",
                     TwoColourGif().Control({1, 10, 0}).Control({2, 20, std::nullopt}).Image(Pixel()).Trailer().Bytes(), 1,
                     ParseEnd::Trailer, [](const ParsedGif& rec) {
                         EXPECT_EQ(rec.Frames[0].Delay, 200);
                         EXPECT_EQ(rec.Frames[0].Disposal, 2);
                         EXPECT_EQ(rec.Frames[0].HasTransparency, 0);
                         EXPECT_EQ(rec.FirstBlockPos[0], kFirstBlock + 8);
                     }});
    // A graphic control serves one image only, so the second frame gets zeros in these fields. Its
    // first block is then the image descriptor itself, which makes FirstBlockPos equal to
    // StartPos.
    cases.push_back({"an image without a graphic control after one with",
                     TwoColourGif().Control({1, 10, 1}).Image(Pixel()).Image(Pixel()).Trailer().Bytes(), 2,
                     ParseEnd::Trailer, [](const ParsedGif& rec) {
                         const FrameRecord& f = rec.Frames[1];
                         EXPECT_EQ(f.Delay, 0);
                         EXPECT_EQ(f.HasTransparency, 0);
                         EXPECT_EQ(f.TransparentIndex, 0);
                         EXPECT_EQ(f.Disposal, 0);
                         EXPECT_EQ(rec.FirstBlockPos[1], rec.DataBlocks[1].StartPos);
                     }});
    {
        GifBuilder b = TwoColourGif();
        // 3 asks to restore what was there before the frame. The first frame has nothing before
        // it, so its 3 becomes 0, while the second frame keeps its 3. The undefined values 4 and 7
        // become 0 and 2 stays.
        for (uint8_t d : {3, 3, 4, 7, 2}) b.Control({d, 0, std::nullopt}).Image(Pixel());
        cases.push_back({"disposal normalised", b.Trailer().Bytes(), 5, ParseEnd::Trailer, [](const ParsedGif& rec) {
                             const uint8_t want[] = {0, 3, 0, 0, 2};
                             for (size_t i = 0; i < 5; ++i) EXPECT_EQ(rec.Frames[i].Disposal, want[i]) << "frame " << i + 1;
                         }});
    }

    // Geometry and colour tables.
    cases.push_back({"screen is the union extent, not the header",
                     GifBuilder(100, 100).GlobalTable(kTwoColours).Image({0, 0, 120, 10, std::vector<uint8_t>(1200, 1)})
                         .Image({5, 70, 10, 10, std::vector<uint8_t>(100, 0)}).Trailer().Bytes(),
                     2, ParseEnd::Trailer, [](const ParsedGif& rec) {
                         EXPECT_EQ(rec.ScreenWidth, 120);
                         EXPECT_EQ(rec.ScreenHeight, 80);
                         EXPECT_EQ(rec.Frames[1].Left, 5);
                         EXPECT_EQ(rec.Frames[1].Top, 70);
                     }});
    // 10 + 50 = 60 each way: the empty margin at the left and top belongs to the screen, and the
    // header's 100 does not.
    cases.push_back({"an offset image counts from the origin",
                     GifBuilder(100, 100).GlobalTable(kTwoColours).Image({10, 10, 50, 50, std::vector<uint8_t>(2500, 1)}).Trailer().Bytes(),
                     1, ParseEnd::Trailer, [](const ParsedGif& rec) {
                         EXPECT_EQ(rec.ScreenWidth, 60);
                         EXPECT_EQ(rec.ScreenHeight, 60);
                     }});
    // The raw image sits at (5, 1) with size 0x0 and has a code size and a terminator but no data.
    // The width becomes max(2 + 1, 5 + 0) = 5 and the height max(1 + 1, 1 + 0) = 2.
    cases.push_back({"an image of no pixels is a frame, and its corner counts in the screen's extent",
                     TwoColourGif().Image(Pixel(2, 1)).Raw({0x2C, 5, 0, 1, 0, 0, 0, 0, 0, 0, 2, 0}).Trailer().Bytes(), 2,
                     ParseEnd::Trailer, [](const ParsedGif& rec) {
                         EXPECT_EQ(rec.Frames[1].Width, 0);
                         EXPECT_EQ(rec.Frames[1].Height, 0);
                         EXPECT_EQ(rec.ScreenWidth, 5);
                         EXPECT_EQ(rec.ScreenHeight, 2);
                     }});
    // Entries are packed as 0xRRGGBB. A GIF table has a power of two of entries, so three colours
    // are stored as four: entry 3 is 0 and the count entry says 4, not 3.
    cases.push_back({"colour table layout", GifBuilder(1, 1).GlobalTable({0x102030, 0xA0B0C0, 0x010203}).Image(Pixel()).Trailer().Bytes(),
                     1, ParseEnd::Trailer, [](const ParsedGif& rec) {
                         const ColorTable& t = rec.ColorTables.at(0);
                         EXPECT_EQ(t[0], 0x102030u);
                         EXPECT_EQ(t[1], 0xA0B0C0u);
                         EXPECT_EQ(t[2], 0x010203u);
                         EXPECT_EQ(t[3], 0u);
                         EXPECT_EQ(t[kColorCountEntry], 4u);
                     }});
    // Slot 0 belongs to the global table and stays empty when there is none, so two local tables
    // make three slots. Frames can use ColorTableIndex as a direct index this way, and 0 always
    // means the global table.
    cases.push_back({"local tables numbered from 1 without a global table",
                     GifBuilder(2, 2).Image({0, 0, 1, 1, {1}, {0x111111, 0x222222}})
                         .Image({1, 1, 1, 1, {1}, {0x333333, 0x444444, 0x555555}}).Trailer().Bytes(),
                     2, ParseEnd::Trailer, [](const ParsedGif& rec) {
                         const auto& tables = rec.ColorTables;
                         ASSERT_EQ(tables.size(), 3u);
                         EXPECT_EQ(tables[0], ColorTable{});
                         EXPECT_EQ(tables[1][1], 0x222222u);
                         EXPECT_EQ(tables[1][kColorCountEntry], 2u);
                         EXPECT_EQ(tables[2][2], 0x555555u);
                         EXPECT_EQ(tables[2][kColorCountEntry], 4u);
                         EXPECT_EQ(rec.Frames[0].ColorTableIndex, 1);
                         EXPECT_EQ(rec.Frames[1].ColorTableIndex, 2);
                     }});
    // The third frame goes back to 0: a local table holds for its own image and does not stay in
    // force for the next one.
    cases.push_back({"local and global tables mixed", TwoColourGif().Image(Pixel()).Image({0, 0, 1, 1, {1}, {0x0000FF, 0x00FF00}})
                         .Image(Pixel()).Trailer().Bytes(),
                     3, ParseEnd::Trailer, [](const ParsedGif& rec) {
                         EXPECT_EQ(rec.Frames[0].ColorTableIndex, 0);
                         EXPECT_EQ(rec.Frames[1].ColorTableIndex, 1);
                         EXPECT_EQ(rec.Frames[2].ColorTableIndex, 0);
                     }});
    // The first image has its own table and would be fine alone. The second has neither a local
    // nor a global one, and that drops the frames already accepted as well, hence 0.
    cases.push_back({"an image without any colour table rejects the file",
                     GifBuilder(2, 2).Image({0, 0, 1, 1, {1}, {0, 0xFFFFFF}}).Image(Pixel()).Trailer().Bytes(), 0,
                     ParseEnd::ImageWithoutColorTable});

    // Data blocks.
    cases.push_back({"data block position and length", TwoColourGif().Image(Pixel()).Control({}).Image(Pixel()).Trailer().Bytes(), 2,
                     ParseEnd::Trailer, [](const ParsedGif& rec) {
                         const int32_t length = PixelBlockLength();
                         EXPECT_EQ(rec.DataBlocks[0].StartPos, kFirstBlock);
                         EXPECT_EQ(rec.DataBlocks[0].Length, length);
                         EXPECT_EQ(rec.DataBlocks[1].StartPos, kFirstBlock + length + 8);
                         EXPECT_EQ(rec.DataBlocks[1].Length, length);
                         EXPECT_EQ(rec.FirstBlockPos[1], kFirstBlock + length);
                     }});
    {
        GifBuilder b = TwoColourGif();
        // The delay i and the left edge i differ per image, so a record filed under the wrong
        // index shows. The left edges 0 to 10 make the screen 11 wide.
        for (uint16_t i = 0; i < 11; ++i) b.Control({0, i, std::nullopt}).Image(Pixel(i, 0));
        cases.push_back({"the eleventh image grows the data blocks by five", b.Trailer().Bytes(), 11, ParseEnd::Trailer,
                         [](const ParsedGif& rec) {
                             // Eleven images leave four of the fifteen entries unused.
                             // DataBlocks.size() is room, not an image count; the count is in
                             // Frames and Outcome.FrameCount.
                             EXPECT_EQ(rec.DataBlocks.size(), 15u);
                             // Each image is preceded by an 8-byte control, so the descriptors lie
                             // one stride apart. The third one (i = 2) starts at 20 + 8 + 2 *
                             // stride.
                             const int32_t stride = PixelBlockLength() + 8;
                             for (int32_t i = 0; i < 11; ++i) {
                                 EXPECT_EQ(rec.DataBlocks[size_t(i)].StartPos, kFirstBlock + 8 + i * stride) << "image " << i + 1;
                                 EXPECT_EQ(rec.DataBlocks[size_t(i)].Length, PixelBlockLength()) << "image " << i + 1;
                                 EXPECT_EQ(rec.Frames[size_t(i)].Delay, i * 10);
                             }
                             EXPECT_EQ(rec.ScreenWidth, 11);
                         }});
    }
    return cases;
}

TEST(GifParser, BlockWalk) {
    for (const Case& c : BlockWalkCases()) {
        SCOPED_TRACE(c.Name);
        const Parsed p = Parse(c.Bytes);
        EXPECT_EQ(p.Outcome.FrameCount, c.Frames);
        // The names are compared, not the values, so that a failure prints which end was reached.
        EXPECT_EQ(to_string(p.Outcome.End), to_string(c.End));
        if (c.Frames > 0) {
            EXPECT_EQ(p.Gif.Frames.size(), size_t(c.Frames));
            // Strictly greater: after the walk there is still at least one entry beyond the
            // accepted images.
            EXPECT_GT(p.Gif.DataBlocks.size(), size_t(c.Frames)) << "a free entry for the next image";
        }
        c.Check(p.Gif);
    }
}

TEST(GifParser, StrayByteReportsItsPosition) {
    const auto bytes = TwoColourGif().Image(Pixel()).Raw({0x7F}).Bytes();
    const Parsed p = Parse(bytes);
    EXPECT_EQ(p.Outcome.End, ParseEnd::StrayByte);
    EXPECT_EQ(p.Outcome.EndByte, 0x7F);
    // EndPos counts from 1, so a stray byte at the very end has the position bytes.size().
    EXPECT_EQ(p.Outcome.EndPos, static_cast<int64_t>(bytes.size()));
}

// Sub-block lengths that point past the stored bytes never make the walk read outside them.
TEST(GifParser, HostileSubBlockLengths) {
    const std::vector<uint8_t> header = TwoColourGif().Bytes();
    const int32_t headerSize = static_cast<int32_t>(header.size());
    struct Hostile {
        const char* Name;
        std::vector<uint8_t> Tail;
        int32_t Frames;
        int32_t Length;  // of the last accepted image; 0 = not checked
    };
    // Length is what the sub-blocks claim, not what is stored: descriptor 10, code size 1, each
    // sub-block with its size byte, and a terminator that counts even when it is absent. A claim
    // of 255 bytes gives 10 + 1 + 256 + 1 = 268 for an image with 15 stored bytes. Code that reads
    // by Length must therefore stop at the end of the data itself.
    const Hostile cases[] = {
        // descriptor, min code size 2, a sub-block claiming 255 bytes with 3 stored
        {"image data runs past the end", {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 255, 1, 2, 3}, 1, 10 + 1 + 256 + 1},
        {"image data ends exactly at the last byte", {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 1, 2}, 1, 10 + 1 + 3 + 1},
        {"image data without a terminator", {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 1, 7}, 1, 10 + 1 + 2 + 1},
        {"image cut after its code size", {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2}, 1, 10 + 1 + 1},
        {"image cut in its descriptor", {0x2C, 0, 0, 0, 0, 1, 0, 1}, 0, 0},
        {"comment runs past the end", {0x21, 0xFE, 200, 'a'}, 0, 0},
        {"graphic control cut short", {0x21, 0xF9, 4, 1, 10}, 0, 0},
        {"application extension claims 255 identifier bytes", {0x21, 0xFF, 255, 1, 2, 3}, 0, 0},
        {"local colour table cut short", {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x87, 1, 2, 3}, 0, 0},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> bytes = header;
        bytes.insert(bytes.end(), c.Tail.begin(), c.Tail.end());
        const Parsed p = Parse(bytes);
        EXPECT_EQ(p.Outcome.FrameCount, c.Frames);
        EXPECT_EQ(p.Outcome.End, ParseEnd::EndOfData);
        // Cases that accept no image have no data block to look at, so their Length is 0 and both
        // checks are left out.
        if (c.Length != 0) {
            EXPECT_EQ(p.Gif.DataBlocks[0].StartPos, headerSize + 1);
            EXPECT_EQ(p.Gif.DataBlocks[0].Length, c.Length);
        }
    }
}

// A three-frame file cut after every byte: each image counts once its code-size byte is stored,
// and the records accepted before the cut are those of the whole file.
TEST(GifParser, TruncationAtEveryByte) {
    const std::vector<uint8_t> whole = TwoColourGif(8, 8)
                                           .Loop(2)
                                           .Control({1, 5, 0})
                                           .Image({0, 0, 4, 4, std::vector<uint8_t>(16, 1)})
                                           .Comment("between")
                                           .Image({2, 2, 3, 3, std::vector<uint8_t>(9, 1), {0xFF0000, 0x00FF00}})
                                           .Control({2, 7, std::nullopt})
                                           .Image({4, 4, 4, 4, std::vector<uint8_t>(16, 0)})
                                           .Trailer()
                                           .Bytes();
    const Parsed full = Parse(whole);
    // Fatal, since the loop below reads three records.
    ASSERT_EQ(full.Outcome.FrameCount, 3);
    // An image counts once its LZW code-size byte is stored: after the descriptor and its table.
    int32_t codeSizePos[3];
    for (size_t i = 0; i < 3; ++i) {
        const FrameRecord& f = full.Gif.Frames[i];
        const auto& tables = full.Gif.ColorTables;
        // Index 0 is the global table, which adds nothing to the image block. The second image has
        // a local table of two colours, so its code size lies 3 * 2 = 6 bytes further on.
        const int32_t localBytes = f.ColorTableIndex ? 3 * int32_t(tables[size_t(f.ColorTableIndex)][kColorCountEntry]) : 0;
        // The descriptor takes StartPos to StartPos + 9, then comes the local table. The result
        // counts from 1, like StartPos.
        codeSizePos[i] = full.Gif.DataBlocks[i].StartPos + 10 + localBytes;
    }

    // Each cut removes at least the trailer, so no round can end with ParseEnd::Trailer.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
        const Parsed p = Parse(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut)));
        int32_t want = 0;
        // Positions count from 1, so the code-size byte at pos is stored exactly when pos <= cut.
        for (int32_t pos : codeSizePos) want += pos <= int32_t(cut) ? 1 : 0;
        ASSERT_EQ(p.Outcome.FrameCount, want);
        // Below six bytes the signature is incomplete. From six on, a cut counts as end of data
        // even inside the rest of the header.
        EXPECT_EQ(p.Outcome.End, cut < 6 ? ParseEnd::BadSignature : ParseEnd::EndOfData);
        for (int32_t i = 0; i < want; ++i) {
            const FrameRecord& have = p.Gif.Frames[size_t(i)];
            const FrameRecord& all = full.Gif.Frames[size_t(i)];
            EXPECT_EQ(have.Left, all.Left);
            EXPECT_EQ(have.Width, all.Width);
            EXPECT_EQ(have.Delay, all.Delay);
            EXPECT_EQ(have.Disposal, all.Disposal);
            EXPECT_EQ(have.ColorTableIndex, all.ColorTableIndex);
            EXPECT_EQ(p.Gif.FirstBlockPos[size_t(i)], full.Gif.FirstBlockPos[size_t(i)]);
            const DataBlock& block = p.Gif.DataBlocks[size_t(i)];
            const DataBlock& wholeBlock = full.Gif.DataBlocks[size_t(i)];
            EXPECT_EQ(block.StartPos, wholeBlock.StartPos);
            // The last image may be cut in its data: its length then ends past the stored bytes.
            if (i + 1 < want) {
                // A further accepted image proves that this one was stored in full, so its length
                // must be exact.
                EXPECT_EQ(block.Length, wholeBlock.Length);
            } else {
                EXPECT_LE(block.Length, wholeBlock.Length);
                // StartPos + Length - 1 is the position of the block's last byte. A cut directly
                // before the terminator still gives the whole length, as the terminator is counted
                // without being stored; an earlier cut gives a shorter one that ends past the cut.
                EXPECT_TRUE(block.Length == wholeBlock.Length || block.StartPos + block.Length - 1 > int32_t(cut));
            }
        }
        // The loop extension comes before the first image, so once an image counts the loop count
        // has been read too.
        if (want > 0) {
            EXPECT_EQ(p.Gif.Loops, 2);
        }
    }
}

// Bytes parsed on their way into GifBytes: the walk records exactly what a walk over GifBytes
// records, and GifBytes ends a copy of them (the bytes after a trailer or a rejection included),
// whatever the buffer held before, and whether the copy follows the walk or runs on threads.
TEST(GifParser, ArrivingBytesAreCopiedAsTheyAreWalked) {
    // Images whose data spans many of the stretches the copy advances by, and bytes after the end.
    auto noise = [](uint32_t seed) {
        std::vector<uint8_t> indices(size_t{256} * 256);
        for (uint8_t& index : indices) {
            // The unsigned product wraps at 2^32, which is well defined, so a seed gives the same
            // pixels on each run and platform.
            seed = seed * 1664525u + 1013904223u;
            // The index is the top byte because the low bits of such a generator repeat after
            // short periods. Noise barely compresses, which keeps the image data long.
            index = static_cast<uint8_t>(seed >> 24);
        }
        return indices;
    };
    // The noise uses indices up to 255, so the table needs all 256 entries. Entry 0x80 is
    // 0x808080.
    const testing::RgbTable grey = [] {
        testing::RgbTable table(256);
        for (uint32_t i = 0; i < 256; ++i) table[i] = i * 0x010101u;
        return table;
    }();
    const std::vector<uint8_t> large = GifBuilder(256, 256)
                                           .GlobalTable(grey)
                                           .Loop(3)
                                           .Control({1, 5, 7})
                                           .Image({0, 0, 256, 256, noise(1)})
                                           .Comment("between")
                                           .Image({0, 0, 256, 256, noise(2), grey})
                                           .Image({0, 0, 256, 256, noise(3)})
                                           .Trailer()
                                           .Raw({0x2C, 1, 2, 3})
                                           .Bytes();
    // Guards the premise of the test: with better compression or smaller images the file could
    // shrink below 196608 bytes and no longer span many stretches.
    ASSERT_GT(large.size(), size_t{3} << 16);
    // A file that is copied on threads while the walk reads the arriving bytes.
    const std::vector<uint8_t> threaded = GifBuilder(256, 256)
                                              .GlobalTable(grey)
                                              .Image({0, 0, 256, 256, noise(10)})
                                              .Comment(std::string(platform::kCopyInBackgroundBytes, 'c'))
                                              .Image({0, 0, 256, 256, noise(11)})
                                              .Trailer()
                                              .Bytes();
    // Two files end inside an image, so the copy has to finish although the walk runs out of data.
    // In the threaded file the comment text alone is kCopyInBackgroundBytes long, which takes the
    // whole file over that size.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {"large file with bytes after the trailer", large},
        {"large file cut inside its second image",
         std::vector<uint8_t>(large.begin(), large.begin() + static_cast<ptrdiff_t>(large.size() / 2))},
        {"file copied on threads", threaded},
        {"file copied on threads, cut inside an image",
         std::vector<uint8_t>(threaded.begin(), threaded.end() - 5000)},
    };
    // These add the small files, among them rejected ones and one of four bytes, where the walk
    // stops early and the copy must still be complete.
    for (const Case& c : BlockWalkCases()) files.emplace_back(c.Name, c.Bytes);

    struct Before {
        const char* Name;
        std::function<std::vector<uint8_t>(size_t)> Buffer;  // given the size of the file
    };
    // The old content is 0xEE so that leftover bytes show up in the comparison. The buffers make
    // the copy shrink, keep or grow the vector; the last one has the capacity for the file but a
    // size of 3, so it can grow without moving.
    const Before befores[] = {
        {"empty", [](size_t) { return std::vector<uint8_t>(); }},
        {"a longer file", [](size_t n) { return std::vector<uint8_t>(n + 100, 0xEE); }},
        {"a file as long", [](size_t n) { return std::vector<uint8_t>(n, 0xEE); }},
        {"a shorter file", [](size_t n) { return std::vector<uint8_t>(n / 2, 0xEE); }},
        {"room for more, few bytes", [](size_t n) {
             std::vector<uint8_t> buffer(3, 0xEE);
             buffer.reserve(2 * n + 1);
             return buffer;
         }},
    };
    for (const auto& [name, bytes] : files) {
        const Parsed want = Parse(bytes);
        for (const Before& before : befores) {
            SCOPED_TRACE(name + ", GifBytes held " + before.Name);
            Parsed p;
            // A new buffer for each parse, because the parse replaces its content and would spoil
            // the next starting state.
            std::vector<uint8_t> gifBytes = before.Buffer(bytes.size());
            p.Gif = ParseGif(bytes, gifBytes, kBudget, 4);
            p.Outcome = p.Gif.Outcome;

            // Compared inside EXPECT_TRUE so that a failure prints two sizes and not the content
            // of both files.
            EXPECT_TRUE(gifBytes == bytes) << "have " << gifBytes.size() << " bytes, want " << bytes.size();
            EXPECT_EQ(p.Outcome.FrameCount, want.Outcome.FrameCount);
            EXPECT_EQ(p.Outcome.End, want.Outcome.End);
            EXPECT_EQ(p.Outcome.EndPos, want.Outcome.EndPos);
            EXPECT_EQ(p.Gif.ReadPos, want.Gif.ReadPos);
            EXPECT_EQ(p.Gif.Loops, want.Gif.Loops);
            EXPECT_EQ(p.Gif.ScreenWidth, want.Gif.ScreenWidth);
            EXPECT_EQ(p.Gif.ScreenHeight, want.Gif.ScreenHeight);
            EXPECT_TRUE(p.Gif.ColorTables == want.Gif.ColorTables);
            // Fatal, as are the block counts below, because the loop uses one index for both
            // results.
            ASSERT_EQ(p.Gif.Frames.size(), want.Gif.Frames.size());
            ASSERT_EQ(p.Gif.DataBlocks.size(), want.Gif.DataBlocks.size());
            for (size_t i = 0; i < p.Gif.Frames.size(); ++i) {
                const FrameRecord& have = p.Gif.Frames[i];
                const FrameRecord& all = want.Gif.Frames[i];
                EXPECT_EQ(p.Gif.FirstBlockPos[i], want.Gif.FirstBlockPos[i]) << "frame " << i + 1;
                EXPECT_EQ(have.Delay, all.Delay) << "frame " << i + 1;
                EXPECT_EQ(have.ColorTableIndex, all.ColorTableIndex) << "frame " << i + 1;
                EXPECT_EQ(have.TransparentIndex, all.TransparentIndex) << "frame " << i + 1;
                EXPECT_EQ(p.Gif.DataBlocks[i].StartPos, want.Gif.DataBlocks[i].StartPos) << "frame " << i + 1;
                EXPECT_EQ(p.Gif.DataBlocks[i].Length, want.Gif.DataBlocks[i].Length) << "frame " << i + 1;
            }
        }
    }
}

// The image counter is 16 bits wide: the walk stops at its limit, keeping every image before it.
TEST(GifParser, StopsAtTheFrameCounterLimit) {
    std::vector<uint8_t> bytes = TwoColourGif(1, 1).Bytes();
    // A complete image block of 12 bytes: descriptor, code size and a terminator with no data
    // before it. It counts as an image and keeps a file of this many frames small.
    const std::vector<uint8_t> block = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 0};
    // Three images more than the limit, with a trailer behind them. An end of FrameLimit instead
    // of Trailer shows that the walk stopped there and did not merely stop recording.
    for (int32_t i = 0; i < kMaxFrameCount + 3; ++i) bytes.insert(bytes.end(), block.begin(), block.end());
    bytes.push_back(0x3B);
    const Parsed p = Parse(bytes);
    EXPECT_EQ(p.Outcome.FrameCount, kMaxFrameCount);
    EXPECT_EQ(p.Outcome.End, ParseEnd::FrameLimit);
    ASSERT_EQ(p.Gif.Frames.size(), size_t(kMaxFrameCount));
    EXPECT_EQ(p.Gif.Frames.back().Width, 1);
    ASSERT_GE(p.Gif.DataBlocks.size(), size_t(kMaxFrameCount));
    // Image n starts at 20 + (n - 1) * 12, so the last accepted one has kMaxFrameCount - 1 blocks
    // before it. A counter that wrapped on the way would have overwritten earlier records and left
    // another position here.
    EXPECT_EQ(p.Gif.DataBlocks[size_t(kMaxFrameCount - 1)].StartPos, kFirstBlock + (kMaxFrameCount - 1) * 12);
    EXPECT_EQ(p.Gif.DataBlocks[size_t(kMaxFrameCount - 1)].Length, 12);
}

}  // namespace
}  // namespace quillmere::movie

// SPDX-License-Identifier: MIT
// The GIF reading library: sub-block walking, colour tables, the two descriptors and the
// signature. Every read that does not fit must fail without moving.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes/byte_reader.h"
#include "gif/color_table.h"
#include "gif/descriptors.h"
#include "gif/gif_format.h"
#include "gif/sub_blocks.h"

namespace quillmere::gif {
namespace {

using Bytes = std::vector<uint8_t>;
using bytes::ByteReader;

// Runs the GIF readers over small byte arrays and checks both what they return and where they
// leave the ByteReader. A successful read must stop just past the bytes it used; a table or
// descriptor that does not fit must leave the position at 0. Sub-block skipping differs: it
// advances to one past the terminator offset even when the chain is cut. WalkSubBlocks works on
// the plain bytes and reports length bytes through a callback.
TEST(SubBlocks, WalksStopAtTheTerminatorOrTheEndOfTheBytes) {
    struct Case {
        const char* Name;
        Bytes Chain;  // starting at offset 1, after one byte that is not part of it
        uint64_t Terminator;
        uint64_t DataBytes;
        bool Complete;
        std::vector<uint64_t> LengthOffsets;
    };
    // In the chain cut inside a sub-block, length 2 at offset 1 leads to offset 4, whose length 4
    // leads to 4 + 1 + 4 = 9, past the six bytes there are. The terminator offset keeps that
    // value, while DataBytes counts only the bytes present: 5, 6 and 7.
    const Case cases[] = {
        {"empty chain", {0xAA, 0}, 1, 0, true, {1}},
        {"two sub-blocks", {0xAA, 2, 5, 6, 1, 7, 0, 0xBB}, 6, 3, true, {1, 4, 6}},
        {"cut inside a sub-block", {0xAA, 2, 5, 6, 4, 7}, 9, 3, false, {1, 4}},
        {"cut right after a sub-block", {0xAA, 2, 5, 6}, 4, 2, false, {1}},
        {"no bytes at the start", {0xAA}, 1, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint64_t> seen;
        const SubBlockChain chain = WalkSubBlocks(c.Chain, 1, [&](uint64_t at) { seen.push_back(at); });
        EXPECT_EQ(chain.TerminatorOffset, c.Terminator);
        EXPECT_EQ(chain.DataBytes, c.DataBytes);
        EXPECT_EQ(chain.Complete(c.Chain), c.Complete);
        EXPECT_EQ(seen, c.LengthOffsets);

        ByteReader reader(c.Chain);
        reader.SetPosition(1);
        EXPECT_EQ(SkipSubBlocks(reader), c.Complete);
        EXPECT_EQ(reader.Position(), c.Terminator + 1) << "the reader stands after the terminator";
    }
}

TEST(ColorTable, TriplesBecomeBlueLowEntriesOrNothingIsRead) {
    const Bytes rgb = {0x11, 0x22, 0x33, 0xFF, 0x00, 0x80, 0x01};
    std::vector<uint32_t> table(2, 0xDEAD);
    ByteReader reader(rgb);
    ASSERT_TRUE(ReadColorTable(reader, table));
    EXPECT_EQ(table, (std::vector<uint32_t>{0x112233, 0xFF0080}));
    EXPECT_EQ(reader.Position(), 6u);

    // Five bytes hold one whole triple and part of a second; the first must not be stored either,
    // so both entries keep 0xDEAD.
    std::vector<uint32_t> cut(2, 0xDEAD);
    ByteReader shortOne{std::span(rgb).first(5)};
    EXPECT_FALSE(ReadColorTable(shortOne, cut));
    EXPECT_EQ(cut, (std::vector<uint32_t>(2, 0xDEAD)));
    EXPECT_EQ(shortOne.Position(), 0u);

    EXPECT_EQ(ColorTableEntries(0x00), 0u);
    EXPECT_EQ(ColorTableEntries(0x07), 0u) << "a size without the flag announces no table";
    EXPECT_EQ(ColorTableEntries(0x80), 2u);
    // The low three bits n give 2 << n entries: 7 gives 256 here, 0 gives 2 above.
    EXPECT_EQ(ColorTableEntries(0xF7), 256u);
}

TEST(Descriptors, FieldsInFileOrderAndCutOnesReadNothing) {
    // Words are low byte first: 0x40, 0x01 is 0x0140 = 320. In 0x91 the top bit announces a table
    // and the low bits 1 give 2 << 1 = 4 entries.
    const Bytes screenBytes = {0x40, 0x01, 0xF0, 0x00, 0x91, 3, 49};
    ByteReader screenReader(screenBytes);
    const auto screen = ReadScreenDescriptor(screenReader);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->Width, 320);
    EXPECT_EQ(screen->Height, 240);
    EXPECT_EQ(screen->GlobalTableEntries(), 4u);
    EXPECT_EQ(screen->BackgroundIndex, 3);
    EXPECT_EQ(screen->Aspect, 49);
    EXPECT_EQ(screenReader.Position(), 7u);

    const Bytes imageBytes = {1, 0, 2, 0, 3, 0, 4, 0, 0x40 | 0x80 | 2};
    ByteReader imageReader(imageBytes);
    const auto image = ReadImageDescriptor(imageReader);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Left, 1);
    EXPECT_EQ(image->Top, 2);
    EXPECT_EQ(image->Width, 3);
    EXPECT_EQ(image->Height, 4);
    EXPECT_TRUE(image->Interlaced());
    EXPECT_EQ(image->LocalTableEntries(), 8u);

    ByteReader cutScreen{std::span(screenBytes).first(6)};
    EXPECT_FALSE(ReadScreenDescriptor(cutScreen));
    EXPECT_EQ(cutScreen.Position(), 0u);
    ByteReader cutImage{std::span(imageBytes).first(8)};
    EXPECT_FALSE(ReadImageDescriptor(cutImage));
    EXPECT_EQ(cutImage.Position(), 0u);
}

TEST(Signature, BothVersionsInAnyCaseAndNothingElse) {
    // Only the start of the text counts, so trailing words are accepted. 0xC9 has the low seven
    // bits of 'I'; its literal is split because F89a would otherwise continue the hex escape.
    const auto is = [](std::string text) {
        return IsGifSignature(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    };
    EXPECT_TRUE(is("GIF89a"));
    EXPECT_TRUE(is("gif87A and more"));
    EXPECT_TRUE(is("GiF89A"));
    EXPECT_FALSE(is("GIF89"));
    EXPECT_FALSE(is("GIF88a"));
    EXPECT_FALSE(is("GIF89b"));
    // A byte beyond ASCII is no letter, whatever its low seven bits.
    EXPECT_FALSE(
        is("G\xC9"
           "F89a"));
}

}  // namespace
}  // namespace quillmere::gif

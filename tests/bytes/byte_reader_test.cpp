// SPDX-License-Identifier: MIT
// The bounds-checked reader of outside bytes and the ASCII case fold: every read that does not
// fit must fail without moving.
#include <gtest/gtest.h>

#include <vector>

#include "bytes/ascii_case.h"
#include "bytes/byte_reader.h"

namespace quillmere::bytes {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(ByteReader, ReadsLittleEndianAndFailsInPlaceAtTheEnd) {
    const Bytes bytes = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xF0,
                         0xDE, 0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12};
    ByteReader reader(bytes);
    EXPECT_EQ(reader.ReadU8(), 0x01);
    EXPECT_EQ(reader.ReadU16LE(), 0x1234);
    EXPECT_EQ(reader.ReadU32LE(), 0x12345678u);
    // Eight bytes wanted, eight stored: the last read takes exactly the rest.
    EXPECT_EQ(reader.ReadU64LE(), 0x123456789ABCDEF0u);
    EXPECT_EQ(reader.Remaining(), 0u);
    EXPECT_EQ(reader.ReadU8(), std::nullopt);

    ByteReader shortOne{std::span(bytes).first(4)};
    ASSERT_TRUE(shortOne.Skip(1));
    EXPECT_EQ(shortOne.ReadU32LE(), std::nullopt);
    EXPECT_EQ(shortOne.Take(4), std::nullopt);
    EXPECT_FALSE(shortOne.Skip(4));
    EXPECT_EQ(shortOne.Position(), 1u) << "failed reads must not move the reader";
    EXPECT_EQ(shortOne.ReadU16LE(), 0x1234) << "a read that fits still succeeds after failed ones";

    // Beyond the end (where a cut chain leaves the walk) every read fails.
    shortOne.SetPosition(100);
    EXPECT_EQ(shortOne.Remaining(), 0u);
    EXPECT_EQ(shortOne.ReadU8(), std::nullopt);
    EXPECT_FALSE(shortOne.Skip(1));
}

TEST(ByteReader, MatchAndZeroFilledReadsConsumeOnlyWhatIsWhole) {
    const Bytes bytes = {'Q', 'M', 'P', 'B', 7};
    const uint8_t magic[] = {'Q', 'M', 'P', 'B'};
    const uint8_t other[] = {'Q', 'M', 'P', 'C'};
    ByteReader reader(bytes);
    EXPECT_FALSE(reader.Match(other));
    EXPECT_EQ(reader.Position(), 0u);
    EXPECT_TRUE(reader.Match(magic));
    EXPECT_EQ(reader.Position(), 4u);

    std::vector<uint8_t> scratch = {9, 9, 9};
    reader.ReadZeroFilled(2, scratch);
    EXPECT_EQ(scratch, Bytes({0, 0})) << "a cut field reads as zeros";
    EXPECT_EQ(reader.Position(), 4u);
    reader.ReadZeroFilled(1, scratch);
    EXPECT_EQ(scratch, Bytes({7}));
}

TEST(AsciiCase, OnlyLettersDifferByCase) {
    EXPECT_TRUE(EqualsIgnoringAsciiCase("NETSCAPE2.0", "netscape2.0"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase("NETSCAPE2.0", "NETSCAPE2.00"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase("[", "{")) << "only letters differ by case";
}

}  // namespace
}  // namespace quillmere::bytes

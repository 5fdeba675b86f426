// SPDX-License-Identifier: MIT
// Tests property bags: key matching, default elision, typed reads and the serialised form.
#include "host/property_bag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/picture.h"
#include "support/gif_builder.h"

namespace quillmere::host {
namespace {

// Checks a keyed store of typed values from three sides: what a write keeps, what a typed read
// returns, and which byte strings parse back into a bag. Values go in with a default beside them,
// and come out either directly or after passing through the serialised bytes. The two helpers
// below supply one small GIF, as raw bytes and as a picture, so that picture entries have known
// contents. Several tests patch or splice the bytes at fixed offsets, so a change to the layout
// means recomputing those offsets.
std::vector<uint8_t> TinyGif() {
    testing::GifImage image;
    image.Width = 2;
    image.Height = 2;
    // The two rows use both entries of the two-colour table, so each index is in range.
    image.Indices = testing::Pixels({"01", "10"});
    return testing::GifBuilder(2, 2).GlobalTable({0xFF0000, 0x0000FF}).Image(image).Trailer().Bytes();
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros return without a value and so
// cannot be used in a function that returns one. A failed decode is therefore recorded but null
// still reaches the caller.
PictureRef TinyPicture() {
    PictureRef picture = platform::Picture::FromGifBytes(TinyGif());
    EXPECT_NE(picture, nullptr);
    return picture;
}

TEST(PropertyBag, KeysMatchWithoutRegardToCaseAndKeepTheirFirstSpelling) {
    PropertyBag bag;
    bag.WriteProperty("Delay", int16_t{45}, int16_t{50});
    bag.WriteProperty("Stretch", int32_t{3}, int32_t{1});
    // This third write replaces the 45 stored under "Delay". It adds no entry and changes neither
    // the position nor the spelling of the first, so the size stays 2.
    bag.WriteProperty("DELAY", int16_t{60}, int16_t{50});

    EXPECT_EQ(bag.Size(), 2u);
    EXPECT_EQ(bag.Keys(), (std::vector<std::string>{"Delay", "Stretch"}));
    for (const char* key : {"delay", "DELAY", "dElAy"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(bag.Contains(key));
        EXPECT_EQ(bag.ReadInt16(key, 50), int16_t{60});
    }
    // A key must match over its whole length: neither a prefix of a stored key nor an extension of
    // one is found.
    EXPECT_FALSE(bag.Contains("Dela"));
    EXPECT_FALSE(bag.Contains("Delays"));
}

TEST(PropertyBag, ValuesEqualToTheirDefaultAreNotStored) {
    PropertyBag bag;
    bag.WriteProperty("Delay", int16_t{50}, int16_t{50});
    bag.WriteProperty("Loops", int32_t{0}, int16_t{0});  // equal across integer kinds
    bag.WriteProperty("Enabled", kTrue16, kTrue16);
    bag.WriteProperty("MouseIcon", PictureRef{}, PropertyValue{});  // nothing equals nothing
    EXPECT_EQ(bag.Size(), 0u);

    // An empty byte array is a value, not nothing: it is stored when the default is nothing.
    bag.WriteProperty("GIF", ByteArray{}, PropertyValue{});
    EXPECT_TRUE(bag.Contains("gif"));

    bag.WriteProperty("Stretch", int32_t{3}, int32_t{1});
    ASSERT_TRUE(bag.Contains("Stretch"));
    bag.WriteProperty("stretch", int32_t{1}, int32_t{1});  // back to the default: removed
    EXPECT_FALSE(bag.Contains("Stretch"));
    // The removed value is recovered only because the read passes the same default, 1, that the
    // write was compared with. A reader with another default would get that one instead.
    EXPECT_EQ(bag.ReadInt32("Stretch", 1), 1);
}

TEST(PropertyBag, ReadsConvertTheStoredValueOrGiveTheDefault) {
    PropertyBag bag;
    // A default of nothing forces these numbers, flags and bytes to be stored. "Empty" needs the
    // reverse, a default of 5, since nothing written against nothing would be dropped.
    bag.WriteProperty("Small", int16_t{-7}, PropertyValue{});
    bag.WriteProperty("Large", int32_t{70000}, PropertyValue{});
    // This is the lowest 16-bit value, so it checks that the narrowing range includes its end.
    bag.WriteProperty("Fits", int32_t{-32768}, PropertyValue{});
    bag.WriteProperty("Flag", kTrue16, PropertyValue{});
    bag.WriteProperty("Bytes", ByteArray{1, 2, 3}, PropertyValue{});
    bag.WriteProperty("Empty", PropertyValue{}, int32_t{5});

    EXPECT_EQ(bag.ReadInt32("Small", 0), -7);
    EXPECT_EQ(bag.ReadInt16("Fits", 0), int16_t{-32768});
    // An empty optional means the key is present but its value cannot be converted. An absent key
    // gives the caller's default instead, so the two cases stay distinct.
    EXPECT_EQ(bag.ReadInt16("Large", 0), std::nullopt) << "70000 does not fit 16 bits";
    EXPECT_EQ(bag.ReadInt32("Large", 0), 70000);
    EXPECT_EQ(bag.ReadBool16("Large", kFalse16), kTrue16) << "any non-zero number is true";
    EXPECT_EQ(bag.ReadInt16("Flag", 0), int16_t{-1});
    EXPECT_EQ(bag.ReadBytes("Bytes", {}), (ByteArray{1, 2, 3}));
    EXPECT_EQ(bag.ReadInt32("Bytes", 0), std::nullopt);
    EXPECT_EQ(bag.ReadBytes("Small", {}), std::nullopt);
    EXPECT_EQ(bag.ReadPicture("Bytes", nullptr), std::nullopt);
    EXPECT_EQ(bag.ReadInt32("Empty", 9), 0) << "a stored Empty reads as zero";
    EXPECT_EQ(bag.ReadPicture("Empty", nullptr), PictureRef{});
    // Each refused read is recorded for the host, under the key as it was asked for.
    ASSERT_EQ(bag.ReadErrors().size(), 4u);
    // The refused reads, in order, are "Large" as 16 bits, "Bytes" as 32 bits, "Small" as bytes
    // and "Bytes" as a picture. Entries 0 and 3 are thus the first and the last of them.
    EXPECT_EQ(bag.ReadErrors()[0],
              (PropertyReadError{"Large", "\"Large\" holds a 32-bit integer out of range, not a 16-bit integer"}));
    EXPECT_EQ(bag.ReadErrors()[3], (PropertyReadError{"Bytes", "\"Bytes\" holds a byte array, not a picture"}));

    // Absent keys give the default, typed or not.
    EXPECT_EQ(bag.ReadInt16("Missing", 50), int16_t{50});
    EXPECT_EQ(bag.ReadBool16("Missing", kTrue16), kTrue16);
    EXPECT_EQ(bag.ReadBytes("Missing", {9}), (ByteArray{9}));
    EXPECT_TRUE(ValuesEqual(bag.ReadProperty("Missing", int32_t{4}), int32_t{4}));
    EXPECT_TRUE(ValuesEqual(bag.ReadProperty("small", int32_t{4}), int16_t{-7}));
}

TEST(PropertyBag, ContentsRoundTripEveryKindOfValueInOrder) {
    const PictureRef picture = TinyPicture();
    // Stopping here matters: a null picture would equal its null default below, and "MouseIcon"
    // would never be stored.
    ASSERT_NE(picture, nullptr);
    PropertyBag bag;
    // The zero byte inside the array shows that its end comes from a stored length and not from a
    // terminator.
    bag.WriteProperty("GIF", ByteArray{0x47, 0x49, 0x46, 0x00, 0xFF}, PropertyValue{});
    bag.WriteProperty("Delay", int16_t{-45}, int16_t{50});
    bag.WriteProperty("Loops", int32_t{-100000}, int32_t{0});
    bag.WriteProperty("BkgUsed", Bool16{3}, kFalse16);
    bag.WriteProperty("Empty", PropertyValue{}, int32_t{1});
    bag.WriteProperty("NoIcon", PictureRef{}, int32_t{1});
    bag.WriteProperty("MouseIcon", picture, PictureRef{});

    const auto back = PropertyBag::FromContents(bag.Contents());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Keys(), bag.Keys());
    EXPECT_EQ(back->ReadBytes("gif", {}), (ByteArray{0x47, 0x49, 0x46, 0x00, 0xFF}));
    // The kind is checked apart from the number because a typed read converts, and would also
    // accept a 32-bit -45.
    EXPECT_TRUE(std::holds_alternative<int16_t>(back->ReadProperty("Delay", {})));
    EXPECT_EQ(back->ReadInt16("Delay", 0), int16_t{-45});
    EXPECT_EQ(back->ReadInt32("Loops", 0), -100000);
    const auto flag = back->ReadProperty("BkgUsed", {});
    ASSERT_TRUE(std::holds_alternative<Bool16>(flag));
    EXPECT_EQ(std::get<Bool16>(flag).Value, 3) << "the stored word is kept as written";
    EXPECT_TRUE(std::holds_alternative<std::monostate>(back->ReadProperty("Empty", int32_t{1})));
    // The default passed here is a real picture, so an entry lost on the way would return that
    // picture and fail the comparison.
    EXPECT_EQ(back->ReadPicture("NoIcon", picture), PictureRef{});
    const auto icon = back->ReadPicture("MouseIcon", nullptr);
    ASSERT_TRUE(icon.has_value() && *icon != nullptr);
    EXPECT_EQ(ByteArray((*icon)->Bytes().begin(), (*icon)->Bytes().end()), TinyGif());
    EXPECT_EQ(back->Contents(), bag.Contents());
}

// The 54 is the sum of the head (12), key length (4), "myGIF" (5), tag (1), payload length (8) and
// picture head (24). It holds only for a five-byte key in the first entry.
TEST(PropertyBag, APictureAloneUnderMyGifHasTheFileBytesFromIndex54) {
    const std::vector<uint8_t> file = TinyGif();
    PropertyBag bag;
    bag.WriteProperty("myGIF", platform::Picture::FromGifBytes(file), PictureRef{});
    const ByteArray contents = bag.Contents();
    ASSERT_EQ(contents.size(), 54 + file.size());
    EXPECT_EQ(ByteArray(contents.begin() + 54, contents.end()), file);
}

TEST(PropertyBag, FromContentsRejectsWhatNoBagWrites) {
    PropertyBag bag;
    bag.WriteProperty("a", int32_t{1}, PropertyValue{});
    bag.WriteProperty("b", int16_t{2}, PropertyValue{});
    bag.WriteProperty("pic", TinyPicture(), PropertyValue{});
    const ByteArray good = bag.Contents();
    ASSERT_TRUE(PropertyBag::FromContents(good).has_value());

    // The loop stops short of the full length, which the assertion above has already shown to
    // parse.
    for (size_t length = 0; length < good.size(); ++length) {
        EXPECT_FALSE(PropertyBag::FromContents(std::span(good.data(), length)).has_value())
            << "cut to " << length << " bytes";
    }

    // Offsets into `good`: head 12, entry "a" at 12 (key at 16, tag at 17, length at 18,
    // payload at 26), entry "b" at 30 (key at 34, tag at 35, length at 36, payload at 44),
    // entry "pic" at 46 (picture head at 62, file bytes at 86).
    struct Corruption {
        const char* Name;
        // Offset counts from the start of the whole serialised bag, not from an entry, so it
        // shifts if the keys or values written above change.
        size_t Offset;
        uint8_t Byte;
    };
    // Multi-byte numbers are little-endian. Offset 18 is the low byte of a length of 4, which
    // becomes 3; offset 43 is the top byte of the length at 36, so a 1 there adds 2^56. At 34, "b"
    // becomes "A" and collides with "a".
    const Corruption corruptions[] = {
        {"magic", 0, 'X'},
        {"version", 4, 2},
        {"entry count beyond the data", 8, 200},
        {"key length beyond the data", 12, 0xF0},
        {"duplicate key in other case", 34, 'A'},
        {"unknown value tag", 17, 9},
        {"int32 payload of the wrong length", 18, 3},
        {"payload length beyond the data", 43, 0x01},
        {"picture head magic", 62, 'X'},
        {"picture file that is no GIF", 86, 'P'},
    };
    for (const Corruption& c : corruptions) {
        SCOPED_TRACE(c.Name);
        // Each case spoils a fresh copy, so a refusal can come only from its own byte.
        ByteArray bad = good;
        bad[c.Offset] = c.Byte;
        EXPECT_FALSE(PropertyBag::FromContents(bad).has_value());
    }

    ByteArray trailing = good;
    trailing.push_back(0);
    EXPECT_FALSE(PropertyBag::FromContents(trailing).has_value()) << "trailing byte";
}

// Many keys read back in order with their values; a repeat in other ASCII case anywhere is still
// refused, while keys that differ only beyond ASCII stay two keys.
TEST(PropertyBag, ManyKeysReadBackAndRepeatsAreRefused) {
    constexpr int32_t kKeys = 5000;
    PropertyBag bag;
    // "Key0" holds 0 and is still stored, because its default is nothing and not zero. The size
    // check below counts on it.
    for (int32_t i = 0; i < kKeys; ++i) bag.WriteProperty("Key" + std::to_string(i), i, PropertyValue{});
    // These two bytes differ by 0x20, just as "A" (0x41) and "a" (0x61) do. Folding case by that
    // bit alone, without checking for ASCII letters, would merge them into one key.
    bag.WriteProperty("\xC4", int16_t{1}, PropertyValue{});
    bag.WriteProperty("\xE4", int16_t{2}, PropertyValue{});
    const ByteArray contents = bag.Contents();

    const auto back = PropertyBag::FromContents(contents);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Keys(), bag.Keys());
    ASSERT_EQ(back->Size(), size_t{kKeys} + 2);
    for (int32_t i = 0; i < kKeys; i += 97) EXPECT_EQ(back->ReadInt32("KEY" + std::to_string(i), -1), i);
    EXPECT_EQ(back->ReadInt16("\xE4", 0), int16_t{2});

    // The last entry ("\xE4": 4 + 1 + 1 + 8 + 2 bytes) renamed to the first key in other case.
    ByteArray repeat(contents.begin(), contents.end() - 16);
    PropertyBag last;
    last.WriteProperty("kEY0", int16_t{2}, PropertyValue{});
    const ByteArray entry = last.Contents();
    // Skipping 12 bytes leaves out the second bag's head. One entry is removed and one added, so
    // the entry count in the first head stays right and the repeated key is the only reason to
    // refuse.
    repeat.insert(repeat.end(), entry.begin() + 12, entry.end());
    EXPECT_FALSE(PropertyBag::FromContents(repeat).has_value());
}

}  // namespace
}  // namespace quillmere::host

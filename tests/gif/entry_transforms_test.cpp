// SPDX-License-Identifier: MIT
// The recolourings of one colour-table entry: grey tones and inverted colours.
#include "gif/entry_transforms.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmere::gif {
namespace {

// Passes each packed entry through GreyEntry and InvertedEntry separately and compares both
// results with fixed values, the case name marking any failure.
TEST(EntryTransforms, GreyIsTheMeanAndInversionTheComplement) {
    struct Case {
        std::string name;
        int32_t entry, grey, inverted;
    };
    // For 0x102030 the mean is (16 + 32 + 48) / 3 = 32, hence 0x20 in all three bytes, while 1 / 3
    // drops to 0.
    const Case cases[] = {
        {"red", 0xFF0000, 0x555555, 0x00FFFF},
        {"bytes 16, 32, 48: the mean", 0x102030, 0x202020, 0xEFDFCF},
        {"rounded down", 0x000001, 0x000000, 0xFFFFFE},
        {"white", 0xFFFFFF, 0xFFFFFF, 0x000000},
        {"bits above the colour are dropped", int32_t(0xFF000000u | 0x030303u), 0x030303, 0xFCFCFC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GreyEntry(c.entry), c.grey);
        EXPECT_EQ(InvertedEntry(c.entry), c.inverted);
    }
}

}  // namespace
}  // namespace quillmere::gif

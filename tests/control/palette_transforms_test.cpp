// SPDX-License-Identifier: MIT
// The demo's grey-tone and inversion transformations: their effect on every table of an
// animation through the control's palette calls.
#include "control/palette_transforms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/control_harness.h"

namespace quillmere::testing {
namespace {

// Frame 1 on the global table, frame 2 with a local table, frame 3 on the global table.
std::vector<uint8_t> TwoTablesGif() {
    GifBuilder gif(1, 1);
    gif.GlobalTable({0x102030, 0xFF0000});
    gif.Image({0, 0, 1, 1, {1}});
    gif.Image({0, 0, 1, 1, {0}, {0x00FF00, 0x336699}});
    gif.Image({0, 0, 1, 1, {0}});
    return gif.Trailer().Bytes();
}

std::vector<std::vector<uint32_t>> Tables(const ucAniGIF& gif) {
    std::vector<std::vector<uint32_t>> tables;
    for (const ColorTable& t : gif.Movie().Tables().ColorTables) {
        tables.emplace_back(t.begin(), t.begin() + t[kColorCountEntry]);
    }
    return tables;
}

TEST(PaletteTransforms, RecolourEveryTableOfTheAnimation) {
    ControlHarness control;
    ASSERT_TRUE(control.Gif.LoadAnimatedGIF_Array(TwoTablesGif()));
    const auto original = Tables(control.Gif);

    control::InvertColours(control.Gif);
    EXPECT_EQ(Tables(control.Gif), (std::vector<std::vector<uint32_t>>{{0xEFDFCF, 0x00FFFF}, {0xFF00FF, 0xCC9966}}));
    control::InvertColours(control.Gif);
    EXPECT_EQ(Tables(control.Gif), original) << "a second inversion undoes the first";

    control::ShowInGreyTones(control.Gif);
    EXPECT_EQ(Tables(control.Gif), (std::vector<std::vector<uint32_t>>{{0x202020, 0x555555}, {0x555555, 0x666666}}));
    Bool16 release = host::kTrue16;
    EXPECT_TRUE(control.Gif.RestoreColorTables(release)) << "grey tones cached the file's tables";
    EXPECT_EQ(Tables(control.Gif), original);
    EXPECT_EQ(control.Gif.Action(), 1) << "still playing";
}

}  // namespace
}  // namespace quillmere::testing

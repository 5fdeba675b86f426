// SPDX-License-Identifier: MIT
// Mirroring: frames, positions, canvas and mask flipped in place to the Mirrored style, at load,
// on a change while stopped, paused or playing, at design time, and around a deferred decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/control_stage.h"

namespace quillmere::testing {
namespace {

using Picture = std::vector<std::string>;

Picture Flip(Picture rows, int32_t style) {
    if (style & 1) {
        for (std::string& row : rows) std::reverse(row.begin(), row.end());
    }
    if (style & 2) std::reverse(rows.begin(), rows.end());
    return rows;
}

std::vector<uint8_t> IndicesOf(const Picture& rows) {
    std::vector<uint8_t> indices;
    for (const std::string& row : rows) {
        for (const char c : row) indices.push_back(uint8_t(c - '0'));
    }
    return indices;
}

// The frame's own rectangle of the strip.
Picture FrameInStrip(const Stage& stage, int32_t frameNumber) {
    const Picture strip = stage.Strip();
    const FrameRecord& frame = stage.Rec().Frames()[size_t(frameNumber - 1)];
    Picture rows;
    for (int32_t y = 0; y < frame.Height; ++y) {
        rows.push_back(strip[size_t(y)].substr(size_t(frame.StripColumn), size_t(frame.Width)));
    }
    return rows;
}

// A 6 x 4 screen: frame 1 covers it with transparent (0) pixels here and there, frame 2 is a
// 3 x 2 patch at (1, 0); both patterns read differently under every flip.
const Picture kFrame1 = {"123450", "234501", "345012", "450123"};
const Picture kFrame2 = {"670", "776"};
std::vector<uint8_t> TwoFrameGif(uint8_t disposal = 1) {
    return FixtureGif(6, 4,
                      {{0, 0, 6, 4, IndicesOf(kFrame1), Gce(disposal, 0)},
                       {1, 0, 3, 2, IndicesOf(kFrame2), Gce(disposal, 0)}});
}

// Frames, positions and strip pixels match the unmirrored frames flipped by style.
void ExpectFramesMirrored(const Stage& stage, int32_t style) {
    const movie::Movie& rec = stage.Rec();
    ASSERT_EQ(rec.Frames().size(), 2u);
    EXPECT_EQ(FrameInStrip(stage, 1), Flip(kFrame1, style));
    EXPECT_EQ(FrameInStrip(stage, 2), Flip(kFrame2, style));
    EXPECT_EQ(rec.Frames()[0].Left, 0);
    EXPECT_EQ(rec.Frames()[0].Top, 0);
    EXPECT_EQ(rec.Frames()[1].Left, (style & 1) ? 2 : 1) << "Left + Width + new Left = ScreenWidth";
    EXPECT_EQ(rec.Frames()[1].Top, (style & 2) ? 2 : 0);
}

TEST(Mirroring, WorkedExampleMovesTheFrameAndReversesItsColumns) {
    Stage stage(100, 1);
    std::vector<uint8_t> columns(30);
    for (size_t i = 0; i < columns.size(); ++i) columns[i] = uint8_t(1 + i % 7);
    ASSERT_TRUE(stage.Load(FixtureGif(100, 1, {{0, 0, 100, 1, std::vector<uint8_t>(100, 1)}, {10, 0, 30, 1, columns, Gce(1)}})));
    const Picture original = FrameInStrip(stage, 2);
    stage.Gif.SetMirrored(1);
    EXPECT_EQ(stage.Rec().Frames()[1].Left, 60);
    EXPECT_EQ(FrameInStrip(stage, 2), Flip(original, 1));
    stage.Gif.SetMirrored(0);
    EXPECT_EQ(stage.Rec().Frames()[1].Left, 10);
    EXPECT_EQ(FrameInStrip(stage, 2), original);
}

// From the style applied at load to another one: only the axes that differ flip, the frames and
// the composed canvas and mask alike.
TEST(Mirroring, ChangeFlipsFramesCanvasAndMaskOnTheAxesThatDiffer) {
    struct Case {
        int32_t from;
        int32_t to;
    };
    const Case cases[] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {3, 1}, {2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        Stage stage(6, 4);
        stage.Gif.SetMirrored(c.from);
        ASSERT_TRUE(stage.Load(TwoFrameGif()));
        ExpectFramesMirrored(stage, c.from);
        stage.Site.PaintNow();
        stage.StepAndPaint();
        ASSERT_TRUE(stage.Rec().MaskBitmap());
        const Picture canvas = stage.Canvas();
        const Picture mask = stage.Mask();
        stage.Site.PropertyChanges.clear();

        stage.Gif.SetMirrored(c.to);
        ExpectFramesMirrored(stage, c.to);
        EXPECT_EQ(stage.Canvas(), Flip(canvas, c.from ^ c.to));
        EXPECT_EQ(stage.Mask(), Flip(mask, c.from ^ c.to));
        EXPECT_EQ(stage.Gif.Mirrored(), c.to);
        EXPECT_EQ(stage.Site.PropertyChanges, (std::vector<std::string>{"Mirrored"}));
    }
}

TEST(Mirroring, IgnoredAndStoredWrites) {
    Stage empty;
    empty.Gif.SetMirrored(1);
    empty.Gif.SetMirrored(1);
    EXPECT_EQ(empty.Site.PropertyChanges, (std::vector<std::string>{"Mirrored", "Mirrored"}))
        << "with nothing loaded even the same value is stored and notified";

    Stage stage(6, 4);
    stage.Gif.SetMirrored(1);
    ASSERT_TRUE(stage.Load(TwoFrameGif()));
    stage.Site.PropertyChanges.clear();
    for (const int32_t value : {1, 4, -1, 32, 33}) {
        SCOPED_TRACE(value);
        stage.Gif.SetMirrored(value);
        EXPECT_EQ(stage.Gif.Mirrored(), 1);
        ExpectFramesMirrored(stage, 1);
        EXPECT_TRUE(stage.Site.PropertyChanges.empty());
    }
}

TEST(Mirroring, PlaybackStateSurvivesTheChange) {
    struct Case {
        std::string name;
        int32_t action;  // set before the write: 0 stop, 1 play, 2 pause
        int refreshes;
    };
    const Case cases[] = {{"stopped", 0, 1}, {"playing", 1, 0}, {"paused", 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage(6, 4);
        ASSERT_TRUE(stage.Load(TwoFrameGif()));
        stage.Gif.SetAction(c.action);
        stage.Loop.Advance(60);
        stage.Loop.ClearArmLog();
        stage.Site.RefreshRequests = 0;
        const int32_t frame = stage.Gif.CurrentFrame();

        stage.Gif.SetMirrored(3);
        EXPECT_EQ(stage.Gif.Action(), c.action);
        EXPECT_EQ(stage.Gif.CurrentFrame(), frame);
        EXPECT_EQ(stage.Site.RefreshRequests, c.refreshes);
        if (c.action == 1) {
            // The frame shown gets its full display time again.
            ASSERT_FALSE(stage.Loop.ArmLog().empty());
            EXPECT_EQ(stage.Loop.ArmLog().back().IntervalMs, 100u);
            EXPECT_EQ(stage.Loop.ArmLog().back().AtMs, 60u);
        } else {
            EXPECT_TRUE(stage.Loop.ArmLog().empty());
        }
    }
}

TEST(Mirroring, DesignTimeFlipsFrameOneOnly) {
    Stage stage(6, 4, false);
    ASSERT_TRUE(stage.Load(TwoFrameGif()));
    stage.Site.RefreshRequests = 0;
    stage.Gif.SetMirrored(1);
    EXPECT_EQ(FrameInStrip(stage, 1), Flip(kFrame1, 1));
    EXPECT_EQ(stage.Rec().Frames()[1].Left, 1) << "frame 2 is not built at design time";
    EXPECT_FALSE(stage.Rec().CanvasBitmap());
    EXPECT_EQ(stage.Site.RefreshRequests, 1);
}

// The deferred decode: frame 1 is mirrored ahead (Mirrored reads style + 32), frames 2..N when
// they are decoded. A write or a new load inside that window loses nothing.
TEST(Mirroring, AroundTheDeferredDecode) {
    struct Case {
        std::string name;
        int32_t delayAnimation;
        int32_t written;  // -1: no write in the window
        bool reload;      // load again inside the window
        int32_t style;    // orientation at the end
        bool playing;
    };
    const Case cases[] = {
        {"decode completes the style", 1, -1, false, 1, true},
        {"write inside the window", 1, 2, false, 2, true},
        {"write inside the window, no automatic start", 2, 3, false, 3, false},
        {"new load inside the window", 1, -1, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage(6, 4);
        stage.Gif.SetMirrored(1);
        ASSERT_TRUE(stage.Load(TwoFrameGif(), c.delayAnimation));
        EXPECT_EQ(stage.Gif.Mirrored(), 1 + 32);
        EXPECT_EQ(FrameInStrip(stage, 1), Flip(kFrame1, 1));
        if (c.reload) {
            ASSERT_TRUE(stage.Load(TwoFrameGif(), c.delayAnimation));
        }
        if (c.written >= 0) stage.Gif.SetMirrored(c.written);
        stage.Loop.Advance(20);
        EXPECT_EQ(stage.Gif.Mirrored(), c.style);
        ExpectFramesMirrored(stage, c.style);
        EXPECT_EQ(stage.Gif.Action() == 1, c.playing);
    }
}

}  // namespace
}  // namespace quillmere::testing

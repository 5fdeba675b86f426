// SPDX-License-Identifier: MIT
// Palette access: which table a FrameIndex names, what GetPalette and SetPalette give and take
// with caller arrays of any bounds, the pause and resume or repaint around them, colours at the
// next paint in both drawing modes, and the colour-table cache and its reset by loads.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "control/control_harness.h"
#include "support/control_stage.h"

namespace quillmere::testing {
namespace {

using host::Int32Array;

constexpr int32_t kRed = 0xFF0000;  // colour-table layout: red in bits 16-23

// A 256-entry table whose entry i is i * 0x010203 (masked to 24 bits): every entry distinct.
RgbTable Ramp256() {
    RgbTable table(256);
    for (uint32_t i = 0; i < 256; ++i) table[i] = (i * 0x010203u) & 0xFFFFFF;
    return table;
}

// 2x1 frames: frame 1 on a 4-colour global table, frame 2 with a 2-colour local table, frame 3
// on the global table again.
std::vector<uint8_t> MixedTablesGif(bool globalTable = true) {
    GifBuilder gif(2, 1);
    if (globalTable) gif.GlobalTable({0x000000, 0xFF0000, 0x00FF00, 0x0000FF});
    gif.Control({1, 10, std::nullopt}).Image({0, 0, 2, 1, {1, 2}, globalTable ? RgbTable{} : RgbTable{0x111111, 0x222222}});
    gif.Control({1, 10, std::nullopt}).Image({0, 0, 2, 1, {0, 1}, {0xAAAAAA, 0xBBBBBB}});
    gif.Control({1, 10, std::nullopt}).Image({0, 0, 2, 1, {3, 0}, globalTable ? RgbTable{} : RgbTable{0x333333, 0x444444}});
    return gif.Trailer().Bytes();
}

// The same with a 256-colour global table.
std::vector<uint8_t> Global256Gif() {
    GifBuilder gif(2, 1);
    gif.GlobalTable(Ramp256());
    gif.Control({1, 10, std::nullopt}).Image({0, 0, 2, 1, {1, 255}});
    gif.Control({1, 10, std::nullopt}).Image({0, 0, 2, 1, {0, 1}, {0xAAAAAA, 0xBBBBBB}});
    return gif.Trailer().Bytes();
}

std::vector<int32_t> Values(const Int32Array& array) {
    return {array.Elements().begin(), array.Elements().end()};
}

std::vector<uint32_t> Colors(const movie::Movie& rec, size_t table, size_t count) {
    const ColorTable& t = rec.Tables().ColorTables.at(table);
    return {t.begin(), t.begin() + static_cast<ptrdiff_t>(count)};
}

// A paused control (nothing ticks), so every call's effect on playback is its own.
struct PausedControl : ControlHarness {
    explicit PausedControl(const std::vector<uint8_t>& gif) {
        Gif.SetDelayAnimation(0);
        EXPECT_TRUE(Gif.LoadAnimatedGIF_Array(gif));
        Gif.SetAction(2);
        ClearRecords();
    }
};

TEST(GetPalette, ChoosesTheTableByFrameIndex) {
    struct Case {
        std::string name;
        bool globalTable;
        int32_t frameIndex;
        bool filled;
        std::vector<int32_t> values;  // when filled: bounds 0..size-1
    };
    const Case cases[] = {
        {"0 is the global table", true, 0, true, {0x000000, kRed, 0x00FF00, 0x0000FF}},
        {"a frame with a local table", true, 2, true, {0xAAAAAA, 0xBBBBBB}},
        {"a frame on the global table has none of its own", true, 1, false, {}},
        {"past the frame count", true, 4, false, {}},
        {"negative", true, -1, false, {}},
        {"0 when the file has local tables only", false, 0, false, {}},
        {"a local table when there is no global one", false, 3, true, {0x333333, 0x444444}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PausedControl control(MixedTablesGif(c.globalTable));
        const std::vector<int32_t> before = {7, 8, 9};
        Int32Array entries = Int32Array::FromValues(before, 5);
        EXPECT_EQ(bool(control.Gif.GetPalette(c.frameIndex, entries)), c.filled);
        if (c.filled) {
            EXPECT_EQ(entries.LowerBound(), 0);
            EXPECT_EQ(Values(entries), c.values);
        } else {
            EXPECT_EQ(entries, Int32Array::FromValues(before, 5)) << "a refused call leaves the array";
        }
        EXPECT_EQ(control.Gif.Action(), 2) << "the paused animation stays paused";
        EXPECT_EQ(control.Site.RefreshRequests, 0) << "reading never repaints";
    }
}

TEST(GetPalette, RefusesAnEmptyControl) {
    ControlHarness control;
    Int32Array entries;
    EXPECT_FALSE(control.Gif.GetPalette(0, entries));
    EXPECT_FALSE(entries.Dimensioned());
}

TEST(SetPalette, WritesTheChosenTableFromTheArraysLowerBound) {
    std::vector<int32_t> ramp(300);
    std::iota(ramp.begin(), ramp.end(), 1000);
    ramp[0] = kRed;
    ramp[1] = -1;  // stored as it stands: the bits above the colour are not masked

    struct Case {
        std::string name;
        int32_t frameIndex;
        Int32Array entries;
        bool written;
        bool repaints;  // every call past the first checks repaints (the control is paused)
    };
    const std::vector<int32_t> first256(ramp.begin(), ramp.begin() + 256);
    const std::vector<int32_t> first255(ramp.begin(), ramp.begin() + 255);
    const Case cases[] = {
        {"256 entries", 0, Int32Array::FromValues(first256), true, true},
        {"300 entries: the first 256 are stored", 0, Int32Array::FromValues(ramp), true, true},
        {"bounds 5 to 260", 0, Int32Array::FromValues(first256, 5), true, true},
        {"negative bounds", 0, Int32Array::FromValues(first256, -128), true, true},
        {"255 entries are too few", 0, Int32Array::FromValues(first255), false, true},
        {"dimensioned but empty", 0, Int32Array(3, 2), false, true},
        {"a frame on the global table", 1, Int32Array::FromValues(first256), false, true},
        {"past the frame count", 3, Int32Array::FromValues(first256), false, true},
        {"never given bounds", 0, Int32Array(), false, false},
        {"negative FrameIndex", -1, Int32Array::FromValues(first256), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PausedControl control(Global256Gif());
        const movie::Movie& rec = control.Gif.Movie();
        const auto tablesBefore = rec.Tables().ColorTables;
        Int32Array entries = c.entries;
        EXPECT_EQ(bool(control.Gif.SetPalette(c.frameIndex, entries)), c.written);
        EXPECT_EQ(entries, c.entries) << "the caller's array is only read";
        EXPECT_EQ(control.Site.RefreshRequests, c.repaints ? 1 : 0);
        EXPECT_EQ(control.Gif.Action(), 2);
        if (!c.written) {
            EXPECT_EQ(rec.Tables().ColorTables, tablesBefore) << "nothing changed";
            continue;
        }
        EXPECT_EQ(rec.Tables().LoadedTable, -1) << "the next draw reloads the table";
        EXPECT_EQ(rec.Tables().ColorTables[0][kColorCountEntry], 256u);
        EXPECT_EQ(rec.Tables().ColorTables[1], tablesBefore[1]) << "the local table is untouched";
        Int32Array readBack;
        ASSERT_TRUE(control.Gif.GetPalette(0, readBack));
        EXPECT_EQ(Values(readBack), first256);
    }
}

TEST(SetPalette, ALocalTableKeepsItsCountAndTheEntriesAboveIt) {
    PausedControl control(MixedTablesGif());
    const movie::Movie& rec = control.Gif.Movie();
    const ColorTable before = rec.Tables().ColorTables.at(1);
    Int32Array entries = Int32Array::FromValues(std::vector<int32_t>{0x123456, 0x654321, 0x777777});
    ASSERT_TRUE(control.Gif.SetPalette(2, entries));
    ColorTable want = before;
    want[0] = 0x123456;
    want[1] = 0x654321;
    EXPECT_EQ(rec.Tables().ColorTables.at(1), want);
    EXPECT_EQ(Colors(rec, 0, 4), (std::vector<uint32_t>{0x000000, 0xFF0000, 0x00FF00, 0x0000FF}));
}

TEST(SetPalette, AGlobalTableTheFileLacksTakesNothingAndSucceeds) {
    PausedControl control(MixedTablesGif(false));
    Int32Array none(0, -1);
    EXPECT_TRUE(control.Gif.SetPalette(0, none));
    EXPECT_EQ(control.Gif.Movie().Tables().ColorTables[0][kColorCountEntry], 0u);
}

TEST(SetPalette, RefusesAnEmptyControl) {
    ControlHarness control;
    Int32Array entries(0, 255);
    EXPECT_FALSE(control.Gif.SetPalette(0, entries));
    EXPECT_EQ(control.Site.RefreshRequests, 0);
}

// A playing animation is paused around the call and resumed after it, whatever the outcome:
// the frame on show then stays for its full display time again, counted from the call, and no
// repaint is asked for. Calls refused before any work leave the timer alone.
TEST(PaletteCalls, PauseAndResumePlayback) {
    struct Case {
        std::string name;
        std::function<bool(ucAniGIF&)> call;
        bool restartsTheFrame;
    };
    const std::vector<int32_t> four = {1, 2, 3, 4};
    const std::vector<int32_t> three = {1, 2, 3};
    const Case cases[] = {
        {"GetPalette of the global table",
         [](ucAniGIF& g) { Int32Array a; return bool(g.GetPalette(0, a)); }, true},
        {"GetPalette of a frame without a table",
         [](ucAniGIF& g) { Int32Array a; return bool(g.GetPalette(1, a)); }, true},
        {"GetPalette past the frame count",
         [](ucAniGIF& g) { Int32Array a; return bool(g.GetPalette(9, a)); }, true},
        {"GetPalette of -1 does not even pause",
         [](ucAniGIF& g) { Int32Array a; return bool(g.GetPalette(-1, a)); }, false},
        {"SetPalette",
         [&](ucAniGIF& g) { auto a = Int32Array::FromValues(four); return bool(g.SetPalette(0, a)); }, true},
        {"SetPalette with too few entries",
         [&](ucAniGIF& g) { auto a = Int32Array::FromValues(three); return bool(g.SetPalette(0, a)); }, true},
        {"SetPalette of an array never given bounds",
         [](ucAniGIF& g) { Int32Array a; return bool(g.SetPalette(0, a)); }, false},
        {"SetPalette of -1 does not even pause",
         [&](ucAniGIF& g) { auto a = Int32Array::FromValues(four); return bool(g.SetPalette(-1, a)); },
         false},
        {"CacheColorTables does not pause", [](ucAniGIF& g) { return bool(g.CacheColorTables()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlHarness control;
        control.Gif.SetDelayAnimation(0);
        ASSERT_TRUE(control.Gif.LoadAnimatedGIF_Array(MixedTablesGif()));  // 100 ms per frame
        ASSERT_EQ(control.Gif.Action(), 1);
        control.Loop.Advance(60);
        control.ClearRecords();
        c.call(control.Gif);
        EXPECT_EQ(control.Gif.Action(), 1) << "never left paused";
        EXPECT_EQ(control.Site.RefreshRequests, 0) << "a resumed animation is not repainted";
        control.Loop.Advance(40);
        EXPECT_EQ(control.Gif.CurrentFrame(), c.restartsTheFrame ? 1 : 2);
        control.Loop.Advance(60);
        EXPECT_EQ(control.Gif.CurrentFrame(), 2);
    }
}

// Inside the window between a load and the 20 ms tick that decodes frames 2..N, Action reads 1
// while nothing plays yet. The palette calls complete that decode first and then look whether
// the animation plays: DelayAnimation 1 then plays, 2 and 3 stay stopped on frame 1 and say so
// once. The cache calls do not pause and leave the decode to its tick. Either way the decode
// runs once and every frame animates when played.
TEST(PaletteCalls, InsideTheDeferredDecodeWindow) {
    struct Call {
        std::string name;
        std::function<bool(ucAniGIF&)> call;
        bool decodesAtOnce;
    };
    const std::vector<int32_t> four = {1, 2, 3, 4};
    const Call calls[] = {
        {"GetPalette", [](ucAniGIF& g) { Int32Array a; return bool(g.GetPalette(0, a)); }, true},
        {"SetPalette", [&](ucAniGIF& g) { auto a = Int32Array::FromValues(four); return bool(g.SetPalette(0, a)); },
         true},
        {"CacheColorTables", [](ucAniGIF& g) { return bool(g.CacheColorTables()); }, false},
        {"CacheColorTables and RestoreColorTables",
         [](ucAniGIF& g) {
             Bool16 keep = host::kFalse16;
             return g.CacheColorTables() && g.RestoreColorTables(keep);
         },
         false},
    };
    for (const int32_t delayAnimation : {1, 2, 3}) {
        for (const Call& c : calls) {
            SCOPED_TRACE("DelayAnimation " + std::to_string(delayAnimation) + ", " + c.name);
            const bool starts = delayAnimation == 1;
            ControlHarness control;
            control.Gif.SetDelayAnimation(delayAnimation);
            ASSERT_TRUE(control.Gif.LoadAnimatedGIF_Array(MixedTablesGif()));  // 100 ms per frame
            ASSERT_EQ(control.Gif.Action(), 1);  // the decode is owed
            control.ClearRecords();
            EXPECT_TRUE(c.call(control.Gif));

            EXPECT_EQ(control.Gif.Action(), c.decodesAtOnce && !starts ? 0 : 1);
            control.Loop.Advance(20);  // the decode's tick, when it is still armed
            EXPECT_EQ(control.Gif.Action(), starts ? 1 : 0);
            EXPECT_EQ(control.Gif.CurrentFrame(), 1);
            if (starts) {
                EXPECT_TRUE(control.Site.Events.empty()) << "playback starts without an event";
            } else {
                ASSERT_EQ(control.Site.Events.size(), 1u);
                const auto& args = std::get<host::FrameChangedArgs>(control.Site.Events[0].Args);
                EXPECT_EQ(args.FrameIndex, 1);
                EXPECT_EQ(args.viaTimer, host::kFalse16);
                control.Loop.Advance(1000);
                EXPECT_EQ(control.Gif.CurrentFrame(), 1) << "stopped on frame 1";
                EXPECT_EQ(control.Site.Events.size(), 1u);
                control.Gif.SetAction(1);
            }
            for (const int32_t frame : {2, 3}) {
                control.Loop.Advance(100);
                EXPECT_EQ(control.Gif.CurrentFrame(), frame);
            }
            EXPECT_EQ(control.Gif.Mirrored(), 0) << "every frame was decoded and given its orientation";
        }
    }
}

// The new colours show at the next paint, with no decoding, in both drawing modes; a frame's
// local table recolours that frame only, the global table every frame that uses it.
TEST(PaletteCalls, NewColoursShowAtTheNextPaint) {
    struct Case {
        std::string name;
        uint8_t disposal;  // 2 everywhere: direct from the strip; 1: through the canvas
        bool canvas;
    };
    for (const Case& c : {Case{"direct", 2, false}, Case{"canvas", 1, true}}) {
        SCOPED_TRACE(c.name);
        Stage stage(2, 1);
        ASSERT_TRUE(stage.Load(FixtureGif(2, 1,
                                          {{0, 0, 2, 1, Pixels({"12"}), Gce(c.disposal)},
                                           {0, 0, 2, 1, Pixels({"01"}), Gce(c.disposal), {0, 0x0000FF}},
                                           {0, 0, 2, 1, Pixels({"21"}), Gce(c.disposal)}})));
        ASSERT_EQ(bool(stage.Rec().CanvasBitmap()), c.canvas);
        stage.Gif.SetAction(0);  // stopped on frame 1
        stage.Site.PaintNow();
        ASSERT_EQ(stage.Screen(2, 1), (std::vector<std::string>{"12"}));
        const auto stripBefore = stage.Strip();

        Int32Array global;
        ASSERT_TRUE(stage.Gif.GetPalette(0, global));
        std::swap(global[1], global[2]);  // red and green change places
        stage.Site.RefreshRequests = 0;
        ASSERT_TRUE(stage.Gif.SetPalette(0, global));
        EXPECT_EQ(stage.Site.RefreshRequests, 1);
        stage.Site.PaintNow();
        EXPECT_EQ(stage.Screen(2, 1), (std::vector<std::string>{"21"}));
        stage.Site.PaintNow();
        EXPECT_EQ(stage.Screen(2, 1), (std::vector<std::string>{"21"})) << "a repeated paint";

        Int32Array local;
        ASSERT_TRUE(stage.Gif.GetPalette(2, local));
        local[1] = 0xFFFF00;  // frame 2's blue becomes yellow (fixture colour 4)
        ASSERT_TRUE(stage.Gif.SetPalette(2, local));
        stage.StepAndPaint();
        EXPECT_EQ(stage.Screen(2, 1), (std::vector<std::string>{".4"})) << "frame 2, local table";
        stage.StepAndPaint();
        EXPECT_EQ(stage.Screen(2, 1), (std::vector<std::string>{"12"})) << "frame 3, global table";
        EXPECT_EQ(stage.Strip(), stripBefore) << "no index changed: nothing was decoded";
    }
}

TEST(ColorTableCache, HoldsOneCopyUntilReleased) {
    PausedControl control(MixedTablesGif());
    const movie::Movie& rec = control.Gif.Movie();
    const auto original = rec.Tables().ColorTables;
    const auto recolour = [&](int32_t value) {
        Int32Array entries = Int32Array::FromValues(std::vector<int32_t>(4, value));
        ASSERT_TRUE(control.Gif.SetPalette(0, entries));
    };
    Bool16 keep = host::kFalse16;
    Bool16 release = host::kTrue16;

    EXPECT_FALSE(control.Gif.RestoreColorTables(keep)) << "nothing cached yet";
    EXPECT_TRUE(control.Gif.CacheColorTables());
    recolour(0x010101);
    EXPECT_FALSE(control.Gif.CacheColorTables()) << "the first copy stays";
    EXPECT_EQ(rec.Cache().ColorTables, original);

    control.ClearRecords();
    EXPECT_TRUE(control.Gif.RestoreColorTables(keep));
    EXPECT_EQ(rec.Tables().ColorTables, original);
    EXPECT_EQ(rec.Tables().LoadedTable, -1);
    EXPECT_EQ(control.Site.RefreshRequests, 0) << "a restore neither pauses nor repaints";

    recolour(0x020202);
    EXPECT_TRUE(control.Gif.RestoreColorTables(release));
    EXPECT_EQ(rec.Tables().ColorTables, original);
    EXPECT_EQ(int(rec.CacheValid()), 0);
    EXPECT_FALSE(control.Gif.RestoreColorTables(keep)) << "released";
    EXPECT_TRUE(control.Gif.CacheColorTables()) << "and can be filled again";
}

TEST(ColorTableCache, EveryLoadEmptiesIt) {
    struct Case {
        std::string name;
        bool loadedFirst;
        std::vector<uint8_t> next;
    };
    const Case cases[] = {
        {"another GIF", true, MixedTablesGif(false)},
        {"a failed load", true, {'G', 'I', 'F', '8', '9', 'a', 1}},
        {"cached while empty, then a load", false, MixedTablesGif()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlHarness control;
        if (c.loadedFirst) {
            ASSERT_TRUE(control.Gif.LoadAnimatedGIF_Array(MixedTablesGif()));
        }
        ASSERT_TRUE(control.Gif.CacheColorTables());
        control.Gif.LoadAnimatedGIF_Array(c.next);
        Bool16 release = host::kTrue16;
        EXPECT_FALSE(control.Gif.RestoreColorTables(release));
    }
}

// A playing animation shows restored colours at its next frame: the restore leaves its timer.
TEST(ColorTableCache, RestoreLeavesPlaybackRunning) {
    ControlHarness control;
    control.Gif.SetDelayAnimation(0);
    ASSERT_TRUE(control.Gif.LoadAnimatedGIF_Array(MixedTablesGif()));
    ASSERT_TRUE(control.Gif.CacheColorTables());
    control.Loop.Advance(60);
    Bool16 release = host::kTrue16;
    ASSERT_TRUE(control.Gif.RestoreColorTables(release));
    control.Loop.Advance(40);
    EXPECT_EQ(control.Gif.CurrentFrame(), 2);
}

}  // namespace
}  // namespace quillmere::testing

// SPDX-License-Identifier: MIT
// Saving the control's settings in a property bag and reading them back: keys, order, types,
// default elision, the raw reading rules and the reload of the saved GIF.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "control/control_harness.h"
#include "platform/picture.h"
#include "support/playback_fixture.h"

namespace quillmere::testing {
namespace {

using Keys = std::vector<std::string>;

// Each frame fills the 6 x 4 screen with index 1, hence the 24 indices. The frames are all alike,
// so tests tell one of these GIFs from another by its frame count, its loop count or its size.
std::vector<uint8_t> LoopingGif(uint16_t loops, int frames = 2) {
    GifBuilder b(6, 4);
    b.GlobalTable({0x000000, 0xFFFFFF}).Loop(loops);
    for (int i = 0; i < frames; ++i) b.Control({1, 5, std::nullopt}).Image({0, 0, 6, 4, std::vector<uint8_t>(24, 1)});
    return b.Trailer().Bytes();
}

// An empty control still writes "GIF", while every setting left at its default is elided.
TEST(PropertyPersistence, DefaultsStoreOnlyTheBytes) {
    ControlHarness h(/*runMode=*/false);
    host::PropertyBag bag;
    h.Gif.WriteProperties(bag);
    EXPECT_EQ(bag.Keys(), Keys{"GIF"});
    // The fallback of one byte differs from the expected empty array, so this passes only if the
    // key is stored with an empty value; a missing key would hand back the 0x01.
    EXPECT_EQ(bag.ReadBytes("GIF", {0x01}), host::ByteArray{});
}

// Every setting gets a value other than its writing default, since one left at its default would
// drop out of the key list. The first half checks what is stored, the second that a new control
// built from the same bag takes it all back.
TEST(PropertyPersistence, EveryKeyInOrderWithItsType) {
    ControlHarness h(/*runMode=*/false);
    const std::vector<uint8_t> gif = LoopingGif(0);
    ASSERT_TRUE(h.Gif.LoadAnimatedGIF_Array(gif));
    const PictureRef icon = platform::Picture::FromGifBytes(gif);
    h.Gif.SetMinFrameDelay(45);
    h.Gif.SetStretch(3);
    // Set after the GIF is loaded, because a load brings the file's own loop count, here 0.
    // Reading keeps the same order.
    h.Gif.SetLoops(1000);
    h.Gif.SetDelayAnimation(2);
    h.Gif.SetMirrored(1);
    h.Gif.SetMouseIcon(icon);
    h.Gif.SetMousePointer(99);
    h.Gif.SetEnabled(host::kFalse16);
    h.Gif.SetOffsetX(-4);
    h.Gif.SetOffsetY(9);
    h.Gif.SetSolidBkgColor(host::OleColor{0x00FF00});
    h.Gif.SetSolidBkgColorUsed(host::kTrue16);
    h.Gif.SetSteppedDelay(70);

    host::PropertyBag bag;
    h.Gif.WriteProperties(bag);
    // The keys are compared as a sequence, so a change in the order of writing fails here just as
    // a missing key does.
    EXPECT_EQ(bag.Keys(), (Keys{"GIF", "Delay", "Stretch", "Loops", "DelayLoad", "Mirror", "MouseIcon", "MousePointer",
                                "Enabled", "OffsetX", "OffsetY", "BkgFill", "BkgUsed", "StepDelay"}));
    // Returns the stored variant unconverted. std::get throws when the alternative held is another
    // one, so each check below pins the stored type as well as the value: Delay and MousePointer
    // are 16-bit, Loops and Mirror 32-bit.
    auto stored = [&](std::string_view key) { return bag.ReadProperty(key, std::monostate{}); };
    EXPECT_EQ(std::get<host::ByteArray>(stored("GIF")), gif);
    EXPECT_EQ(std::get<int16_t>(stored("Delay")), 45);
    EXPECT_EQ(std::get<int32_t>(stored("Loops")), 1000);
    EXPECT_EQ(std::get<int32_t>(stored("Mirror")), 1);
    EXPECT_EQ(std::get<int16_t>(stored("MousePointer")), 99);
    EXPECT_EQ(std::get<Bool16>(stored("Enabled")), host::kFalse16);
    EXPECT_EQ(std::get<int32_t>(stored("BkgFill")), 0x00FF00);
    EXPECT_EQ(std::get<Bool16>(stored("BkgUsed")), host::kTrue16);
    EXPECT_EQ(std::get<PictureRef>(stored("MouseIcon")), icon);

    // The harness hands the bag to the control while it is being constructed, so everything below
    // was set by reading and not through a setter.
    ControlHarness back(/*runMode=*/true, host::ContainerUnit::Pixels, 100, 100, &bag);
    const ucAniGIF& g = back.Gif;
    EXPECT_EQ(g.FrameCount(), 2);
    EXPECT_EQ(g.MinFrameDelay(), 45);
    EXPECT_EQ(g.Stretch(), 3);
    EXPECT_EQ(g.Loops(), 1000);
    // The file itself says 0, so 1000 here shows that the stored count also resets the loops still
    // to be played.
    EXPECT_EQ(g.LoopsRemaining(), 1000);
    EXPECT_EQ(g.DelayAnimation(), 2);
    EXPECT_EQ(g.OffsetX(), -4);
    EXPECT_EQ(g.OffsetY(), 9);
    EXPECT_EQ(g.SolidBkgColor(), host::OleColor{0x00FF00});
    EXPECT_EQ(g.SolidBkgColorUsed(), host::kTrue16);
    EXPECT_EQ(g.SteppedDelay(), 70);
    EXPECT_EQ(g.Enabled(), host::kFalse16);
    EXPECT_EQ(g.MousePointer(), 99);
    EXPECT_EQ(g.MouseIcon(), icon);
    EXPECT_TRUE(back.Site.PropertyChanges.empty()) << "reading notifies nothing";
}

// Stored values go in as they are: the setters' ranges do not apply, except a DelayLoad of -1.
TEST(PropertyPersistence, ReadingTakesValuesRaw) {
    // Read widens each getter's result to int32_t, so that one table can cover settings of
    // different types.
    struct Case {
        const char* Key;
        host::PropertyValue Value;
        std::function<int32_t(const ucAniGIF&)> Read;
        int32_t Want;
    };
    // The three spellings of "Delay" carry different values, 5, 45 and 46, so each row proves that
    // its own spelling was found: keys match regardless of case. A DelayLoad of -1 comes back as
    // 1, whereas 3, -5 and the rest come back unchanged.
    const Case cases[] = {
        {"Delay", int16_t{5}, [](const ucAniGIF& g) { return g.MinFrameDelay(); }, 5},
        {"delay", int16_t{45}, [](const ucAniGIF& g) { return g.MinFrameDelay(); }, 45},
        {"DELAY", int16_t{46}, [](const ucAniGIF& g) { return g.MinFrameDelay(); }, 46},
        {"Stretch", int32_t{7}, [](const ucAniGIF& g) { return g.Stretch(); }, 7},
        {"DelayLoad", int32_t{-1}, [](const ucAniGIF& g) { return g.DelayAnimation(); }, 1},
        {"DelayLoad", int32_t{3}, [](const ucAniGIF& g) { return g.DelayAnimation(); }, 3},
        {"Mirror", int32_t{2}, [](const ucAniGIF& g) { return g.Mirrored(); }, 2},
        {"StepDelay", int32_t{-5}, [](const ucAniGIF& g) { return g.SteppedDelay(); }, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Key));
        host::PropertyBag bag;
        // An empty default equals no typed value, so elision cannot drop the entry, whatever the
        // row holds.
        bag.WriteProperty(c.Key, c.Value, std::monostate{});
        ControlHarness h(/*runMode=*/false, host::ContainerUnit::Pixels, 100, 100, &bag);
        EXPECT_EQ(c.Read(h.Gif), c.Want);
    }
}

// The settings are read before the stored GIF loads, so the load builds with them: the frames
// come out mirrored, and all at once.
TEST(PropertyPersistence, SettingsAreInPlaceBeforeTheStoredGifLoads) {
    host::PropertyBag bag;
    // The bytes go into the bag ahead of the settings, which must not matter: the control looks
    // entries up by key and picks its own order.
    bag.WriteProperty("GIF", host::ByteArray(AnimationGif({10, 10})), std::monostate{});
    bag.WriteProperty("Mirror", int32_t{1}, int32_t{0});
    // 1 is the writing default for this key, so 0 is stored. If it were applied only after the
    // load, frame 2 would still be waiting in DataBlocks.
    bag.WriteProperty("DelayLoad", int32_t{0}, int32_t{1});
    ControlHarness h(/*runMode=*/true, host::ContainerUnit::Pixels, 100, 100, &bag);
    ASSERT_EQ(h.Gif.FrameCount(), 2);
    EXPECT_EQ(FramePicture(h.Gif, 1), "01/00") << "frame 1 built mirrored";
    EXPECT_TRUE(h.Gif.Movie().DataBlocks().empty()) << "no frame left for a deferred decode";
    EXPECT_EQ(FramePicture(h.Gif, 2), "02/00") << "frame 2 built mirrored";
}

// "Loops" is read after the load, with the file's count as its default, and only when it loaded.
TEST(PropertyPersistence, LoopCountAfterTheLoad) {
    {
        SCOPED_TRACE("no key: the file's count");
        host::PropertyBag bag;
        bag.WriteProperty("GIF", host::ByteArray(LoopingGif(5)), std::monostate{});
        ControlHarness h(true, host::ContainerUnit::Pixels, 100, 100, &bag);
        EXPECT_EQ(h.Gif.Loops(), 5);
    }
    {
        SCOPED_TRACE("loop forever is the writing default, so the file's count comes back");
        ControlHarness design(false);
        ASSERT_TRUE(design.Gif.LoadAnimatedGIF_Array(LoopingGif(5)));
        // 0 replaces the file's 5 in the control but equals the writing default, so no key is
        // written. On reading, the default is the file's count, and 5 returns.
        design.Gif.SetLoops(0);
        host::PropertyBag bag;
        design.Gif.WriteProperties(bag);
        EXPECT_FALSE(bag.Contains("Loops"));
        ControlHarness back(false, host::ContainerUnit::Pixels, 100, 100, &bag);
        EXPECT_EQ(back.Gif.Loops(), 5);
    }
    {
        SCOPED_TRACE("a stored count without a usable GIF");
        host::PropertyBag bag;
        bag.WriteProperty("Loops", int32_t{7}, int32_t{0});
        // Three bytes are too few to load. The stored 7 is then not taken, and the count stays at
        // the 0 of an empty control.
        bag.WriteProperty("GIF", host::ByteArray{'G', 'I', 'F'}, std::monostate{});
        ControlHarness h(true, host::ContainerUnit::Pixels, 100, 100, &bag);
        EXPECT_EQ(h.Gif.Loops(), 0);
        EXPECT_EQ(h.Gif.CurrentFrame(), 0);
    }
}

// A picture assigned at design time has to keep its original file bytes: the bag must return them
// unchanged, with all four frames and the loop count of 3.
TEST(PropertyPersistence, DesignTimePictureSurvivesSaving) {
    const std::vector<uint8_t> gif = LoopingGif(3, 4);
    ControlHarness design(false);
    design.Gif.SetAnimatedGIF(platform::Picture::FromGifBytes(gif));
    host::PropertyBag bag;
    design.Gif.WriteProperties(bag);
    EXPECT_EQ(bag.ReadBytes("gif", {}), gif);

    ControlHarness back(false, host::ContainerUnit::Pixels, 100, 100, &bag);
    EXPECT_EQ(back.Gif.FrameCount(), 4);
    EXPECT_EQ(back.Gif.Loops(), 3);
    EXPECT_EQ(back.Gif.Movie().ScreenWidth(), 6);
}

// Noise frames of 256 colours compress to more than a byte a pixel: a saved GIF of several MB.
std::vector<uint8_t> LargeNoiseGif(uint16_t widthPx, uint16_t heightPx, int frames) {
    RgbTable colors(256);
    // A grey ramp: entry 0x80 becomes 0x808080. All 256 entries are distinct.
    for (uint32_t k = 0; k < 256; ++k) colors[k] = k * 0x010101u;
    GifBuilder b(widthPx, heightPx);
    b.GlobalTable(colors).Loop(2);
    // The fixed seed makes the noise, and so the GIF's bytes, the same on every run.
    std::mt19937 random(7);
    for (int i = 0; i < frames; ++i) {
        // Widening before the multiplication keeps the product out of int, which two large 16-bit
        // sides could overflow.
        std::vector<uint8_t> indices(size_t(widthPx) * heightPx);
        // The cast keeps the low eight bits, so each value is a valid index into the 256 colours.
        for (uint8_t& index : indices) index = uint8_t(random());
        b.Control({1, 4, std::nullopt}).Image({0, 0, widthPx, heightPx, indices});
    }
    return b.Trailer().Bytes();
}

// What a form saves goes through the bag's serialised form and comes back as the same control,
// and saving that control again gives the same bytes.
TEST(PropertyPersistence, SavedSettingsRoundTripThroughTheSerialisedForm) {
    struct Case {
        const char* Name;
        std::vector<uint8_t> Gif;
        int32_t Frames;
        size_t MinBytes;
    };
    // Three frames of 1200 x 1000 are 3,600,000 pixels; at over a byte a pixel they exceed the
    // 3,145,728 bytes asked for.
    const Case cases[] = {
        {"a small GIF", LoopingGif(6, 3), 3, 0},
        {"a GIF of several MB", LargeNoiseGif(1200, 1000, 3), 3, size_t{3} << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Guards the test itself: if the noise compressed better than expected, the large case
        // would no longer exercise a large value.
        ASSERT_GE(c.Gif.size(), c.MinBytes);
        ControlHarness design(/*runMode=*/false);
        ASSERT_TRUE(design.Gif.LoadAnimatedGIF_Array(c.Gif));
        design.Gif.SetMinFrameDelay(70);
        design.Gif.SetStretch(0);
        // 4 differs from the counts in both files, 6 and 2, so the count read back can only come
        // from the bag.
        design.Gif.SetLoops(4);
        design.Gif.SetOffsetX(-2);
        design.Gif.SetMouseIcon(platform::Picture::FromGifBytes(LoopingGif(0, 1)));
        host::PropertyBag saved;
        design.Gif.WriteProperties(saved);
        const host::ByteArray contents = saved.Contents();

        std::optional<host::PropertyBag> reopened = host::PropertyBag::FromContents(contents);
        ASSERT_TRUE(reopened);
        // The control is given a pointer to the bag inside the optional, so reopened is declared
        // first and outlives it.
        ControlHarness run(/*runMode=*/true, host::ContainerUnit::Pixels, 100, 100, &*reopened);
        EXPECT_EQ(run.Gif.FrameCount(), c.Frames);
        EXPECT_EQ(run.Gif.Movie().ScreenWidth(), design.Gif.Movie().ScreenWidth());
        EXPECT_EQ(run.Gif.MinFrameDelay(), 70);
        EXPECT_EQ(run.Gif.Loops(), 4);
        EXPECT_EQ(run.Gif.LoopsRemaining(), 4);
        EXPECT_EQ(run.Gif.OffsetX(), -2);
        ASSERT_NE(run.Gif.MouseIcon(), nullptr);
        // The icon has been through bytes and back, so its size is compared here, not the
        // reference to the picture that was set.
        EXPECT_EQ(run.Gif.MouseIcon()->Bytes().size(), LoopingGif(0, 1).size());
        EXPECT_TRUE(reopened->ReadErrors().empty());

        ControlHarness designAgain(/*runMode=*/false, host::ContainerUnit::Pixels, 100, 100, &*reopened);
        host::PropertyBag savedAgain;
        designAgain.Gif.WriteProperties(savedAgain);
        // Comparing the whole serialised form also covers settings without a check of their own
        // above, such as the Stretch of 0.
        EXPECT_TRUE(savedAgain.Contents() == contents) << "saving the reopened form changes it";
    }
}

// A saved value of the wrong type is refused and reported to the host through the bag; the
// control takes every other setting and ends loaded or empty, as its GIF allows.
TEST(PropertyPersistence, ValuesOfTheWrongTypeAreReportedAndSkipped) {
    struct Case {
        const char* Name;
        const char* Key;
        host::PropertyValue Value;
        int32_t WantFrames;
    };
    // 70000 is a number but exceeds the 16-bit maximum of 32767, so it is refused like a wrong
    // type. Only the two "GIF" rows expect no frames; a bad setting must not stop the load.
    const Case cases[] = {
        {"GIF as a number", "GIF", int32_t{47}, 0},
        {"GIF as a picture", "GIF", PictureRef(platform::Picture::FromGifBytes(LoopingGif(0, 1))), 0},
        {"Delay as bytes", "Delay", host::ByteArray{1, 2}, 2},
        {"Delay out of 16 bits", "Delay", int32_t{70000}, 2},
        {"Loops as bytes", "Loops", host::ByteArray{3}, 2},
        {"MouseIcon as a number", "MouseIcon", int32_t{1}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        host::PropertyBag bag;
        bag.WriteProperty("GIF", host::ByteArray(LoopingGif(5)), std::monostate{});
        bag.WriteProperty("Stretch", int32_t{3}, int32_t{1});
        // Written last, so in the "GIF" rows it replaces the good bytes stored above; in the
        // others it adds an entry beside them.
        bag.WriteProperty(c.Key, c.Value, std::monostate{});
        ControlHarness h(/*runMode=*/true, host::ContainerUnit::Pixels, 100, 100, &bag);
        ASSERT_EQ(bag.ReadErrors().size(), 1u);
        EXPECT_EQ(bag.ReadErrors()[0].Key, c.Key);
        // Looks only for "not ", leaving the rest of the message free to change.
        EXPECT_NE(bag.ReadErrors()[0].Reason.find("not "), std::string::npos) << bag.ReadErrors()[0].Reason;
        EXPECT_EQ(h.Gif.FrameCount(), c.WantFrames);
        EXPECT_EQ(h.Gif.Stretch(), 3) << "the other settings are taken";
        EXPECT_EQ(h.Gif.MinFrameDelay(), 50) << "a refused value leaves the setting as it was";
        // A refused "Loops" falls back to the file's 5. With the GIF refused nothing loads, and
        // the count stays 0.
        EXPECT_EQ(h.Gif.Loops(), c.WantFrames != 0 ? 5 : 0);
    }
}

// Damaged saved data never takes the control down: a serialised form cut or altered anywhere is
// refused whole or read as a bag, and damaged GIF bytes in a sound bag leave the control loaded
// or exactly empty.
TEST(PropertyPersistence, DamagedSavedDataLeavesTheControlLoadedOrEmpty) {
    const std::vector<uint8_t> gif = LoopingGif(5, 3);
    host::PropertyBag saved;
    saved.WriteProperty("GIF", host::ByteArray(gif), std::monostate{});
    saved.WriteProperty("Delay", int16_t{80}, int16_t{50});
    const host::ByteArray contents = saved.Contents();

    // CurrentFrame decides which state is claimed, and the other getters must agree with it; a
    // half-loaded control, say with no current frame but a width, fails.
    const auto expectLoadedOrEmpty = [](ucAniGIF& g) {
        if (g.CurrentFrame() != 0) {
            EXPECT_GE(g.FrameCount(), 1);
            EXPECT_GT(g.ActualWidth(), 0);
        } else {
            EXPECT_EQ(g.FrameCount(), 0);
            EXPECT_EQ(g.ActualWidth(), 0);
            EXPECT_EQ(g.Loops(), 0);
        }
    };
    // Starts with an empty input and stops short of the full length, so each prefix tried is
    // incomplete and must be refused.
    for (size_t cut = 0; cut < contents.size(); cut += 7) {
        SCOPED_TRACE("serialised form cut to " + std::to_string(cut) + " bytes");
        EXPECT_FALSE(host::PropertyBag::FromContents(std::span(contents).first(cut)));
    }
    for (size_t at = 0; at < contents.size(); at += 5) {
        SCOPED_TRACE("serialised byte " + std::to_string(at) + " altered");
        host::ByteArray altered = contents;
        // XOR with a nonzero value changes the byte whatever it was: 0x47 becomes 0x1D. The copy
        // is made afresh each round, so just one byte differs from the sound form.
        altered[at] ^= 0x5A;
        std::optional<host::PropertyBag> bag = host::PropertyBag::FromContents(altered);
        // Refusal is one accepted outcome. A change inside a stored value may still leave a
        // readable bag, and then the control has to cope with it.
        if (!bag) continue;
        ControlHarness h(/*runMode=*/true, host::ContainerUnit::Pixels, 100, 100, &*bag);
        expectLoadedOrEmpty(h.Gif);
    }
    // The cuts fall after the 6-byte signature, after the 7-byte screen descriptor that follows
    // it, midway, and just before the one-byte trailer.
    for (size_t cut : {size_t{6}, size_t{13}, gif.size() / 2, gif.size() - 1}) {
        SCOPED_TRACE("GIF cut to " + std::to_string(cut) + " bytes");
        host::PropertyBag bag;
        bag.WriteProperty("GIF", host::ByteArray(gif.begin(), gif.begin() + ptrdiff_t(cut)), std::monostate{});
        ControlHarness h(/*runMode=*/true, host::ContainerUnit::Pixels, 100, 100, &bag);
        expectLoadedOrEmpty(h.Gif);
        EXPECT_TRUE(bag.ReadErrors().empty()) << "bytes that are no GIF are no bag error";
    }
}

}  // namespace
}  // namespace quillmere::testing

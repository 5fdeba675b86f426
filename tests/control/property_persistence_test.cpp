// Saving the control's settings in a property bag and reading them back: keys, order, types,
// default elision, the raw reading rules and the reload of the saved GIF.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "control/control_harness.h"
#include "platform/picture.h"

namespace quillmere::testing {
namespace {

using Keys = std::vector<std::string>;

std::vector<uint8_t> LoopingGif(uint16_t loops, int frames = 2) {
    GifBuilder b(6, 4);
    b.GlobalTable({0x000000, 0xFFFFFF}).Loop(loops);
    for (int i = 0; i < frames; ++i) b.Control({1, 5, std::nullopt}).Image({0, 0, 6, 4, std::vector<uint8_t>(24, 1)});
    return b.Trailer().Bytes();
}

TEST(PropertyPersistence, DefaultsStoreOnlyTheBytes) {
    ControlHarness h(/*runMode=*/false);
    host::PropertyBag bag;
    h.Gif.WriteProperties(bag);
    EXPECT_EQ(bag.Keys(), Keys{"GIF"});
    EXPECT_EQ(bag.ReadBytes("GIF", {0x01}), host::ByteArray{});
}

TEST(PropertyPersistence, EveryKeyInOrderWithItsType) {
    ControlHarness h(/*runMode=*/false);
    const std::vector<uint8_t> gif = LoopingGif(0);
    ASSERT_TRUE(h.Gif.LoadAnimatedGIF_Array(gif));
    const PictureRef icon = platform::Picture::FromGifBytes(gif);
    h.Gif.SetMinFrameDelay(45);
    h.Gif.SetStretch(3);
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
    EXPECT_EQ(bag.Keys(), (Keys{"GIF", "Delay", "Stretch", "Loops", "DelayLoad", "Mirror", "MouseIcon", "MousePointer",
                                "Enabled", "OffsetX", "OffsetY", "BkgFill", "BkgUsed", "StepDelay"}));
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

    ControlHarness back(/*runMode=*/true, host::ContainerUnit::Pixels, 100, 100, &bag);
    const ucAniGIF& g = back.Gif;
    EXPECT_EQ(g.FrameCount(), 2);
    EXPECT_EQ(g.MinFrameDelay(), 45);
    EXPECT_EQ(g.Stretch(), 3);
    EXPECT_EQ(g.Loops(), 1000);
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
    struct Case {
        const char* Key;
        host::PropertyValue Value;
        std::function<int32_t(const ucAniGIF&)> Read;
        int32_t Want;
    };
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
        bag.WriteProperty(c.Key, c.Value, std::monostate{});
        ControlHarness h(/*runMode=*/false, host::ContainerUnit::Pixels, 100, 100, &bag);
        EXPECT_EQ(c.Read(h.Gif), c.Want);
    }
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
        bag.WriteProperty("GIF", host::ByteArray{'G', 'I', 'F'}, std::monostate{});
        ControlHarness h(true, host::ContainerUnit::Pixels, 100, 100, &bag);
        EXPECT_EQ(h.Gif.Loops(), 0);
        EXPECT_EQ(h.Gif.CurrentFrame(), 0);
    }
}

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
    EXPECT_EQ(back.Gif.Record().ScreenWidth, 6);
}

}  // namespace
}  // namespace quillmere::testing

// SPDX-License-Identifier: MIT
// The control's public surface: values at creation, what each setter stores and notifies, mouse
// forwarding into container units, the hit test and termination.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "control/control_harness.h"
#include "platform/picture.h"

namespace quillmere::testing {
namespace {

using Names = std::vector<std::string>;

TEST(ControlSurface, ValuesAtCreation) {
    ControlHarness h;
    const ucAniGIF& g = h.Gif;
    EXPECT_EQ(g.MinFrameDelay(), 50);
    EXPECT_EQ(g.Stretch(), 1);
    EXPECT_EQ(g.DelayAnimation(), 1);
    EXPECT_EQ(g.Loops(), 0);
    EXPECT_EQ(g.FrameCount(), 0);
    EXPECT_EQ(g.CurrentFrame(), 0);
    EXPECT_EQ(g.LoopsRemaining(), 0);
    EXPECT_EQ(g.Action(), 0);
    EXPECT_EQ(g.Mirrored(), 0);
    EXPECT_EQ(g.SteppedDelay(), 0);
    EXPECT_EQ(g.OffsetX(), 0);
    EXPECT_EQ(g.SolidBkgColor(), host::OleColor{0});
    EXPECT_EQ(g.SolidBkgColorUsed(), host::kFalse16);
    EXPECT_EQ(g.Enabled(), host::kTrue16);
    EXPECT_EQ(g.MousePointer(), 0);
    EXPECT_EQ(g.AnimatedGIF(), nullptr);
    // The design-time outline pen: dotted, in the window-frame system colour.
    EXPECT_EQ(h.Site.DrawStyle(), 2);
    EXPECT_EQ(h.Site.ForeColor(), host::OleColor::System(6));
    // The harness records from the moment the control is placed and nothing is cleared here, so
    // this shows that filling in the defaults notifies nobody.
    EXPECT_TRUE(h.Site.PropertyChanges.empty());
}

// One row runs as Before, clearing of the records, Set, then Read. Read turns the property into an
// int32_t so that one table can hold them all. An empty Notified alone does not tell a silent
// store from a refused value; Want does.
struct SetterCase {
    const char* Name;
    std::function<void(ControlHarness&)> Before;  // puts the control in the starting state
    std::function<void(ucAniGIF&)> Set;
    std::function<int32_t(const ControlHarness&)> Read;
    int32_t Want;
    Names Notified;
};

// The setters treat a bad value in different ways: MinFrameDelay pulls it into 10 to 32700,
// SteppedDelay turns a negative one into 0, and DelayAnimation, Stretch and Mirrored drop it and
// keep what they had.
TEST(ControlSurface, SettersClampIgnoreAndNotify) {
    auto none = [](ControlHarness&) {};
    auto loopsAre3 = [](ControlHarness& h) { h.Gif.SetLoops(3); };
    auto minDelay = [](const ControlHarness& h) { return h.Gif.MinFrameDelay(); };
    auto loops = [](const ControlHarness& h) { return h.Gif.Loops(); };
    auto delayMode = [](const ControlHarness& h) { return h.Gif.DelayAnimation(); };
    auto stepped = [](const ControlHarness& h) { return h.Gif.SteppedDelay(); };
    auto stretch = [](const ControlHarness& h) { return h.Gif.Stretch(); };
    auto pointer = [](const ControlHarness& h) { return h.Gif.MousePointer(); };
    // Stores 5 while the host still accepts it and only then turns refusal on, so the kept value
    // differs from both the default 0 and the refused 3.
    auto refusePointer = [](ControlHarness& h) {
        h.Gif.SetMousePointer(5);
        h.Site.RefuseMousePointer = true;
    };

    // MinFrameDelay clamps before it compares: with 10 stored, -7 becomes 10, equals it and
    // notifies nobody. Loops compares first and takes the magnitude afterwards: with 3 stored, -3
    // differs, so it notifies although 3 stays stored. The lowest int32_t, -2147483648, has no
    // positive int32_t and changes nothing. MousePointer 65538 would become 2 if cut to 16 bits,
    // so the expected 5 rules out such a cut.
    const SetterCase cases[] = {
        {"MinFrameDelay below the range", none, [](ucAniGIF& g) { g.SetMinFrameDelay(5); }, minDelay, 10, {"MinFrameDelay"}},
        {"MinFrameDelay 0", none, [](ucAniGIF& g) { g.SetMinFrameDelay(0); }, minDelay, 10, {"MinFrameDelay"}},
        {"MinFrameDelay above the range", none, [](ucAniGIF& g) { g.SetMinFrameDelay(40000); }, minDelay, 32700, {"MinFrameDelay"}},
        {"MinFrameDelay unchanged", none, [](ucAniGIF& g) { g.SetMinFrameDelay(50); }, minDelay, 50, {}},
        {"MinFrameDelay clamped onto the stored value", [](ControlHarness& h) { h.Gif.SetMinFrameDelay(10); },
         [](ucAniGIF& g) { g.SetMinFrameDelay(-7); }, minDelay, 10, {}},
        {"Loops set", none, [](ucAniGIF& g) { g.SetLoops(3); }, loops, 3, {"Loops"}},
        {"Loops negative stores its magnitude and notifies", loopsAre3, [](ucAniGIF& g) { g.SetLoops(-3); }, loops, 3, {"Loops"}},
        {"Loops unchanged", loopsAre3, [](ucAniGIF& g) { g.SetLoops(3); }, loops, 3, {}},
        {"Loops without a positive counterpart is refused", loopsAre3,
         [](ucAniGIF& g) { g.SetLoops(std::numeric_limits<int32_t>::min()); }, loops, 3, {}},
        {"DelayAnimation above the range", none, [](ucAniGIF& g) { g.SetDelayAnimation(4); }, delayMode, 1, {}},
        {"DelayAnimation negative", none, [](ucAniGIF& g) { g.SetDelayAnimation(-1); }, delayMode, 1, {}},
        {"DelayAnimation taken", none, [](ucAniGIF& g) { g.SetDelayAnimation(0); }, delayMode, 0, {"DelayAnimation"}},
        {"DelayAnimation unchanged", none, [](ucAniGIF& g) { g.SetDelayAnimation(1); }, delayMode, 1, {}},
        {"SteppedDelay negative stores 0", none, [](ucAniGIF& g) { g.SetSteppedDelay(-20); }, stepped, 0, {}},
        {"SteppedDelay stored silently", none, [](ucAniGIF& g) { g.SetSteppedDelay(30); }, stepped, 30, {}},
        {"Stretch above the range", none, [](ucAniGIF& g) { g.SetStretch(5); }, stretch, 1, {}},
        {"Stretch negative", none, [](ucAniGIF& g) { g.SetStretch(-1); }, stretch, 1, {}},
        {"Stretch unchanged", none, [](ucAniGIF& g) { g.SetStretch(1); }, stretch, 1, {}},
        {"Stretch taken", none, [](ucAniGIF& g) { g.SetStretch(3); }, stretch, 3, {"Stretch"}},
        {"Mirrored out of range", none, [](ucAniGIF& g) { g.SetMirrored(4); },
         [](const ControlHarness& h) { return h.Gif.Mirrored(); }, 0, {}},
        {"OffsetX stored silently", none, [](ucAniGIF& g) { g.SetOffsetX(-7); },
         [](const ControlHarness& h) { return h.Gif.OffsetX(); }, -7, {}},
        {"SolidBkgColor stored silently", none, [](ucAniGIF& g) { g.SetSolidBkgColor(host::OleColor{0x123456}); },
         [](const ControlHarness& h) { return h.Gif.SolidBkgColor().Value; }, 0x123456, {}},
        {"MousePointer stored silently", none, [](ucAniGIF& g) { g.SetMousePointer(11); }, pointer, 11, {}},
        {"MousePointer the host refuses keeps the old one", refusePointer, [](ucAniGIF& g) { g.SetMousePointer(3); },
         pointer, 5, {}},
        {"MousePointer beyond 16 bits keeps the old one", [](ControlHarness& h) { h.Gif.SetMousePointer(5); },
         [](ucAniGIF& g) { g.SetMousePointer(65536 + 2); }, pointer, 5, {}},
        {"MouseIcon nothing resets the pointer", [](ControlHarness& h) { h.Gif.SetMousePointer(99); },
         [](ucAniGIF& g) { g.SetMouseIcon(nullptr); }, pointer, 0, {"MouseIcon"}},
        {"Enabled", none, [](ucAniGIF& g) { g.SetEnabled(host::kFalse16); },
         [](const ControlHarness& h) { return int32_t(h.Site.Enabled()); }, 0, {"Enabled"}},
        {"FrameCount ignores assignments", none, [](ucAniGIF& g) { g.SetFrameCount(7); },
         [](const ControlHarness& h) { return h.Gif.FrameCount(); }, 0, {}},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new control for each row keeps one row's settings from becoming the next one's
        // starting state.
        ControlHarness h(/*runMode=*/false);
        c.Before(h);
        // Before may notify too, as SetLoops(3) does, and those records must not count for Set.
        h.ClearRecords();
        c.Set(h.Gif);
        EXPECT_EQ(c.Read(h), c.Want);
        EXPECT_EQ(h.Site.PropertyChanges, c.Notified);
        EXPECT_TRUE(h.Site.Events.empty());
    }
}

TEST(ControlSurface, MouseIconRefusedByTheHostIsSwallowed) {
    ControlHarness h;
    const PictureRef icon = platform::Picture::FromGifBytes(SolidFramesGif(2, 2, 1));
    ASSERT_NE(icon, nullptr);
    // This icon is taken while the host still accepts one, so there is an old value to keep. The
    // refusal below must neither replace it nor leave the setter as an exception.
    h.Gif.SetMouseIcon(icon);
    EXPECT_EQ(h.Gif.MouseIcon(), icon);
    h.Site.RefuseMouseIcon = true;
    h.Gif.SetMouseIcon(nullptr);
    EXPECT_EQ(h.Gif.MouseIcon(), icon);
}

// Points arrive in the control's pixels and leave in container position units, rounded down.
TEST(ControlSurface, MouseForwardingRoundsDownInContainerUnits) {
    struct Case {
        const char* Name;
        host::ContainerUnit Unit;
        float X, Y;
        float WantX, WantY;
    };
    // A pixel is 15 twips here: 10.7 gives 160.5 and leaves as 160, 2.5 gives 37.5 and leaves as
    // 37. Only the negative rows tell rounding down from cutting off the fraction: -0.2 pixels
    // becomes -1, not 0, and -1.5 pixels is -22.5 twips and becomes -23.
    const Case cases[] = {
        {"pixels, fractions", host::ContainerUnit::Pixels, 10.7f, 3.2f, 10.0f, 3.0f},
        {"pixels, slightly negative", host::ContainerUnit::Pixels, -0.2f, -1.5f, -1.0f, -2.0f},
        {"pixels, whole", host::ContainerUnit::Pixels, 4.0f, 0.0f, 4.0f, 0.0f},
        {"twips", host::ContainerUnit::Twips, 10.7f, 2.5f, 160.0f, 37.0f},
        {"twips, negative", host::ContainerUnit::Twips, -1.5f, -0.5f, -23.0f, -8.0f},
    };
    using Forward = void (ucAniGIF::*)(int16_t, int16_t, float, float);
    // Pairing each forwarding method with its event id lets one loop check that the three share
    // the same conversion and pass Button and Shift through unchanged.
    const std::pair<Forward, host::EventId> kinds[] = {
        {&ucAniGIF::MouseDown, host::EventId::MouseDown},
        {&ucAniGIF::MouseMove, host::EventId::MouseMove},
        {&ucAniGIF::MouseUp, host::EventId::MouseUp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ControlHarness h(true, c.Unit);
        for (const auto& [forward, id] : kinds) {
            h.ClearRecords();
            (h.Gif.*forward)(2, 1, c.X, c.Y);
            ASSERT_EQ(h.Site.Events.size(), 1u);
            EXPECT_EQ(h.Site.Events[0].Id, id);
            const auto& args = std::get<host::MouseArgs>(h.Site.Events[0].Args);
            EXPECT_EQ(args.Button, 2);
            EXPECT_EQ(args.Shift, 1);
            // Floats can be compared exactly because rounding down leaves whole numbers.
            EXPECT_EQ(args.X, c.WantX);
            EXPECT_EQ(args.Y, c.WantY);
        }
    }
}

TEST(ControlSurface, ClickAndHitTest) {
    // Nothing is loaded, so the hits below do not depend on a picture. The control is 100 x 100
    // pixels by default, and the points tested on its diagonal run from the first pixel to the
    // last, 99.
    ControlHarness h;
    h.Gif.Click();
    ASSERT_EQ(h.Site.Events.size(), 1u);
    EXPECT_EQ(h.Site.Events[0].Id, host::EventId::Click);
    // Every point of the rectangle takes mouse input, transparent pixels included.
    for (float x : {0.0f, 50.5f, 99.0f}) EXPECT_EQ(h.Gif.HitTest(x, x), host::vbHitResultHit);
}

TEST(ControlSurface, TerminateEmptiesTheControl) {
    ControlHarness h;
    ASSERT_TRUE(h.Gif.LoadAnimatedGIF_Array(SolidFramesGif(8, 8, 3)));
    h.Gif.Terminate();
    EXPECT_EQ(h.Gif.CurrentFrame(), 0);
    EXPECT_EQ(h.Gif.FrameCount(), 0);
    EXPECT_TRUE(h.Gif.Movie().Frames().empty());
    EXPECT_FALSE(h.Gif.Movie().FramesDC());
    EXPECT_EQ(h.Loop.ArmedTimerCount(), 0u);
}

}  // namespace
}  // namespace quillmere::testing

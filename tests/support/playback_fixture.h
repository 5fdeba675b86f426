// SPDX-License-Identifier: MIT
// Shared by the animation tests: small animations built in code, a control placed on a headless
// container, and readable traces of its events and timer arms.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "control/ucAniGIF.h"
#include "host/headless/headless_host.h"
#include "support/gif_builder.h"

namespace quillmere::testing {

using host::headless::HeadlessContainer;
using host::headless::HeadlessSite;
using host::headless::VirtualClockLoop;

// A 2x2 animation with one frame per delay (hundredths of a second). Frame k shows index k in
// its top-left pixel and 0 elsewhere, so every frame and each mirror axis is told apart.
inline std::vector<uint8_t> AnimationGif(const std::vector<uint16_t>& delaysCs) {
    GifBuilder gif(2, 2);
    gif.GlobalTable({0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFFFFFF});
    uint8_t index = 1;
    for (const uint16_t delayCs : delaysCs) {
        gif.Control(GraphicControl{1, delayCs, std::nullopt});
        gif.Image(GifImage{0, 0, 2, 2, {index, 0, 0, 0}});
        ++index;
    }
    gif.Trailer();
    return gif.Bytes();
}

inline uintptr_t TimerIdOf(const ucAniGIF& control) { return reinterpret_cast<uintptr_t>(&control); }

// "FrameChanged(2,timer)", "FrameChanged(1,command)", "LoopsEnded", one per event raised.
inline std::string Describe(const host::ControlEvent& event) {
    if (const auto* args = std::get_if<host::FrameChangedArgs>(&event.Args)) {
        return "FrameChanged(" + std::to_string(args->FrameIndex) + "," +
               (args->viaTimer ? "timer" : "command") + ")";
    }
    return std::string(host::to_string(event.Id));
}

inline std::vector<std::string> Trace(const HeadlessSite& site) {
    std::vector<std::string> trace;
    for (const host::ControlEvent& event : site.Events) trace.push_back(Describe(event));
    return trace;
}

// One control on its own container, in run mode unless the test says otherwise.
class PlaybackFixture : public ::testing::Test {
protected:
    VirtualClockLoop Loop;
    HeadlessContainer Container{Loop, 32, 32};
    ucAniGIF* Gif = &Container.Place<ucAniGIF>(0, 0, 2, 2);
    HeadlessSite* Site = &Container.SiteOf(*Gif);

    void Load(const std::vector<uint8_t>& bytes, int32_t delayAnimation) {
        Gif->SetDelayAnimation(delayAnimation);
        ASSERT_TRUE(Gif->LoadAnimatedGIF_Array(bytes));
    }
    // Forgets what the load did, so that a test sees only its own events and arms.
    void ClearRecords() {
        Site->Events.clear();
        Loop.ClearArmLog();
    }
    bool Armed() const { return Loop.IsArmed(Container.Window(), TimerIdOf(*Gif)); }
    std::optional<uint32_t> ArmedMs() const { return Loop.IntervalOf(Container.Window(), TimerIdOf(*Gif)); }
    std::vector<std::string> Events() const { return Trace(*Site); }
};

// The colour index at display pixel (x, y) of a frame in the control's frame strip (bottom-up,
// 8 bits per pixel, frames side by side from their StripColumn column).
inline int StripIndex(const ucAniGIF& control, int32_t frameNumber, int32_t x, int32_t y) {
    const movie::Movie& rec = control.Movie();
    int32_t stripWidth = 0;
    int32_t stripHeight = 0;
    for (const FrameRecord& frame : rec.Frames()) {
        stripWidth += frame.Width;
        stripHeight = std::max(stripHeight, frame.Height);
    }
    const int32_t strideBytes = (stripWidth * 8 + 31) / 32 * 4;
    const FrameRecord& frame = rec.Frames()[size_t(frameNumber - 1)];
    return rec.FramesBits()[size_t(stripHeight - 1 - y) * size_t(strideBytes) + size_t(frame.StripColumn + x)];
}

// The four pixels of a 2x2 frame as a picture string, top row first: "10.00" style rows joined.
inline std::string FramePicture(const ucAniGIF& control, int32_t frameNumber) {
    std::string picture;
    for (int32_t y = 0; y < 2; ++y) {
        if (y) picture += '/';
        for (int32_t x = 0; x < 2; ++x) picture += char('0' + StripIndex(control, frameNumber, x, y));
    }
    return picture;
}

// True when every frame of a 2x2 animation holds its own pixels in the strip (frame k: "k0/00").
inline bool AllFramesDecoded(const ucAniGIF& control) {
    const movie::Movie& rec = control.Movie();
    if (rec.Frames().empty() || !rec.FramesBits() || !rec.DataBlocks().empty()) return false;
    for (int32_t k = 1; k <= int32_t(rec.Frames().size()); ++k) {
        if (rec.Frames()[size_t(k - 1)].StripColumn != 2 * (k - 1)) return false;
        if (FramePicture(control, k) != std::string(1, char('0' + k)) + "0/00") return false;
    }
    return true;
}

}  // namespace quillmere::testing

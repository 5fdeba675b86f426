// Feeds arbitrary bytes through the control's whole road: load, paint, step every frame, play.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "control/ucAniGIF.h"
#include "host/headless/headless_host.h"

namespace {

namespace headless = quillmere::host::headless;

// Every input is loaded, however large it claims to be: a small budget makes the control refuse
// what would hold more, so the large-image paths run too while each input stays cheap.
constexpr uint64_t kFuzzMemoryBudget = uint64_t{4} << 20;
constexpr int32_t kPaintedSteps = 3;

// One loop and one container serve every input, as one form serves many loads.
headless::HeadlessContainer& Container() {
    static headless::VirtualClockLoop loop;
    static headless::HeadlessContainer container(loop, 160, 120);
    return container;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);

    headless::HeadlessContainer& container = Container();
    container.SetUserMode(true);
    auto& gif = container.Place<quillmere::ucAniGIF>(8, 8, 96, 96);
    headless::HeadlessSite& site = container.SiteOf(gif);
    gif.SetDelayAnimation(0);
    gif.SetMemoryBudget(kFuzzMemoryBudget);
    if (gif.LoadAnimatedGIF_Array(bytes)) {
        if (gif.MemoryAccounted() > kFuzzMemoryBudget) std::abort();
        site.PaintNow();
        // Every step composes its frame; a paint then only draws the canvas, which costs the
        // same for every frame, so a few paints cover it.
        const int32_t frames = gif.FrameCount();
        for (int32_t i = 0; i < frames; ++i) {
            gif.SetAction(3);
            if (i < kPaintedSteps || i == frames - 1) site.PaintNow();
        }
        gif.SetAction(1);
        container.Loop().Advance(120);
    }
    container.Remove(gif);
    return 0;
}

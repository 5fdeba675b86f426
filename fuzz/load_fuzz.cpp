// Feeds arbitrary bytes through the control's whole road: load, paint, step every frame, play.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "control/ucAniGIF.h"
#include "decode/gif_parser.h"
#include "host/headless/headless_host.h"

namespace {

namespace headless = quillmere::host::headless;

// Surfaces up to the allocator's own bound (1 GiB) are legitimate, but painting them again and
// again would spend the fuzzer's time and memory on one input; inputs asking for more are skipped.
constexpr int64_t kMaxCanvasPixels = int64_t{1} << 18;
constexpr int64_t kMaxStripPixels = int64_t{1} << 20;

bool WithinBudget(std::span<const uint8_t> bytes) {
    quillmere::ControlRecord rec;
    rec.GifBytes.assign(bytes.begin(), bytes.end());
    quillmere::decode::FillBitMasks(rec);
    quillmere::decode::ParseGifStream(rec);
    int64_t stripWidth = 0, stripHeight = 0;
    for (const quillmere::FrameRecord& f : rec.Frames) {
        stripWidth += f.Width;
        stripHeight = std::max<int64_t>(stripHeight, f.Height);
    }
    return int64_t{rec.ScreenWidth} * rec.ScreenHeight <= kMaxCanvasPixels &&
           stripWidth * stripHeight <= kMaxStripPixels;
}

// One loop and one container serve every input, as one form serves many loads.
headless::HeadlessContainer& Container() {
    static headless::VirtualClockLoop loop;
    static headless::HeadlessContainer container(loop, 160, 120);
    return container;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    if (!WithinBudget(bytes)) return 0;

    headless::HeadlessContainer& container = Container();
    container.SetUserMode(true);
    auto& gif = container.Place<quillmere::ucAniGIF>(8, 8, 96, 96);
    headless::HeadlessSite& site = container.SiteOf(gif);
    gif.SetDelayAnimation(0);
    if (gif.LoadAnimatedGIF_Array(bytes)) {
        site.PaintNow();
        const int32_t frames = gif.FrameCount();
        for (int32_t i = 0; i < frames; ++i) {
            gif.SetAction(3);
            site.PaintNow();
        }
        gif.SetAction(1);
        container.Loop().Advance(120);
    }
    container.Remove(gif);
    return 0;
}

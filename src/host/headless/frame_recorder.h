// Plays one pass of a loaded animation on the virtual clock and captures every frame as shown.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/values.h"
#include "platform/gdi.h"

namespace quillmere::host::headless {

// One displayed frame: the control's rectangle right after the one paint that showed it.
struct CapturedFrame {
    int32_t Frame = 0;       // 1-based number of the frame shown
    uint32_t DisplayMs = 0;  // interval the timer was armed with while it was shown; 0: none ran
    int32_t WidthPx = 0;
    int32_t HeightPx = 0;
    std::vector<uint8_t> Rgb;  // WidthPx x HeightPx, three bytes per pixel red first, top row first
};

// Receives each frame as it is captured; returning false ends the recording.
using FrameSink = std::function<bool(const CapturedFrame&)>;

enum class RecordOutcome {
    Recorded,       // every frame of the pass was handed to the sink
    NotLoaded,      // the control refused the bytes
    TooLarge,       // the control's area would need a back-buffer beyond the surface limit
    SinkStopped,    // the sink returned false
    TimerMissing,   // frames remained but no timer was armed to show the next one
    FrameMismatch,  // a tick did not announce the frame the pass expected
};
std::string_view to_string(RecordOutcome outcome);

// Captures the frames of one pass of the control placed at `site`, which must already be loaded
// in run mode with every frame built: frame 1 as it is shown after the load, then the frame shown
// after each timer tick, frameCount images in all. The tick after the last frame would show frame
// 1 again, so it is never fired. The DisplayMs of a frame is the interval of the last arm of a
// timer of the container's window made while that frame was shown (a start probes the timer with
// a long interval first; the real interval is always armed after the probe).
class FrameRecorder {
public:
    // Borrows both; they must outlive the recorder.
    FrameRecorder(HeadlessContainer& container, HeadlessSite& site);

    RecordOutcome RecordOnePass(int32_t frameCount, const FrameSink& sink);

private:
    HeadlessContainer& Container_;
    HeadlessSite& Site_;
    size_t ArmMark_ = 0;    // ArmLog entries already accounted to earlier frames
    size_t EventMark_ = 0;  // Site events already inspected

    CapturedFrame Capture(int32_t frameNumber);
    std::optional<uint32_t> IntervalArmedSinceMark();
    bool TickAnnounced(int32_t previousFrame);
    void PaintOnceAfterChange(int paintsBefore);
};

// The stretch mode in which a loaded control takes the logical screen's size whatever it was
// given; in every other mode it ends at the size it was given or smaller.
constexpr int32_t kStretchTakesScreenSize = 4;

// How the animation is shown: the control's settings and the host around it.
struct RenderSettings {
    std::optional<int32_t> WidthPx;   // control size; both absent: the logical screen's size
    std::optional<int32_t> HeightPx;
    int32_t Stretch = 1;              // 0..4
    int32_t Mirrored = 0;             // 0..3
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
    std::optional<platform::COLORREF> SolidBackground;  // red low; absent: transparency shows
    platform::COLORREF HostBackground = 0x808080;       // red low
    std::optional<uint64_t> MemoryBudgetBytes;          // absent: the control's default
    std::optional<int32_t> DecodeWorkers;               // absent: the control's default
};

// The logical screen as the control reads it: the extent of all its images.
struct ScreenSize {
    int32_t WidthPx = 0;
    int32_t HeightPx = 0;
};

// The container's back-buffer for showing a screen with the settings: the control's size, or the
// screen's where the control takes the screen's size; at least 1x1.
inline ScreenSize BackBufferSize(const RenderSettings& settings, ScreenSize screen) {
    const bool screenSized = settings.Stretch == kStretchTakesScreenSize;
    return {std::max({settings.WidthPx.value_or(screen.WidthPx), screenSized ? screen.WidthPx : 0, 1}),
            std::max({settings.HeightPx.value_or(screen.HeightPx), screenSized ? screen.HeightPx : 0, 1})};
}

// What a recording holds beside the control's own load: the back-buffer, 4 bytes a pixel, and
// one captured frame, at most the buffer's size at 3 bytes a pixel.
inline uint64_t RecordingBytes(const RenderSettings& settings, ScreenSize screen) {
    const ScreenSize buffer = BackBufferSize(settings, screen);
    return uint64_t(buffer.WidthPx) * uint64_t(buffer.HeightPx) * (4 + 3);
}

// Loads gifBytes into a fresh Control (a windowless control with the animated-GIF surface:
// Stretch, Mirrored, offsets, solid background, DelayAnimation, LoadAnimatedGIF_Array) in a
// headless container and records one pass with FrameRecorder, for a logical screen already
// learned from a load of the same bytes under the same budget. The container's back-buffer is
// the control's size, not the logical screen's: a large animation shown small costs a small
// buffer. afterLoad, when given, runs on the loaded control before frame 1 is captured (to
// recolour it, or to keep it for reading each frame as it is shown).
template <class Control>
RecordOutcome RenderOnePass(std::span<const uint8_t> gifBytes, const RenderSettings& settings,
                            ScreenSize screen, const FrameSink& sink,
                            const std::function<void(Control&)>& afterLoad = {}) {
    const ScreenSize buffer = BackBufferSize(settings, screen);
    if (uint64_t(buffer.WidthPx) * uint64_t(buffer.HeightPx) * 4 > platform::kMaxSurfaceBytes) {
        return RecordOutcome::TooLarge;
    }

    VirtualClockLoop loop;
    HeadlessContainer container(loop, buffer.WidthPx, buffer.HeightPx);
    container.SetBackground(settings.HostBackground);
    Control& control = container.template Place<Control>(0, 0, settings.WidthPx.value_or(screen.WidthPx),
                                                         settings.HeightPx.value_or(screen.HeightPx));
    if (settings.MemoryBudgetBytes) control.SetMemoryBudget(*settings.MemoryBudgetBytes);
    if (settings.DecodeWorkers) control.SetDecodeWorkers(*settings.DecodeWorkers);
    control.SetStretch(settings.Stretch);
    control.SetMirrored(settings.Mirrored);
    control.SetOffsetX(settings.OffsetX);
    control.SetOffsetY(settings.OffsetY);
    if (settings.SolidBackground) {
        control.SetSolidBkgColor(OleColor{static_cast<int32_t>(*settings.SolidBackground)});
        control.SetSolidBkgColorUsed(kTrue16);
    }
    control.SetDelayAnimation(0);
    if (!control.LoadAnimatedGIF_Array(gifBytes)) return RecordOutcome::NotLoaded;
    if (afterLoad) afterLoad(control);
    FrameRecorder recorder(container, container.SiteOf(control));
    return recorder.RecordOnePass(control.FrameCount(), sink);
}

// The same, learning the logical screen first from a load that builds frame 1 only, so that the
// container can hold the control at whatever size the load gives it.
template <class Control>
RecordOutcome RenderOnePass(std::span<const uint8_t> gifBytes, const RenderSettings& settings,
                            const FrameSink& sink,
                            const std::function<void(Control&)>& afterLoad = {}) {
    ScreenSize screen;
    {
        VirtualClockLoop probeLoop;
        HeadlessContainer probe(probeLoop, 1, 1);
        Control& control = probe.template Place<Control>(0, 0, 1, 1);
        if (settings.MemoryBudgetBytes) control.SetMemoryBudget(*settings.MemoryBudgetBytes);
        if (settings.DecodeWorkers) control.SetDecodeWorkers(*settings.DecodeWorkers);
        control.SetStretch(0);  // clip: the load leaves the 1x1 control as it is
        if (!control.LoadAnimatedGIF_Array(gifBytes)) return RecordOutcome::NotLoaded;
        screen = {control.ActualWidth(), control.ActualHeight()};
    }
    return RenderOnePass<Control>(gifBytes, settings, screen, sink, afterLoad);
}

}  // namespace quillmere::host::headless

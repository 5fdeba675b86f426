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

// Loads gifBytes into a fresh Control (a windowless control with the animated-GIF surface:
// Stretch, Mirrored, offsets, solid background, DelayAnimation, LoadAnimatedGIF_Array) in a
// headless container and records one pass with FrameRecorder. The logical screen's size is
// learned first from a load that builds frame 1 only, so that the container can hold the control
// at whatever size the load gives it. The container's back-buffer is the control's size, not the
// logical screen's: a large animation shown small costs a small buffer. afterLoad, when given,
// runs on the loaded control before frame 1 is captured (to recolour it, or to keep it for
// reading each frame as it is shown).
template <class Control>
RecordOutcome RenderOnePass(std::span<const uint8_t> gifBytes, const RenderSettings& settings,
                            const FrameSink& sink,
                            const std::function<void(Control&)>& afterLoad = {}) {
    // The logical screen as the control reads it (the extent of all its images).
    int32_t screenWidthPx = 0;
    int32_t screenHeightPx = 0;
    {
        VirtualClockLoop probeLoop;
        HeadlessContainer probe(probeLoop, 1, 1);
        Control& control = probe.template Place<Control>(0, 0, 1, 1);
        if (settings.MemoryBudgetBytes) control.SetMemoryBudget(*settings.MemoryBudgetBytes);
        if (settings.DecodeWorkers) control.SetDecodeWorkers(*settings.DecodeWorkers);
        control.SetStretch(0);  // clip: the load leaves the 1x1 control as it is
        if (!control.LoadAnimatedGIF_Array(gifBytes)) return RecordOutcome::NotLoaded;
        screenWidthPx = control.ActualWidth();
        screenHeightPx = control.ActualHeight();
    }
    const int32_t controlWidthPx = settings.WidthPx.value_or(screenWidthPx);
    const int32_t controlHeightPx = settings.HeightPx.value_or(screenHeightPx);
    const bool screenSized = settings.Stretch == kStretchTakesScreenSize;
    const int32_t bufferWidthPx = std::max({controlWidthPx, screenSized ? screenWidthPx : 0, 1});
    const int32_t bufferHeightPx = std::max({controlHeightPx, screenSized ? screenHeightPx : 0, 1});
    if (uint64_t(bufferWidthPx) * uint64_t(bufferHeightPx) * 4 > platform::kMaxSurfaceBytes) {
        return RecordOutcome::TooLarge;
    }

    VirtualClockLoop loop;
    HeadlessContainer container(loop, bufferWidthPx, bufferHeightPx);
    container.SetBackground(settings.HostBackground);
    Control& control = container.template Place<Control>(0, 0, controlWidthPx, controlHeightPx);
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

}  // namespace quillmere::host::headless

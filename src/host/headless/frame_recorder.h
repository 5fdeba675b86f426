// SPDX-License-Identifier: MIT
// Plays one pass of a loaded animation on the virtual clock and captures every frame as shown.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "host/headless/headless_host.h"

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
    // The frame the control shows after a change made outside its timer (a seek), painted once
    // as a tick's frame is, with the display time given.
    CapturedFrame CaptureShown(int32_t frameNumber, uint32_t displayMs, int paintsBefore);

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

}  // namespace quillmere::host::headless

// SPDX-License-Identifier: MIT
// Plays one pass of a loaded animation on the virtual clock and captures every frame as shown.
#include "host/headless/frame_recorder.h"

#include <variant>

namespace quillmere::host::headless {

std::string_view to_string(RecordOutcome outcome) {
    switch (outcome) {
        case RecordOutcome::Recorded: return "recorded";
        case RecordOutcome::NotLoaded: return "not a loadable GIF";
        case RecordOutcome::TooLarge: return "too large to show";
        case RecordOutcome::SinkStopped: return "stopped by the frame sink";
        case RecordOutcome::TimerMissing: return "no timer armed for the next frame";
        case RecordOutcome::FrameMismatch: return "a tick showed an unexpected frame";
    }
    return "unknown";
}

FrameRecorder::FrameRecorder(HeadlessContainer& container, HeadlessSite& site)
    : Container_(container), Site_(site) {}

RecordOutcome FrameRecorder::RecordOnePass(int32_t frameCount, const FrameSink& sink) {
    ArmMark_ = 0;  // the load's own arms belong to frame 1
    EventMark_ = Site_.Events.size();

    // Frame 1 as the load left it; a repaint the load asked for is that paint.
    PaintOnceAfterChange(Site_.Paints);
    if (!sink(Capture(1))) return RecordOutcome::SinkStopped;

    for (int32_t frame = 2; frame <= frameCount; ++frame) {
        const int paintsBeforeTick = Site_.Paints;
        if (!Container_.Loop().AdvanceToNextTimer()) return RecordOutcome::TimerMissing;
        if (!TickAnnounced(frame - 1)) return RecordOutcome::FrameMismatch;
        PaintOnceAfterChange(paintsBeforeTick);
        if (!sink(Capture(frame))) return RecordOutcome::SinkStopped;
    }
    return RecordOutcome::Recorded;
}

CapturedFrame FrameRecorder::CaptureShown(int32_t frameNumber, uint32_t displayMs, int paintsBefore) {
    PaintOnceAfterChange(paintsBefore);
    CapturedFrame captured = Capture(frameNumber);
    captured.DisplayMs = displayMs;
    return captured;
}

CapturedFrame FrameRecorder::Capture(int32_t frameNumber) {
    CapturedFrame captured;
    captured.Frame = frameNumber;
    captured.DisplayMs = IntervalArmedSinceMark().value_or(0);
    captured.WidthPx = Site_.WidthPx();
    captured.HeightPx = Site_.HeightPx();
    captured.Rgb = Container_.RgbRows(Site_.LeftPx(), Site_.TopPx(), captured.WidthPx,
                                      captured.HeightPx);
    return captured;
}

std::optional<uint32_t> FrameRecorder::IntervalArmedSinceMark() {
    const auto& log = Container_.Loop().ArmLog();
    std::optional<uint32_t> interval;
    for (size_t i = ArmMark_; i < log.size(); ++i) {
        if (log[i].Window == Container_.Window()) interval = log[i].IntervalMs;
    }
    ArmMark_ = log.size();
    return interval;
}

// The tick that ends frame k's display time announces k (the frame shown before the advance).
bool FrameRecorder::TickAnnounced(int32_t previousFrame) {
    bool announced = false;
    for (size_t i = EventMark_; i < Site_.Events.size(); ++i) {
        const ControlEvent& event = Site_.Events[i];
        if (event.Id != EventId::FrameChanged) continue;
        const auto* args = std::get_if<FrameChangedArgs>(&event.Args);
        announced = args && args->FrameIndex == previousFrame && bool(args->viaTimer);
    }
    EventMark_ = Site_.Events.size();
    return announced;
}

// The loop's idle hook may have painted already; a changed control is painted exactly once.
void FrameRecorder::PaintOnceAfterChange(int paintsBefore) {
    if (Site_.NeedsPaint()) Container_.PaintPending();
    if (Site_.Paints == paintsBefore) Site_.PaintNow();
}

}  // namespace quillmere::host::headless

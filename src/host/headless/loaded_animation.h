// SPDX-License-Identifier: MIT
// A GIF loaded once into a control alone on a headless form, with the settings it is shown with,
// then shown at its size and recorded for one pass.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "host/headless/frame_recorder.h"
#include "host/headless/headless_host.h"
#include "platform/memory_ledger.h"
#include "host/values.h"
#include "platform/gdi.h"

namespace quillmere::host::headless {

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

// Control is a windowless control with the animated-GIF surface (Stretch, Mirrored, offsets,
// solid background, DelayAnimation, LoadAnimatedGIF_Array). The control is loaded with every
// setting in place and every frame built, on a form of 1x1 pixels: nothing is drawn until the
// load has told the logical screen, so the load that gives the verdict on a file is the one whose
// frames are shown, and a caller can weigh what showing them costs before anything is drawn.
template <class Control>
class LoadedAnimation {
public:
    LoadedAnimation(std::span<const uint8_t> gifBytes, const RenderSettings& settings)
        : Settings_(settings),
          Form_(Loop_, 1, 1),
          Gif_(Form_.template Place<Control>(0, 0, settings.WidthPx.value_or(1),
                                             settings.HeightPx.value_or(1))) {
        Form_.SetBackground(settings.HostBackground);
        if (settings.MemoryBudgetBytes) {
            // Alone on its form, the control's budget is all the form may take.
            Gif_.SetMemoryBudget(*settings.MemoryBudgetBytes);
            Gif_.SetSharedMemoryLedger(std::make_shared<platform::MemoryLedger>(*settings.MemoryBudgetBytes));
        }
        if (settings.DecodeWorkers) Gif_.SetDecodeWorkers(*settings.DecodeWorkers);
        Gif_.SetStretch(settings.Stretch);
        Gif_.SetMirrored(settings.Mirrored);
        Gif_.SetOffsetX(settings.OffsetX);
        Gif_.SetOffsetY(settings.OffsetY);
        if (settings.SolidBackground) {
            Gif_.SetSolidBkgColor(OleColor{static_cast<int32_t>(*settings.SolidBackground)});
            Gif_.SetSolidBkgColorUsed(kTrue16);
        }
        Gif_.SetDelayAnimation(0);
        Loaded_ = bool(Gif_.LoadAnimatedGIF_Array(gifBytes));
    }
    LoadedAnimation(const LoadedAnimation&) = delete;
    LoadedAnimation& operator=(const LoadedAnimation&) = delete;

    bool Loaded() const { return Loaded_; }
    Control& Gif() { return Gif_; }
    const Control& Gif() const { return Gif_; }
    ScreenSize Screen() const { return {Gif_.ActualWidth(), Gif_.ActualHeight()}; }
    // What showing the animation adds to the load (see RecordingBytes).
    uint64_t ShowingBytes() const { return RecordingBytes(Settings_, Screen()); }

    // Prepares the form as PrepareToShow says, then records one pass with FrameRecorder. Call it
    // (or RecordFrames) once, after a load that succeeded.
    RecordOutcome RecordOnePass(const FrameSink& sink,
                                const std::function<void(Control&)>& beforeFirstFrame = {}) {
        if (!PrepareToShow(beforeFirstFrame)) return RecordOutcome::TooLarge;
        FrameRecorder recorder(Form_, Form_.SiteOf(Gif_));
        return recorder.RecordOnePass(Gif_.FrameCount(), sink);
    }

    // As RecordOnePass, but shows the frames given (1-based, in their order) by exact seeks
    // instead of a pass: nothing before a frame is drawn, and each comes out exactly as playing
    // up to it shows it, with the time the control shows it for as its DisplayMs. Every frame must
    // lie in 1..FrameCount.
    RecordOutcome RecordFrames(std::span<const int32_t> frames, const FrameSink& sink,
                               const std::function<void(Control&)>& beforeFirstFrame = {}) {
        if (!PrepareToShow(beforeFirstFrame)) return RecordOutcome::TooLarge;
        HeadlessSite& site = Form_.SiteOf(Gif_);
        FrameRecorder recorder(Form_, site);
        for (const int32_t frame : frames) {
            const int paintsBefore = site.Paints;
            if (!Gif_.SeekTo(frame)) return RecordOutcome::FrameMismatch;
            if (!sink(recorder.CaptureShown(frame, Gif_.Movie().DisplayTimeMs(frame), paintsBefore))) {
                return RecordOutcome::SinkStopped;
            }
        }
        return RecordOutcome::Recorded;
    }

private:
    // Gives the form the back-buffer of what is shown (the control's size, not the logical
    // screen's, so a large animation shown small costs a small buffer) and the control its size,
    // then runs beforeFirstFrame on the control when given (to recolour it, or to keep it for
    // reading each frame as it is shown). False when the buffer would be beyond the surface limit.
    bool PrepareToShow(const std::function<void(Control&)>& beforeFirstFrame) {
        const ScreenSize screen = Screen();
        const ScreenSize buffer = BackBufferSize(Settings_, screen);
        if (uint64_t(buffer.WidthPx) * uint64_t(buffer.HeightPx) * 4 > platform::kMaxSurfaceBytes) return false;
        Form_.Resize(buffer.WidthPx, buffer.HeightPx);
        if (!Settings_.WidthPx || !Settings_.HeightPx) {
            // Sized by the host as a form sizes a control it holds; the control applies its
            // stretch mode to the new size as it does to the size it is placed at.
            Form_.SiteOf(Gif_).ResizePx(Settings_.WidthPx.value_or(screen.WidthPx),
                                        Settings_.HeightPx.value_or(screen.HeightPx));
        }
        if (beforeFirstFrame) beforeFirstFrame(Gif_);
        return true;
    }

    RenderSettings Settings_;
    VirtualClockLoop Loop_;
    HeadlessContainer Form_;
    Control& Gif_;
    bool Loaded_ = false;
};

// Loads gifBytes and records one pass as LoadedAnimation does, in one step.
template <class Control>
RecordOutcome RenderOnePass(std::span<const uint8_t> gifBytes, const RenderSettings& settings,
                            const FrameSink& sink,
                            const std::function<void(Control&)>& beforeFirstFrame = {}) {
    LoadedAnimation<Control> animation(gifBytes, settings);
    if (!animation.Loaded()) return RecordOutcome::NotLoaded;
    return animation.RecordOnePass(sink, beforeFirstFrame);
}

}  // namespace quillmere::host::headless

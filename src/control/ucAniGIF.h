// SPDX-License-Identifier: MIT
// The animated-GIF display control: the adapter that gives a movie (the engine, src/movie/) the
// control's properties, events, persistence, remote loading and timer binding, and paints it into
// its host's context. The files of src/control/ define its member functions.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "control/control_record.h"
#include "host/host_services.h"
#include "host/int32_array.h"
#include "host/property_bag.h"
#include "movie/movie.h"

namespace quillmere {

using host::PictureRef;

class ucAniGIF final : public host::WindowlessControl {
public:
    static constexpr std::string_view kClassName = "Quillmere.ucAniGIF";

    // The host lends its services for the control's whole life.
    explicit ucAniGIF(host::HostServices& host);
    ~ucAniGIF() override;
    ucAniGIF(const ucAniGIF&) = delete;
    ucAniGIF& operator=(const ucAniGIF&) = delete;

    // ---- Properties, in the order of the control's type information
    PictureRef AnimatedGIF() const;
    void SetAnimatedGIF(const PictureRef& aGif);
    int32_t CurrentFrame() const;
    Bool16 Enabled() const;
    void SetEnabled(Bool16 Enable);
    int32_t FrameCount() const;
    void SetFrameCount(int32_t nrFrames);
    int32_t ActualWidth() const;
    int32_t ActualHeight() const;
    int32_t Stretch() const;
    void SetStretch(int32_t newScale);
    int32_t MinFrameDelay() const;
    void SetMinFrameDelay(int32_t Delay);
    int32_t Loops() const;
    void SetLoops(int32_t Count);
    int32_t LoopsRemaining() const;
    int32_t Mirrored() const;
    void SetMirrored(int32_t MirrorStyle);
    int32_t Action() const;
    void SetAction(int32_t Act);
    int32_t DelayAnimation() const;
    void SetDelayAnimation(int32_t Mode);
    PictureRef MouseIcon() const;
    void SetMouseIcon(const PictureRef& MousePic);
    int32_t MousePointer() const;
    void SetMousePointer(int32_t Pointer);
    int32_t OffsetX() const;
    void SetOffsetX(int32_t NewOffset);
    int32_t OffsetY() const;
    void SetOffsetY(int32_t NewOffset);
    host::OleColor SolidBkgColor() const;
    void SetSolidBkgColor(host::OleColor Color);
    Bool16 SolidBkgColorUsed() const;
    void SetSolidBkgColorUsed(Bool16 IgnoreTransparency);
    int32_t SteppedDelay() const;
    void SetSteppedDelay(int32_t newDelay);

    // ---- Methods
    Bool16 LoadAnimatedGIF_File(std::string FileName);
    void LoadAnimatedGIF_Remote(std::string RemotePath);
    // Bytes: the array's elements in memory order; dimensions beyond two make the load fail.
    Bool16 LoadAnimatedGIF_Array(std::span<const uint8_t> Bytes, int32_t dimensions = 1);
    // Entries are colour-table values, blue in bits 0-7 (not OLE colours). GetPalette gives
    // paletteEntries bounds 0..n-1; SetPalette reads n entries from its lower bound on.
    Bool16 GetPalette(int32_t FrameIndex, host::Int32Array& paletteEntries);
    Bool16 SetPalette(int32_t FrameIndex, host::Int32Array& paletteEntries);
    void Refresh();
    Bool16 CacheColorTables();
    Bool16 RestoreColorTables(Bool16& bReleaseCache);

    // ---- Host events
    void Initialize() override;
    void Terminate() override;
    void ReadProperties(host::PropertyBag& bag) override;
    void WriteProperties(host::PropertyBag& bag) override;
    void Resize() override;
    void Paint() override;
    void Show() override;
    void Hide() override;
    void Click() override;
    void MouseDown(int16_t button, int16_t shift, float x, float y) override;
    void MouseMove(int16_t button, int16_t shift, float x, float y) override;
    void MouseUp(int16_t button, int16_t shift, float x, float y) override;
    int32_t HitTest(float x, float y) override;
    void AsyncReadProgress(const host::AsyncProperty& download) override;
    void AsyncReadComplete(const host::AsyncProperty& download) override;

    // ---- Memory budget (control/memory_budget.cpp), outside the persisted settings
    // The most one load may hold at once, surfaces and temporaries together; a file that would
    // need more fails to load and leaves the control empty. Takes effect at the next load.
    uint64_t MemoryBudget() const;
    void SetMemoryBudget(uint64_t bytes);
    // What the loaded image was accounted at (0 when nothing is loaded), and why the last load
    // ended as it did.
    uint64_t MemoryAccounted() const;
    movie::LoadResult LastLoadResult() const;
    // The ledger the loads also count in, with the other controls and containers that share it
    // (platform::ProcessMemoryLedger() unless the host gives another): a load that fits the
    // budget but not what the ledger has left fails as OverSharedMemoryBudget. What a load
    // accounted is held in it until the control is reset or destroyed. Takes effect at the next
    // load.
    const std::shared_ptr<platform::MemoryLedger>& SharedMemoryLedger() const;
    void SetSharedMemoryLedger(std::shared_ptr<platform::MemoryLedger> ledger);

    // ---- Remote loading (control/remote_loading.cpp), outside the persisted settings
    // Why the last RemoteLoadFailure was raised; None once a new remote load starts. A download
    // whose bytes so far or announced length exceed the memory budget fails as OverMemoryBudget.
    host::RemoteFailure LastRemoteFailure() const;

    // ---- Decoding threads (control/frame_building.cpp), outside the persisted settings
    // How many threads decode frames 2..N of a load: 0 (the default) one per core, 1 the host's
    // thread alone. Fewer are used when the memory budget has no room for their buffers. The
    // events, timers and pixels are the same for every count. Takes effect at the next load.
    int32_t DecodeWorkers() const;
    void SetDecodeWorkers(int32_t count);

    // ---- Exact seek (control/exact_seek.cpp), outside the control's methods
    // Pauses on frame frameNumber as a step does, showing exactly what playing from frame 1 up to
    // it shows (the movie's SeekTo), and asks the host to repaint; no event is raised and the
    // passes still to play stay as they are. False, with nothing changed, for a frame outside
    // 1..FrameCount or a control with nothing to show.
    bool SeekTo(int32_t frameNumber);

    // The engine the control shows, for tools and tests that report what it holds.
    const movie::Movie& Movie() const { return Engine; }
    // The display scale of the last fit (1 at actual size; 0 with nothing loaded).
    float ScaleFactorX() const { return Rec.ScaleFactorX; }
    float ScaleFactorY() const { return Rec.ScaleFactorY; }
    // The bound timer entry while a timer is armed or pending; null otherwise.
    platform::TIMERPROC TimerProc() const { return Rec.TimerProc; }

    // ---- Timer targets (callback numbers 1 and 2 of the callback entry)
    int32_t OnAnimationTimer(platform::HWND window, uint32_t message, uintptr_t id, uint32_t time);
    int32_t OnDeferredBuildTimer(platform::HWND window, uint32_t message, uintptr_t id, uint32_t time);

private:
    friend class TimerCallbackEntry;

    // Everything besides the frame on show and the control's size (a resize repaints the whole
    // control, and the scale factors follow it) that decides what a paint draws.
    struct DisplayState {
        int32_t OffsetX = 0, OffsetY = 0, Stretch = 0;
        float ScaleFactorX = 0, ScaleFactorY = 0;
        int32_t SolidBkgColor = 0;
        int16_t SolidBkgColorUsed = 0;
        uint32_t MovieGeneration = 0;
        friend bool operator==(const DisplayState&, const DisplayState&) = default;
    };

    host::HostServices& Host;
    ControlRecord Rec;
    std::unique_ptr<TimerCallbackEntry> CallbackEntry;  // the per-instance timer entry point
    bool Terminated = false;  // set by Terminate; procedures stop after an event that caused it
    // True while the resize handler's own Size call runs: the resize the host delivers inside
    // that call must change nothing.
    bool SizingItself = false;
    // The display as the last frame step's repaint request found it; none before the first.
    std::optional<DisplayState> SteppedDisplay;
    // Declared last, so that its decoding threads are stopped before anything else goes.
    movie::Movie Engine;

    int32_t FrameTotal() const { return Engine.FrameTotal(); }
    // Playback changes state here only.
    void SetPlayback(control::Playback playback) { Rec.Playback = playback; }

    // Raising events; each returns false when a handler terminated the control, after which the
    // caller must return at once without touching anything.
    bool RaiseFrameChanged(int32_t FrameIndex, bool viaTimer);
    bool RaiseLoopsEnded();
    bool RaiseRemoteLoadFailure(host::RemoteFailure why);
    // AsyncReadComplete's work: the header check, the size offered, the load.
    void CompleteRemoteLoad(const host::AsyncProperty& download);
    bool Raise(host::ControlEvent& event);

    // ---- Load pipeline (control/load_pipeline.cpp)
    int32_t LoadGIF();
    // LoadGIF for bytes that reach GifBytes, whatever it held, while they are parsed.
    int32_t LoadGIF(std::span<const uint8_t> arriving);
    void ResetGIF();
    // The numbers a load learns from the file, and the display scale; every load starts without
    // them, and a failed one leaves none of the rejected file's behind.
    void ClearImageNumbers();
    void CopyToGifBytes(std::span<const uint8_t> source, size_t startIndex);
    // Parses GifBytes, or the arriving bytes on their way into it.
    int32_t ParseGIF(std::span<const uint8_t> arriving = {});

    // ---- Frame builder (control/frame_building.cpp): the movie's passes, the events and timers
    // around them
    Bool16 BuildFrames(Bool16& FirstPass);

    // ---- Display geometry (control/stretch_geometry.cpp)
    void ComputeScale(int32_t& width, int32_t& height, float& scaleX, float& scaleY) const;
    void HandleResize();

    // ---- Painter (control/painter.cpp)
    Bool16 RenderFrame(int32_t frameIndex, platform::HDC targetDC);
    // Fills the scaled logical screen with the solid background when it is used and targetDC is
    // the host's, then copies frame frameIndex from the strip, or the canvas, onto rect.
    void PaintFrame(platform::HDC targetDC, int32_t frameIndex, bool stretch, const movie::TargetRect& rect);
    void PaintCanvas(platform::HDC targetDC, bool stretch, const movie::TargetRect& rect);
    void FillSolidBackground(platform::HDC targetDC);
    // After a frame step: asks the host to repaint the control pixels that the step changed on
    // the logical screen, mapped through the offsets and the stretch; all of the control when
    // anything else about the display changed since the last such request.
    void RefreshChanged(const movie::ScreenRect& changed);
    DisplayState CurrentDisplay() const;

    // ---- Animation controller (control/animation_controller.cpp)
    Bool16 SetAnimationTimer(int32_t TimerMode);
    // True while the 20 ms tick that decodes frames 2..N is armed and has not run yet.
    bool DeferredDecodePending() const;
    // Runs a deferred decode that is still owed (armed or not) now; the builder's completion may
    // start playback. So a command or setter that pauses cannot lose it: call before remembering
    // Action. Returns false when an event handler terminated the control meanwhile.
    bool CompleteDeferredDecode();

    // ---- Timer callback binding (control/timer_binding.cpp)
    platform::TIMERPROC CreateCallbackThunk(int32_t CallbackNumber, int32_t ArgumentCount,
                                            int32_t nThunkNo);
    void ReleaseThunk();

    // ---- Palette access (control/palette_access.cpp)
    // Pauses a playing animation around a palette call, so no tick or repaint runs while a
    // table is read or replaced; paused tells whether to resume. Returns false when an event
    // raised meanwhile emptied or ended the control.
    bool PauseForPaletteCall(bool& paused);
    // Plays again (restarting the frame's full display time) when paused, else repaints when
    // asked to.
    void EndPaletteCall(bool paused, bool repaint);
};

// True when text is empty or every UTF-16 code unit of it is below 256.
bool IsSingleByteText(std::u16string_view text);

}  // namespace quillmere

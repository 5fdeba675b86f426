// The animated-GIF display control: its public surface and the procedures of every subsystem.
// Each subsystem folder defines the member functions it owns (see the file comments there).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "control/control_record.h"
#include "host/host_services.h"
#include "host/int32_array.h"
#include "host/property_bag.h"

namespace quillmere::decode {
struct FrameDecodeWork;
}
namespace quillmere::platform {
class CopyAhead;
}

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
    control::LoadResult LastLoadResult() const;

    // ---- Remote loading (control/remote_loading.cpp), outside the persisted settings
    // Why the last RemoteLoadFailure was raised; None once a new remote load starts. A download
    // whose bytes so far or announced length exceed the memory budget fails as OverMemoryBudget.
    host::RemoteFailure LastRemoteFailure() const;

    // ---- Decoding threads (decode/frame_builder.cpp), outside the persisted settings
    // How many threads decode frames 2..N of a load: 0 (the default) one per core, 1 the host's
    // thread alone. Fewer are used when the memory budget has no room for their buffers. The
    // events, timers and pixels are the same for every count. Takes effect at the next load.
    int32_t DecodeWorkers() const;
    void SetDecodeWorkers(int32_t count);

    // Read-only view of the record, for tools and tests that report what the control holds.
    const ControlRecord& Record() const { return Rec; }

    // ---- Timer targets (callback numbers 1 and 2 of the callback entry)
    int32_t OnAnimationTimer(platform::HWND window, uint32_t message, uintptr_t id, uint32_t time);
    int32_t OnDeferredBuildTimer(platform::HWND window, uint32_t message, uintptr_t id, uint32_t time);

private:
    friend class TimerCallbackEntry;

    host::HostServices& Host;
    ControlRecord Rec;
    std::unique_ptr<TimerCallbackEntry> CallbackEntry;  // the per-instance timer entry point
    bool Terminated = false;  // set by Terminate; procedures stop after an event that caused it
    // Frames 2..N decoding on worker threads between the builder's passes. Declared last, so
    // that its threads are stopped before anything they read goes.
    std::unique_ptr<decode::FrameDecodeWork> FrameWork;
    // The copy of a load's arriving bytes into GifBytes while it runs on its own thread, from
    // the parse until frame 1 is built; never beyond the load, whose caller holds the bytes.
    std::unique_ptr<platform::CopyAhead> FileCopy;

    // 1-based accessors over the 0-based storage.
    FrameRecord& Frame(int32_t frameNumber) { return Rec.Frames[size_t(frameNumber - 1)]; }
    const FrameRecord& Frame(int32_t frameNumber) const { return Rec.Frames[size_t(frameNumber - 1)]; }
    DataBlock& Block(int32_t frameNumber) { return Rec.DataBlocks[size_t(frameNumber - 1)]; }
    int32_t FrameTotal() const { return static_cast<int32_t>(Rec.Frames.size()); }
    int32_t GifByteCount() const { return static_cast<int32_t>(Rec.GifBytes.size()); }
    uint8_t GifByte(int32_t position) const { return Rec.GifBytes[size_t(position - 1)]; }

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
    void CopyToGifBytes(std::span<const uint8_t> source, size_t startIndex);
    // The file a load reads: the arriving bytes while their copy is still running, else GifBytes.
    std::span<const uint8_t> FileBytes() const;
    // Waits for the copy of the arriving bytes; GifBytes holds all of them after it.
    void FinishFileCopy();

    // ---- GIF stream parser (decode/gif_parser.cpp)
    int32_t ParseGIF();
    int32_t ParseGIF(std::span<const uint8_t> arriving);

    // ---- Frame builder (decode/frame_builder.cpp)
    Bool16 BuildFrames(Bool16& FirstPass);
    // Stops decoding threads of an earlier load and waits for them; before GifBytes or the
    // surfaces change under them.
    void StopFrameWork();
    Bool16 CreateCanvas(Bool16 NeedMask);

    // ---- Display geometry (render/stretch_geometry.cpp)
    void ComputeScale(int32_t& width, int32_t& height, float& scaleX, float& scaleY) const;
    void HandleResize();

    // ---- Compositor and painter (render/compositor.cpp, render/painter.cpp)
    void ComposeFrame(int32_t frameIndex, bool afterDisplay, SaveAreas& saves);
    // Brings the canvas to the accumulated image of CurrentFrame, composing every frame from
    // the one it holds (or from frame 1); nothing in direct mode. Called at every frame change.
    void ComposeShownFrame();
    // Takes a shown frame of disposal 3 off the canvas again (its save areas describe the canvas
    // as it lies now), so that the canvas can be flipped and the frame composed anew.
    void WithdrawRestorableFrame();
    // Colours changed since the frame on show was composed (its table is no longer the active
    // one) reach the canvas by drawing that frame's own pixels over it again; the next paint or
    // frame change, whichever comes first, does so.
    void RecolorComposedFrame();
    // Draws a lagging canvas's frame into it (and its mask), so that the canvas holds the image.
    void CatchUpCanvas();
    Bool16 RenderFrame(int32_t frameIndex, platform::HDC targetDC);
    struct TargetRect {
        int32_t X = 0, Y = 0, Width = 0, Height = 0;
    };
    void BlitToTarget(int32_t source, platform::HDC targetDC, bool stretch, const TargetRect& rect);

    // ---- Animation controller (animate/animation_controller.cpp)
    Bool16 SetAnimationTimer(int32_t TimerMode);
    uint32_t DisplayTimeMs(int32_t frameNumber) const;
    // True while the 20 ms tick that decodes frames 2..N is armed and has not run yet.
    bool DeferredDecodePending() const;
    // Runs a deferred decode that is still owed (armed or not) now; the builder's completion may
    // start playback. So a command or setter that pauses cannot lose it: call before remembering
    // Action. Returns false when an event handler terminated the control meanwhile.
    bool CompleteDeferredDecode();

    // ---- Timer callback binding (animate/timer_binding.cpp)
    platform::TIMERPROC CreateCallbackThunk(int32_t CallbackNumber, int32_t ArgumentCount,
                                            int32_t nThunkNo);
    void ReleaseThunk();

    // ---- Mirroring (animate/mirroring.cpp)
    void MirrorFrames(int32_t TargetMirror, bool FirstFrameOnly, bool CanvasToo);

    // ---- Palette access (palette/palette_access.cpp)
    // The table FrameIndex names: 0 the global table, k a frame's own local table; nullptr for
    // a frame without one or an index out of range.
    ColorTable* ChosenTable(int32_t FrameIndex);
    // Pauses a playing animation around a palette call, so no tick or repaint runs while a
    // table is read or replaced; paused tells whether to resume. Returns false when an event
    // raised meanwhile emptied or ended the control.
    bool PauseForPaletteCall(bool& paused);
    // Plays again (restarting the frame's full display time) when paused, else repaints when
    // asked to.
    void EndPaletteCall(bool paused, bool repaint);

    // ---- Frame export (export/frame_export.cpp)
    PictureRef FrameToPicture(int32_t FrameIndex) const;
};

// True when text is empty or every UTF-16 code unit of it is below 256.
bool IsSingleByteText(std::u16string_view text);

}  // namespace quillmere

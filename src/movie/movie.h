// SPDX-License-Identifier: MIT
// The GIF engine: one animation's file, frame strip, canvas, mask, disposal saves and colour
// tables; it parses, builds, composes, mirrors, recolours, exports and times frames, and tells
// what happened through return values. It knows no host, no window and no events: whatever
// drives it (the control's timer binding, a Qt timer, a test) reads what it returns.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "movie/color_table_store.h"
#include "movie/load_result.h"
#include "movie/parsed_gif.h"
#include "platform/gdi.h"
#include "platform/memory_ledger.h"
#include "platform/picture.h"

namespace quillmere::platform {
class CopyAhead;
}

namespace quillmere::movie {

struct FrameDecodeWork;
struct FirstFrameAhead;

// How far a load has come. Changed only by SetPhase.
enum class LoadPhase {
    Empty,            // nothing loaded, or a load failed
    FirstFrameBuilt,  // frame 1 is in the strip and shown; frames 2..N are still to be built
    AllBuilt,         // every frame is in the strip
};

// What a frame with disposal 3 covers, saved when it is composed and put back when the next
// frame is: Height rows of the canvas's Width x 3 bytes, and of the mask bytes that hold any
// of its columns.
struct SaveAreas {
    std::vector<uint8_t> MaskSave;
    std::vector<uint8_t> CanvasSave;
};

// A rectangle of the logical screen, in its pixels.
struct ScreenRect {
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    bool Empty() const { return Width <= 0 || Height <= 0; }
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// A rectangle of a target context, in its pixels.
struct TargetRect {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
};

// What a step of playback did.
struct FrameStep {
    int32_t ShownFrame = 0;  // the frame that was on show before the step
    bool LoopsEnded = false; // the last pass ended with this step
    ScreenRect Changed;      // what the new frame changed on the logical screen
};

class Movie {
public:
    Movie();
    ~Movie();
    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;

    // ---- The file and the load
    // The file's bytes, for the load to fill before Parse() and for a form to save them.
    std::vector<uint8_t>& GifBytes() { return GifBytes_; }
    const std::vector<uint8_t>& GifBytes() const { return GifBytes_; }
    // Loads bytes whole without a host, as a control at run time with DelayAnimation 0 does:
    // parses them, builds every frame and shows frame 1. The verdict is also Outcome().
    LoadResult Load(std::span<const uint8_t> bytes, uint64_t memoryBudget, int32_t decodeWorkers = 0);
    // Parses GifBytes, or arriving bytes copied into GifBytes as they are read (arriving must
    // not lie in GifBytes' storage). Returns the frames accepted; 0 rejects the file and names
    // the reason in Outcome(). Expects an empty movie.
    int32_t Parse(uint64_t memoryBudget, int32_t decodeWorkers, std::span<const uint8_t> arriving = {});
    // The builder's first pass: surfaces, frame 1 in the strip and on show, and frames 2..N
    // started on threads when there are several (the budget and thread count are those given
    // to Parse). At design time (runMode false) frame 1 alone is built and the file is kept.
    // False when the load cannot be held (Outcome() then says why when it is the budget).
    bool BuildFirstFrame(bool runMode);
    // The builder's second pass, once after a first pass that kept frames to build: frames 2..N
    // into the strip. False when there is nothing to build.
    bool BuildRemainingFrames();
    // After the last pass: work buffers go, every frame takes the mirror style, the canvas
    // composes the frame on show, and at run time the file's bytes go.
    void FinishBuild(bool runMode, int32_t mirrorStyle);
    // Deferred decode: frame 1 takes the mirror style ahead of the frames still to be built.
    void MirrorFirstFrameAhead(int32_t mirrorStyle);
    // A build that threw: nothing can use a half-filled buffer.
    void AbandonBuild();
    // Stops decoding threads of a load and waits for them, before the bytes or surfaces change.
    void StopFrameWork();
    // Waits for the copy of arriving bytes; GifBytes holds all of them after it.
    void FinishFileCopy();
    // Empties the movie, releasing every surface in the order they were made.
    void Reset();
    // The numbers a load learns from the file; every load starts without them, and a failed one
    // leaves none of the rejected file's behind.
    void ClearImageNumbers();
    // Forgets the file's bytes and buffers after a failed load.
    void DiscardFile();

    LoadPhase Phase() const { return Phase_; }
    bool Loaded() const { return Phase_ != LoadPhase::Empty; }
    LoadResult Outcome() const { return Outcome_; }
    // The last parse ran out of bytes before the trailer.
    bool EndsBeforeTrailer() const { return EndsBeforeTrailer_; }
    void SetOutcome(LoadResult outcome) { Outcome_ = outcome; }
    uint64_t MemoryAccounted() const { return MemoryAccounted_; }
    // The ledger every load also counts in, with whatever else shares it (the process's unless
    // given another): a load that fits its budget but not what the ledger has left is refused as
    // OverSharedMemoryBudget. What a load accounted stays in it until Reset(). Takes effect at
    // the next load.
    const std::shared_ptr<platform::MemoryLedger>& SharedMemoryLedger() const { return Ledger_; }
    void SetSharedMemoryLedger(std::shared_ptr<platform::MemoryLedger> ledger);

    // ---- The frames
    int32_t FrameTotal() const { return static_cast<int32_t>(Frames_.size()); }
    const std::vector<FrameRecord>& Frames() const { return Frames_; }
    const FrameRecord& Frame(int32_t frameNumber) const { return Frames_[size_t(frameNumber - 1)]; }
    int32_t ScreenWidth() const { return ScreenWidth_; }
    int32_t ScreenHeight() const { return ScreenHeight_; }
    const std::vector<DataBlock>& DataBlocks() const { return DataBlocks_; }
    const std::vector<int32_t>& FirstBlockPos() const { return FirstBlockPos_; }
    const std::vector<uint8_t>& FrameGifBuffer() const { return FrameGifBuffer_; }

    // ---- Surfaces
    platform::HDC FramesDC() const { return FramesDC_; }
    platform::HBITMAP FramesBitmap() const { return FramesBitmap_; }
    const uint8_t* FramesBits() const { return FramesBits_; }
    platform::HDC CanvasDC() const { return CanvasDC_; }
    platform::HBITMAP CanvasBitmap() const { return CanvasBitmap_; }
    const uint8_t* CanvasBits() const { return CanvasBits_; }
    platform::HBITMAP MaskBitmap() const { return MaskBitmap_; }
    const uint8_t* MaskBits() const { return MaskBits_; }
    const std::vector<uint32_t>& MaskColorTable() const { return MaskColorTable_; }

    // ---- The frame on show and composition
    // 1-based; 0 = nothing loaded.
    int32_t CurrentFrame() const { return CurrentFrame_; }
    int32_t ComposedFrame() const { return ComposedFrame_; }
    bool CanvasLagging() const { return CanvasLagging_; }
    // Brings the canvas to the accumulated image of the frame on show, composing the frames from
    // the nearest known canvas on the way: the one it holds when the frame on show comes later,
    // the last frame that makes the image alone or leaves the canvas clear, or else frame 1.
    // Frames of disposal 3 before the frame on show leave the canvas as they found it and are
    // passed over. Nothing in direct mode.
    void ComposeShownFrame();
    // Colours changed since the frame on show was composed reach the canvas by drawing that
    // frame's own pixels over it again.
    void RecolorComposedFrame();
    // Draws a lagging canvas's frame into it (and its mask), so that the canvas holds the image.
    void CatchUpCanvas();
    // Copies frame frameNumber's pixels from the strip (through the mask colours where it is
    // transparent), or the canvas through its mask, onto rect of targetDC, stretched when asked.
    void DrawFrame(int32_t frameNumber, platform::HDC targetDC, bool stretch, const TargetRect& rect);
    void DrawCanvas(platform::HDC targetDC, bool stretch, const TargetRect& rect);

    // ---- Playback: the frame on show moves only through these
    // The frame after the one on show, wrapping round, counting the passes; LoopsEnded when the
    // countdown of a finite loop count reaches 0.
    FrameStep Advance();
    // The frame after the one on show, wrapping round, without counting passes.
    FrameStep Step();
    // Frame 1 on show, every pass still to play.
    FrameStep Rewind();
    // Exact seek: frame frameNumber on show, the canvas holding exactly what playing from frame
    // 1 up to it holds, pixel for pixel and mask bit for mask bit (a frame that makes the image
    // alone lags, as in play, until CatchUpCanvas). It composes from the nearest known canvas
    // (see ComposeShownFrame), so a jump backward costs the frames since the last one that fixes
    // the canvas, never a replay from frame 1 past it. The passes still to play are untouched:
    // a seek is no step of playback. Changed is what ChangedBetween says; empty for the frame on
    // show. A frame outside 1..FrameTotal, or one not yet built, changes nothing.
    FrameStep SeekTo(int32_t frameNumber);
    // What showing frame next after frame shown changes on the logical screen: both frames'
    // rectangles when next follows shown (the one leaves, or is disposed of, the other comes),
    // else the whole screen (a pass starts from nothing).
    ScreenRect ChangedBetween(int32_t shown, int32_t next) const;
    // Counts every change of what the frames look like that no frame step tells: a load, a
    // reset, a palette written or restored, a mirroring.
    uint32_t Generation() const { return Generation_; }

    // Milliseconds frame frameNumber stays on show: the fixed delay when set, else its own delay
    // but no less than the delay floor.
    uint32_t DisplayTimeMs(int32_t frameNumber) const;
    // Play after the last pass ended plays the passes again: a spent countdown is renewed.
    void RenewSpentLoops();
    void RestartLoops() { LoopsRemaining_ = Loops_; }
    int32_t Loops() const { return Loops_; }
    // The file states its loop count; players that count passes as browsers do need to know.
    bool HasLoopBlock() const { return HasLoopBlock_; }
    void SetLoops(int32_t count) { Loops_ = count; }
    int64_t LoopsRemaining() const { return LoopsRemaining_; }
    void ClearLoopsRemaining() { LoopsRemaining_ = 0; }
    int16_t MinFrameDelay() const { return MinFrameDelay_; }
    void SetMinFrameDelay(int16_t ms) { MinFrameDelay_ = ms; }
    int32_t SteppedDelay() const { return SteppedDelay_; }
    void SetSteppedDelay(int32_t ms) { SteppedDelay_ = ms; }

    // ---- Mirroring
    // The frames' orientation: bit 0 left to right, bit 1 top to bottom; 0 as they are decoded.
    int32_t MirrorStyle() const { return MirrorStyle_; }
    // True between a deferred decode's two passes: frame 1 alone has the mirror style.
    bool FirstFrameMirroredAhead() const { return FirstFrameMirroredAhead_; }
    // Flips the frames (frame 1 alone when asked) from the present style to targetStyle, and at
    // run time the canvas and mask too; the style becomes targetStyle.
    void MirrorFrames(int32_t targetStyle, bool firstFrameOnly, bool canvasToo);

    // ---- Colour tables
    const ColorTableStore& Tables() const { return ColorTableStore_; }
    const ColorTableStore& Cache() const { return ColorTableCache_; }
    bool CacheValid() const { return CacheValid_; }
    // The colours of the table frameIndex names (0 the global table, k frame k's own local
    // table); empty for a frame without one, an index out of range or a table without colours.
    std::span<const uint32_t> ReadPalette(int32_t frameIndex) const;
    // Replaces those colours with the first ones of entries; false when there is no such table
    // or entries has fewer than it has colours. The next draw of any frame loads its table again.
    bool WritePalette(int32_t frameIndex, std::span<const int32_t> entries);
    bool CacheColorTables();
    bool RestoreColorTables(bool releaseCache);

    // ---- Export
    // The frame as a one-image GIF picture of its own size in its current colours; null when it
    // has no pixels or the strip cannot be read.
    std::unique_ptr<platform::Picture> FrameToPicture(int32_t frameNumber) const;

private:
    FrameRecord& MutableFrame(int32_t frameNumber) { return Frames_[size_t(frameNumber - 1)]; }
    void SetPhase(LoadPhase phase) { Phase_ = phase; }
    std::span<const uint8_t> FileBytes() const;
    // Called by the walk: frame 1 of a large file decodes on a pool thread beside the rest of the
    // walk, when threads are allowed and the budget and ledger have room for its pixels.
    void DecodeFirstFrameAhead(std::span<const uint8_t> file, const FrameRecord& frame, const DataBlock& block);
    bool CreateCanvas(bool needMask);
    void ComposeFrame(int32_t frameIndex, bool afterDisplay, SaveAreas& saves);
    // Black canvas and all-transparent mask: the canvas frame 1 is drawn on.
    void ClearCanvas();
    // Sets ComposedFrame_ (and what goes with it) to the nearest known canvas for target.
    void StartComposition(int32_t target);
    // Takes a shown frame of disposal 3 off the canvas again (its save areas describe the canvas
    // as it lies now), so that the canvas can be flipped and the frame composed anew.
    void WithdrawRestorableFrame();
    FrameStep ShowFrame(int32_t frameNumber);
    struct Builder;
    ColorTable* ChosenTable(int32_t frameIndex);
    const ColorTable* ChosenTable(int32_t frameIndex) const;

    LoadPhase Phase_ = LoadPhase::Empty;
    LoadResult Outcome_ = LoadResult::NoBytes;
    uint64_t MemoryAccounted_ = 0;  // bytes the loaded image may hold; 0 when empty
    uint32_t Generation_ = 0;
    bool EndsBeforeTrailer_ = false;
    uint64_t MemoryBudget_ = 0;     // of the load under way
    int32_t DecodeWorkers_ = 0;     // of the load under way
    std::shared_ptr<platform::MemoryLedger> Ledger_ = platform::ProcessMemoryLedger();
    std::optional<platform::MemoryLedger::Reservation> SharedMemory_;  // MemoryAccounted_ in Ledger_

    int32_t CurrentFrame_ = 0;
    int16_t MinFrameDelay_ = 0;   // ms
    int64_t LoopsRemaining_ = 0;  // countdown of passes still to play; wide enough never to wrap
    int32_t Loops_ = 0;           // 0 = loop forever
    bool HasLoopBlock_ = false;
    int32_t SteppedDelay_ = 0;    // ms; 0 = each frame's own delay
    int32_t MirrorStyle_ = 0;
    bool FirstFrameMirroredAhead_ = false;
    // After a first pass, until the second has run or the build was abandoned.
    bool RemainingFramesOwed_ = false;

    platform::HDC FramesDC_;
    platform::HBITMAP FramesBitmap_;
    uint8_t* FramesBits_ = nullptr;
    bool StripZeroed_ = true;  // else each frame's band is cleared just before it is decoded
    // A large strip, while frame 1 is shown from a section of its own in FramesDC so that it need
    // not wait for the strip's memory: frames 2..N are decoded into it, and at the second pass it
    // takes frame 1 and its place in FramesDC.
    platform::HBITMAP StripAside_;
    uint8_t* StripAsideBits_ = nullptr;
    platform::HGDIOBJ FramesOldBitmap_;

    platform::HDC CanvasDC_;
    platform::HBITMAP CanvasBitmap_;
    uint8_t* CanvasBits_ = nullptr;
    platform::HGDIOBJ CanvasOldBitmap_;

    platform::HBITMAP MaskBitmap_;
    uint8_t* MaskBits_ = nullptr;

    // The canvas holds the frames 1..ComposedFrame composed in order (0: nothing yet), the last
    // as it is shown or, once ComposedDisposed, after its disposal; Saves go with a shown frame
    // of disposal 3. Composition follows every change of CurrentFrame, so a paint only draws.
    int32_t ComposedFrame_ = 0;
    bool ComposedDisposed_ = false;
    // The canvas lags: ComposedFrame covers the screen opaquely and makes the image by itself, so
    // it is drawn from the strip, and the canvas is brought up to it only when something needs it.
    bool CanvasLagging_ = false;
    SaveAreas Saves_;

    int32_t ScreenWidth_ = 0;
    int32_t ScreenHeight_ = 0;

    std::vector<FrameRecord> Frames_;          // frame number k at index k - 1
    ColorTableStore ColorTableStore_;
    std::vector<uint32_t> MaskColorTable_;     // 256 entries, all black between uses; empty = none
    // Where each frame's blocks lie in GifBytes, from the parse until every frame is built.
    std::vector<DataBlock> DataBlocks_;        // frame number k at index k - 1; bounds grow by 5
    std::vector<int32_t> FirstBlockPos_;       // frame number k at index k - 1
    // Where a frame is assembled for the picture loader, only when a decoding thread failed.
    std::vector<uint8_t> FrameGifBuffer_;      // byte position p at index p - 1
    std::vector<uint8_t> GifBytes_;            // byte position p at index p - 1
    ColorTableStore ColorTableCache_;
    bool CacheValid_ = false;

    // The copy of a load's arriving bytes into GifBytes while it runs on its own thread, from
    // the parse until frame 1 is built; never beyond the load, whose caller holds the bytes.
    std::unique_ptr<platform::CopyAhead> FileCopy_;
    // Frame 1 decoding beside the walk, from the parse until frame 1 is built; it reads the bytes
    // the walk reads.
    std::unique_ptr<FirstFrameAhead> FirstAhead_;
    // Frames 2..N decoding on worker threads between the builder's passes. Declared last, so
    // that its threads are stopped before anything they read goes.
    std::unique_ptr<FrameDecodeWork> FrameWork_;
};

}  // namespace quillmere::movie

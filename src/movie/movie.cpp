// SPDX-License-Identifier: MIT
// The movie's life between loads: taking a parse over, the file's bytes while they arrive, and
// the reset that empties it before every load and after every failed one.
#include "movie/movie.h"

#include <exception>
#include <new>

#include "movie/frame_decode_work.h"
#include "movie/gif_parser.h"
#include "platform/workers/copy_ahead.h"

namespace quillmere::movie {
namespace {

// The verdict of a parse that accepted no image.
LoadResult RejectionOf(ParseEnd end) {
    // Asked only when no image was accepted, so a trailer, a stray byte or the end of the data
    // falls to the default: the file was readable as a GIF but gave nothing to show.
    switch (end) {
        case ParseEnd::BadSignature: return LoadResult::NoGifSignature;
        case ParseEnd::ImageWithoutColorTable: return LoadResult::ImageWithoutColorTable;
        case ParseEnd::OverBudget: return LoadResult::OverMemoryBudget;
        default: return LoadResult::NoImage;
    }
}

// Selects the displaced bitmap back into dc and deletes the section that comes out; a section
// the context never took (its selection failed) is deleted directly.
void ReleaseSurface(platform::HDC& dc, platform::HBITMAP& bitmap, platform::HGDIOBJ& oldBitmap,
                    uint8_t*& bits) {
    // GDI does not delete a bitmap that is still selected into a context, hence the swap first.
    // The handles are nulled after it, so a second call does nothing.
    if (bitmap) {
        const platform::HGDIOBJ selectedOut = platform::SelectObject(dc, oldBitmap);
        platform::DeleteObject(selectedOut ? selectedOut : platform::HGDIOBJ{bitmap});
        bitmap = {};
        oldBitmap = {};
        // The pixels belong to the section and went with it.
        bits = nullptr;
    }
}

void DiscardBytes(std::vector<uint8_t>& bytes) {
    // clear() alone would keep the capacity, and with it a whole file's worth of memory.
    bytes.clear();
    bytes.shrink_to_fit();
}

}  // namespace

// Defined here rather than in the header, where the types behind the unique_ptr members are only
// declared and could not be destroyed.
Movie::Movie() = default;
Movie::~Movie() = default;

LoadResult Movie::Load(std::span<const uint8_t> bytes, uint64_t memoryBudget, int32_t decodeWorkers) {
    Reset();
    ClearImageNumbers();
    // Stays the verdict when bytes is empty; otherwise Parse() or the build replaces it.
    Outcome_ = LoadResult::NoBytes;
    bool loaded = false;
    if (!bytes.empty()) {
        try {
            const int32_t n = Parse(memoryBudget, decodeWorkers, bytes);
            // From here on FileBytes() yields GifBytes_, complete, for both build passes.
            FinishFileCopy();
            if (n != 0) {
                // Set ahead of the build, so a pass that returns false without naming a reason
                // still leaves a verdict.
                Outcome_ = LoadResult::BuildFailed;
                if (BuildFirstFrame(true) && BuildRemainingFrames()) {
                    FinishBuild(true, 0);
                    RestartLoops();
                    Outcome_ = LoadResult::Loaded;
                    loaded = true;
                }
            }
        } catch (const std::bad_alloc&) {
            Outcome_ = LoadResult::BuildFailed;
        } catch (const std::exception&) {
            Outcome_ = LoadResult::BuildFailed;
        }
    }
    // Also reached after an exception, as loaded is set last. Neither Reset() nor DiscardFile()
    // writes Outcome_, so the reason survives them.
    if (!loaded) {
        AbandonBuild();
        DiscardFile();
        Reset();
        ClearImageNumbers();
        // Neither Reset() nor ClearImageNumbers() touches the countdown, which may still be the
        // previous movie's.
        LoopsRemaining_ = 0;
    }
    return Outcome_;
}

int32_t Movie::Parse(uint64_t memoryBudget, int32_t decodeWorkers, std::span<const uint8_t> arriving) {
    MemoryBudget_ = memoryBudget;
    DecodeWorkers_ = decodeWorkers;
    ParsedGif parsed;
    // While bytes arrive, GifBytes_ is still being filled, so frame 1 has to be decoded from the
    // caller's span.
    const std::span<const uint8_t> walked = arriving.empty() ? std::span<const uint8_t>(GifBytes_) : arriving;
    const FirstImageWalked firstImage = [this, walked](const FrameRecord& frame, const DataBlock& block) {
        DecodeFirstFrameAhead(walked, frame, block);
    };
    if (arriving.empty()) {
        parsed = ParseGif(GifBytes_, memoryBudget, firstImage);
    } else {
        FileCopy_ = std::make_unique<platform::CopyAhead>(GifBytes_, arriving, platform::AskedWorkerCount(decodeWorkers));
        parsed = ParseGif(arriving, memoryBudget, *FileCopy_, firstImage);
        // A copy made by the walk is done; one on its own thread goes on while frame 1 is built.
        if (!FileCopy_->InBackground()) FileCopy_.reset();
    }
    // Taken over even from a rejected file, which is why Load() clears these numbers again on
    // failure.
    ScreenWidth_ = parsed.ScreenWidth;
    ScreenHeight_ = parsed.ScreenHeight;
    Loops_ = parsed.Loops;
    HasLoopBlock_ = parsed.HasLoopBlock;
    Frames_ = std::move(parsed.Frames);
    FirstBlockPos_ = std::move(parsed.FirstBlockPos);
    DataBlocks_ = std::move(parsed.DataBlocks);
    ColorTableStore_.ColorTables = std::move(parsed.ColorTables);
    // A file cut short after three accepted images still returns 3, with this flag set.
    EndsBeforeTrailer_ = parsed.Outcome.End == ParseEnd::EndOfData;
    // An accepted parse leaves Outcome_ as it was; the caller sets it once the build has ended.
    if (parsed.Outcome.FrameCount == 0) Outcome_ = RejectionOf(parsed.Outcome.End);
    return parsed.Outcome.FrameCount;
}

std::span<const uint8_t> Movie::FileBytes() const {
    return FileCopy_ ? FileCopy_->Bytes() : std::span<const uint8_t>(GifBytes_);
}

void Movie::FinishFileCopy() { FileCopy_.reset(); }

void Movie::StopFrameWork() { FrameWork_.reset(); }

void Movie::SetSharedMemoryLedger(std::shared_ptr<platform::MemoryLedger> ledger) {
    // A null ledger is ignored and the present one stays.
    if (ledger) Ledger_ = std::move(ledger);
}

// Keeps GifBytes_, the screen size, the loop numbers and Outcome_; a caller that wants the file
// gone too adds ClearImageNumbers() and DiscardFile().
void Movie::Reset() {
    // Decoding threads go first, since they work on the frames, blocks and surfaces released
    // below.
    StopFrameWork();
    FirstAhead_.reset();
    ++Generation_;
    SetPhase(LoadPhase::Empty);
    Frames_.clear();
    MemoryAccounted_ = 0;
    SharedMemory_.reset();
    CurrentFrame_ = 0;
    // A reset inside the deferred-decode window drops the mark that frame 1 is mirrored already.
    FirstFrameMirroredAhead_ = false;
    MirrorStyle_ = 0;

    ReleaseSurface(FramesDC_, FramesBitmap_, FramesOldBitmap_, FramesBits_);
    // Not selected into a context while it waits aside, so it is deleted without a swap.
    if (StripAside_) {
        platform::DeleteObject(StripAside_);
        StripAside_ = {};
        StripAsideBits_ = nullptr;
    }
    if (FramesDC_) {
        platform::DeleteDC(FramesDC_);
        FramesDC_ = {};
    }
    ReleaseSurface(CanvasDC_, CanvasBitmap_, CanvasOldBitmap_, CanvasBits_);
    // StartComposition() trusts this number: were 5 left here, a seek to frame 8 in the next movie
    // would look back only to frame 6 and could build on a canvas that no longer exists.
    ComposedFrame_ = 0;
    ComposedDisposed_ = false;
    CanvasLagging_ = false;
    Saves_ = SaveAreas{};
    if (MaskBitmap_) {
        platform::DeleteObject(MaskBitmap_);
        MaskBitmap_ = {};
        MaskBits_ = nullptr;
    }
    if (CanvasDC_) {
        platform::DeleteDC(CanvasDC_);
        CanvasDC_ = {};
    }

    ColorTableStore_.ColorTables.clear();
    ColorTableCache_.ColorTables.clear();
    MaskColorTable_.clear();
    DataBlocks_.clear();
    FirstBlockPos_.clear();
    ColorTableStore_.LoadedTable = 0;
    ColorTableCache_.LoadedTable = 0;
    // The cached colours belong to the tables just dropped and must not pass for the next file's.
    CacheValid_ = false;
}

void Movie::ClearImageNumbers() {
    ScreenWidth_ = 0;
    ScreenHeight_ = 0;
    Loops_ = 0;
    // Cleared apart from Loops_, because a count of 0 means looping forever whether the file
    // states it or not.
    HasLoopBlock_ = false;
}

void Movie::DiscardFile() {
    DiscardBytes(GifBytes_);
    DiscardBytes(FrameGifBuffer_);
}

}  // namespace quillmere::movie

// SPDX-License-Identifier: MIT
// Decodes every image of a parsed GIF into the 8-bit frame strip from its data where it lies in
// the file, and creates the canvas and mask that composition needs.
#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>

#include "movie/movie.h"

#include "gif/lzw_split_decoder.h"
#include "movie/disposal.h"
#include "movie/frame_decode_work.h"
#include "movie/frame_gif.h"
#include "movie/index_palette.h"
#include "movie/load_footprint.h"
#include "movie/strip_colors.h"
#include "platform/gdi.h"
#include "platform/picture.h"
#include "platform/workers/copy_ahead.h"
#include "platform/workers/page_fault_in.h"
#include "platform/workers/worker_pool.h"

namespace quillmere::movie {

// The builder's steps, over the movie's fields.
struct Movie::Builder {

static constexpr uint32_t kMaskTableEntries = 256;

// What the first pass learns from the frame table.
struct FrameSurvey {
    int64_t SumWidth = 0;
    int32_t MaxHeight = 0;
    size_t MaxBlockRoom = 0;
    uint64_t MaxFramePixels = 0;
    uint64_t RestoreCanvasSave = 0;  // largest disposal-3 save of canvas bytes
    uint64_t RestoreBothSave = 0;    // the same with the mask bytes of its rows
    bool AnyTransparent = false;
    bool AllRestoreBackground = true;  // every frame has disposal 2
    bool NeedMask = false;             // some frame has disposal 2 or 3
    bool AllFullHeight = true;         // every frame as tall as the tallest
};

// Frame frameNumber's blocks in the file. Its first block is a graphic control extension exactly
// when it is not the image separator.
static movie::FrameGifSource SourceOf(const Movie& rec, size_t frameIndex) {
    const DataBlock& block = rec.DataBlocks_[frameIndex];
    const int32_t firstBlock = rec.FirstBlockPos_[frameIndex];
    return {block.StartPos != firstBlock ? firstBlock : 0, block.StartPos, block.Length,
            rec.Frames_[frameIndex].ColorTableIndex != 0};
}

static FrameSurvey SurveyFrames(const Movie& rec, std::span<const uint8_t> file) {
    FrameSurvey survey;
    for (size_t i = 0; i < rec.Frames_.size(); ++i) {
        const FrameRecord& frame = rec.Frames_[i];
        survey.SumWidth += frame.Width;
        survey.MaxHeight = std::max(survey.MaxHeight, frame.Height);
        survey.AllFullHeight = survey.AllFullHeight && frame.Height == rec.Frames_[0].Height;
        const uint64_t height = uint64_t(frame.Height);
        survey.MaxFramePixels = std::max(survey.MaxFramePixels, uint64_t(frame.Width) * height);
        survey.AnyTransparent = survey.AnyTransparent || frame.HasTransparency != 0;
        survey.MaxBlockRoom =
            std::max(survey.MaxBlockRoom, movie::FrameBlockRoom(file, SourceOf(rec, i)));
        const Disposal disposal = movie::DisposalOf(frame);
        if (disposal != Disposal::RestoreBackground) survey.AllRestoreBackground = false;
        if (disposal == Disposal::RestoreBackground || disposal == Disposal::RestorePrevious) {
            survey.NeedMask = true;
        }
        if (disposal == Disposal::RestorePrevious && frame.Width > 0) {
            const uint64_t canvasSave = height * uint64_t(frame.Width) * 3;
            const uint64_t maskRowBytes =
                uint64_t(frame.Left + frame.Width - 1) / 8 - uint64_t(frame.Left) / 8 + 1;
            survey.RestoreCanvasSave = std::max(survey.RestoreCanvasSave, canvasSave);
            survey.RestoreBothSave = std::max(survey.RestoreBothSave, canvasSave + height * maskRowBytes);
        }
    }
    return survey;
}

static platform::BITMAPINFO BitmapInfo(int32_t widthPx, int32_t heightPx, uint16_t bitCount) {
    platform::BITMAPINFO info;
    info.bmiHeader.biWidth = widthPx;
    info.bmiHeader.biHeight = heightPx;  // positive: bottom-up rows
    info.bmiHeader.biBitCount = bitCount;
    return info;
}

// The strip, in FramesDC or aside while frame 1 is shown from its own section.
static platform::HBITMAP StripBitmap(const Movie& rec) { return rec.StripAside_ ? rec.StripAside_ : rec.FramesBitmap_; }
static uint8_t* StripBits(const Movie& rec) { return rec.StripAside_ ? rec.StripAsideBits_ : rec.FramesBits_; }

// The strip's memory.
static std::span<uint8_t> StripBytes(const Movie& rec) {
    platform::BITMAPINFO info{};
    platform::GetDIBits(rec.FramesDC_, StripBitmap(rec), 0, 0, nullptr, &info, platform::DIB_RGB_COLORS);
    return {StripBits(rec), size_t(info.bmiHeader.biSizeImage)};
}

// An 8-bit section with the index palette as its colour table; with everyByteWritten, for an
// owner that writes all of it, left unzeroed where that saves a pass (zeroed says whether).
static platform::HBITMAP CreateIndexSection(platform::HDC screen, int32_t widthPx, int32_t heightPx, uint8_t*& bits,
                                            bool everyByteWritten, bool& zeroed) {
    platform::BITMAPINFO info = BitmapInfo(widthPx, heightPx, 8);
    info.bmiHeader.biClrUsed = 256;
    info.bmiHeader.biClrImportant = 256;
    std::copy(movie::IndexPalette.Entries.begin(), movie::IndexPalette.Entries.end(), info.bmiColors);
    void* memory = nullptr;
    zeroed = true;
    const platform::HBITMAP section =
        everyByteWritten ? platform::CreateDIBSectionForWriting(screen, &info, &memory, &zeroed)
                         : platform::CreateDIBSection(screen, &info, platform::DIB_RGB_COLORS, &memory,
                                                      platform::HandleValue{}, 0);
    bits = static_cast<uint8_t*>(memory);
    return section;
}

// Frame 1's own section, of its size; zeroed unless everyByteWritten.
static platform::HBITMAP CreateFirstFrameSection(const FrameRecord& frame, uint8_t*& bits, bool everyByteWritten) {
    const platform::HDC screen = platform::GetDC(platform::HWND{});
    bool zeroed = false;
    const platform::HBITMAP section =
        CreateIndexSection(screen, frame.Width, frame.Height, bits, everyByteWritten, zeroed);
    platform::ReleaseDC(platform::HWND{}, screen);
    return section;
}

// The 8-bit strip with the index palette as its colour table, in a context of its own. With
// everyByteWritten, the frames' decodes write all of it (each as tall as the strip, their rows
// with no padding after them, or one frame alone in it), so that it need not come zeroed.
static bool CreateStrip(Movie& rec, int32_t widthPx, int32_t heightPx, bool everyByteWritten) {
    const platform::HDC screen = platform::GetDC(platform::HWND{});
    rec.FramesDC_ = platform::CreateCompatibleDC(screen);
    if (rec.FramesDC_) {
        rec.FramesBitmap_ =
            CreateIndexSection(screen, widthPx, heightPx, rec.FramesBits_, everyByteWritten, rec.StripZeroed_);
        if (!rec.FramesBitmap_) {
            platform::DeleteDC(rec.FramesDC_);
            rec.FramesDC_ = {};
        }
    }
    platform::ReleaseDC(platform::HWND{}, screen);
    if (!rec.FramesDC_ || !rec.FramesBitmap_) return false;
    rec.FramesOldBitmap_ = platform::SelectObject(rec.FramesDC_, rec.FramesBitmap_);
    // A strip of many frames is written once through, a column band per frame across every row.
    platform::AdviseHugePages(rec.FramesBits_, StripBytes(rec).size());
    return true;
}

// Frame frameNumber's first strip column: 0 for frame 1, else right after the frame before
// (whose column is set by then).
static int32_t StripColumn(const Movie& rec, int32_t frameNumber) {
    if (frameNumber == 1) return 0;
    const FrameRecord& previous = rec.Frames_[size_t(frameNumber - 2)];
    return previous.StripColumn + previous.Width;
}

// Decodes one frame of the file into its strip columns through the picture loader, on the host's
// thread. A frame the loader rejects keeps what its columns held.
static void RenderFrameAt(Movie& rec, std::span<const uint8_t> file, const movie::FrameGifSource& source,
                   const FrameRecord& frame) {
    const std::optional<int32_t> length = movie::AssembleFrameGif(rec.FrameGifBuffer_, file, source);
    if (!length) return;
    const std::unique_ptr<platform::Picture> picture =
        platform::PictureFromBytes(rec.FrameGifBuffer_, *length);
    if (!picture) return;
    const int32_t heightHimetric = picture->Height();
    const int32_t widthHimetric = picture->Width();
    picture->Render(rec.FramesDC_, frame.StripColumn, 0, frame.Width, frame.Height, 0, heightHimetric,
                    widthHimetric, -heightHimetric, nullptr);
}

// Threads for frames 2..N: as many as the host asks for (by default one per core, but none that
// would get less than a few milliseconds of decoding, which a thread's start-up would eat), no
// more than there are frames to decode, and no more than the budget has room for beside what the
// load holds, each beside the host's with a decoding buffer of its own. 1: the host's thread.
static size_t WorkerCount(const Movie& rec, uint64_t budget, uint64_t accounted, uint64_t perWorker) {
    constexpr uint64_t kPixelsPerThread = uint64_t{1} << 20;
    uint64_t asked = platform::AskedWorkerCount(rec.DecodeWorkers_);
    if (rec.DecodeWorkers_ == 0) {
        uint64_t pixels = 0;
        for (size_t k = 1; k < rec.Frames_.size(); ++k) pixels += uint64_t(rec.Frames_[k].Width) * uint64_t(rec.Frames_[k].Height);
        asked = std::min(asked, pixels / kPixelsPerThread);
    }
    const uint64_t jobs = rec.Frames_.size() - 1;
    const uint64_t room = budget > accounted ? (budget - accounted) / std::max<uint64_t>(perWorker, 1) : 0;
    const uint64_t workers = std::min({asked, jobs, room + 1});
    return workers < 2 ? 1 : size_t(workers);
}

// The strip's columns as decoding targets: display row 0 first, the strip being bottom-up.
struct StripColumns {
    uint8_t* TopRow = nullptr;
    int64_t StrideBytes = 0;
    int32_t Width = 0;
    int32_t Rows = 0;
    bool Zeroed = true;

    explicit StripColumns(const Movie& rec) : Zeroed(rec.StripZeroed_) {
        platform::BITMAPINFO info{};
        platform::GetDIBits(rec.FramesDC_, StripBitmap(rec), 0, 0, nullptr, &info, platform::DIB_RGB_COLORS);
        StrideBytes = int64_t(movie::PaddedRowBytes(8, uint64_t(info.bmiHeader.biWidth)));
        Width = info.bmiHeader.biWidth;
        Rows = info.bmiHeader.biHeight;
        TopRow = StripBits(rec) + (int64_t(Rows) - 1) * StrideBytes;
    }
    gif::IndexTarget At(int64_t column, const FrameRecord& frame) const {
        return {TopRow + column, -static_cast<ptrdiff_t>(StrideBytes), frame.Width, frame.Height};
    }
    // What is cleared where the frame at column is decoded into a strip that did not come zeroed
    // and its data falls short: its columns in every row, and for the last frame the padding at
    // the row ends too. Empty for a zeroed strip.
    gif::IndexTarget Band(int64_t column, const FrameRecord& frame, bool last) const {
        if (Zeroed) return {};
        const int64_t width = last ? StrideBytes - column : frame.Width;
        return {TopRow + column, -static_cast<ptrdiff_t>(StrideBytes), int32_t(width), Rows};
    }
};

static void Clear(const gif::IndexTarget& band) {
    for (int32_t row = 0; row < band.Height; ++row) {
        std::memset(band.Base + ptrdiff_t(row) * band.StrideBytes, 0, size_t(band.Width));
    }
}

// Decodes image data into target, split at its clear codes on `threads` threads for a large image
// (its work buffer is the decoding temporary the load accounts).
static gif::GifDecodeResult Decode(const movie::FrameImageData& image, const gif::IndexTarget& target, size_t threads) {
    if (threads < 2) return gif::DecodeGifImageData(image.Data, image.Interlaced, target);
    const gif::JobRunner run = [](size_t workers, size_t jobCount, const std::function<void(size_t)>& job) {
        return platform::ParallelJobs(workers, jobCount, job).Wait();
    };
    return gif::DecodeGifImageDataSplit(image.Data, image.Interlaced, target, threads, run);
}

// Decodes a frame's image data where it lies in the file into its strip columns: the indices the
// picture loader would render from the frame's one-image GIF, without assembling and reading it.
// A frame whose stored bytes lack the descriptor or its local table keeps what its columns held,
// as do the pixels its data does not deliver: in a strip that did not come zeroed, its band is
// cleared then (and the data decoded again over it).
static void DecodeFrameInPlace(std::span<const uint8_t> file, const movie::FrameGifSource& source,
                               const gif::IndexTarget& target, const gif::IndexTarget& band, size_t threads = 1) {
    const std::optional<movie::FrameImageData> image = movie::FrameImage(file, source);
    if (!image) {
        Clear(band);
        return;
    }
    const gif::GifDecodeResult result = Decode(*image, target, threads);
    if (band.Base && result.PixelsWritten < uint64_t(target.Width) * uint64_t(target.Height)) {
        Clear(band);
        Decode(*image, target, threads);
    }
}

// Frame 1 decoded beside the walk pays when its decode is long and so is the walk after it, which
// it then takes no time of: below these, waking a thread and copying the rows cost more.
static constexpr uint64_t kAheadMinPixels = uint64_t{1} << 18;
static constexpr uint64_t kAheadMinBytesAfter = uint64_t{4} << 20;

// Decodes a frame into the bottom-up rows of memory it fills exactly, every byte written: pixels
// its data does not deliver, and all of them when its stored bytes lack the descriptor or its
// local table, become 0.
static void DecodeFilling(std::span<const uint8_t> file, const movie::FrameGifSource& source, uint8_t* bits,
                          int32_t width, int32_t height, int32_t strideBytes) {
    const std::optional<movie::FrameImageData> image = movie::FrameImage(file, source);
    if (image) {
        gif::DecodeGifImageInPlace(image->Data, image->Interlaced, bits, width, height, strideBytes);
    } else {
        std::memset(bits, 0, size_t(strideBytes) * size_t(height));
    }
}

// Copies frame 1's rows from a section of its own size into its strip columns.
static void CopyIntoStrip(const StripColumns& strip, const FrameRecord& frame, const uint8_t* sectionBits,
                          bool fillsStrip) {
    Clear(strip.Band(frame.StripColumn, frame, fillsStrip));
    const size_t sectionStride = size_t(movie::PaddedRowBytes(8, uint64_t(frame.Width)));
    for (int32_t y = 0; y < frame.Height; ++y) {
        std::memcpy(strip.TopRow + frame.StripColumn - y * strip.StrideBytes,
                    sectionBits + size_t(frame.Height - 1 - y) * sectionStride, size_t(frame.Width));
    }
}

// Frame 1 into its strip columns, decoded where its data lies in the file on `threads` threads,
// unless it was decoded beside the walk; a frame that fills the strip alone decodes in the strip's
// own memory, with no buffer of its size beside it. With ownSection, frame 1 is shown from its
// own section instead, and the strip is kept aside for frames 2..N. False when that section
// cannot be made.
static bool BuildFirstFrameColumns(Movie& rec, std::span<const uint8_t> file, bool ownSection, size_t threads) {
    rec.ColorTableStore_.LoadedTable = -1;
    FrameRecord& frame = rec.Frames_[0];
    frame.StripColumn = StripColumn(rec, 1);
    const std::unique_ptr<FirstFrameAhead> ahead = std::move(rec.FirstAhead_);
    const bool decoded = ahead && ahead->Decoding->Wait();
    const int32_t sectionStride = int32_t(movie::PaddedRowBytes(8, uint64_t(frame.Width)));
    if (ownSection) {
        uint8_t* bits = nullptr;
        platform::HBITMAP section;
        if (ahead) {
            std::swap(section, ahead->Section);
            bits = ahead->Bits;
        } else {
            section = CreateFirstFrameSection(frame, bits, false);
            if (!section) return false;
        }
        if (ahead && !decoded) {
            // The section of a decode that did not complete holds what it held.
            DecodeFilling(file, SourceOf(rec, 0), bits, frame.Width, frame.Height, sectionStride);
        } else if (!ahead) {
            const gif::IndexTarget rows{bits + ptrdiff_t(frame.Height - 1) * sectionStride, -ptrdiff_t(sectionStride),
                                        frame.Width, frame.Height};
            DecodeFrameInPlace(file, SourceOf(rec, 0), rows, {}, threads);
        }
        rec.StripAside_ = rec.FramesBitmap_;
        rec.StripAsideBits_ = rec.FramesBits_;
        platform::SelectObject(rec.FramesDC_, section);
        rec.FramesBitmap_ = section;
        rec.FramesBits_ = bits;
        return true;
    }
    const StripColumns strip(rec);
    const bool fillsStrip = frame.Width == strip.Width && frame.Height == strip.Rows;
    if (decoded) {
        CopyIntoStrip(strip, frame, ahead->Bits, fillsStrip);
    } else if (fillsStrip) {
        DecodeFilling(file, SourceOf(rec, 0), rec.FramesBits_, frame.Width, frame.Height, int32_t(strip.StrideBytes));
    } else {
        DecodeFrameInPlace(file, SourceOf(rec, 0), strip.At(frame.StripColumn, frame),
                           strip.Band(frame.StripColumn, frame, false), threads);
    }
    return true;
}

// Puts frame 1 from its own section into the strip and the strip back into FramesDC in its place.
static void TakeStripBack(Movie& rec) {
    if (!rec.StripAside_) return;
    const platform::HBITMAP section = rec.FramesBitmap_;
    const uint8_t* const sectionBits = rec.FramesBits_;
    rec.FramesBitmap_ = rec.StripAside_;
    rec.FramesBits_ = rec.StripAsideBits_;
    rec.StripAside_ = {};
    rec.StripAsideBits_ = nullptr;
    CopyIntoStrip(StripColumns(rec), rec.Frames_[0], sectionBits, false);
    platform::SelectObject(rec.FramesDC_, rec.FramesBitmap_);
    platform::DeleteObject(section);
}

// Decodes frames 2..N into their strip columns on this thread, in order.
static void BuildRemainingFramesHere(Movie& rec) {
    rec.ColorTableStore_.LoadedTable = -1;
    const StripColumns strip(rec);
    for (int32_t frameNumber = 2; frameNumber <= rec.FrameTotal(); ++frameNumber) {
        FrameRecord& frame = rec.Frames_[size_t(frameNumber - 1)];
        frame.StripColumn = StripColumn(rec, frameNumber);
        DecodeFrameInPlace(rec.GifBytes_, SourceOf(rec, size_t(frameNumber - 1)), strip.At(frame.StripColumn, frame),
                           strip.Band(frame.StripColumn, frame, frameNumber == rec.FrameTotal()));
    }
    TakeStripBack(rec);
}

// Starts frames 2..N on `workers` threads. Each job writes only its frame's strip columns and
// reads only GifBytes and what is prepared here, which stay as they are until the work is
// finished or stopped.
static std::unique_ptr<FrameDecodeWork> StartFrameWork(const Movie& rec, size_t workers) {
    auto work = std::make_unique<FrameDecodeWork>();
    const size_t frames = rec.Frames_.size() - 1;
    work->Sources.reserve(frames);
    work->Targets.reserve(frames);
    const StripColumns strip(rec);
    if (!strip.Zeroed) work->Bands.reserve(frames);
    int64_t column = rec.Frames_[0].StripColumn + rec.Frames_[0].Width;
    for (size_t k = 1; k <= frames; ++k) {
        const FrameRecord& frame = rec.Frames_[k];
        work->Sources.push_back(SourceOf(rec, k));
        work->Targets.push_back(strip.At(column, frame));
        if (!strip.Zeroed) work->Bands.push_back(strip.Band(column, frame, k == frames));
        column += frame.Width;
    }
    // Offered first, to half the threads: the others decode meanwhile, each frame into the
    // decoder's buffer before its rows go into the strip, by when their memory is there.
    if (rec.StripAside_) work->Faulting = platform::StartFaultingIn(StripBytes(rec), std::min<size_t>(workers, 4));
    FrameDecodeWork* shared = work.get();
    const std::span<const uint8_t> gifBytes = rec.GifBytes_;
    work->Workers = std::make_unique<platform::ParallelJobs>(workers, frames, [shared, gifBytes](size_t job) {
        DecodeFrameInPlace(gifBytes, shared->Sources[job], shared->Targets[job], shared->BandOf(job));
    });
    return work;
}

// Waits for the threads, then gives frames 2..N their strip columns; when a job failed, every
// frame is drawn again on this thread, through the picture loader.
static void FinishFrameWork(Movie& rec, FrameDecodeWork& work) {
    const bool complete = work.Workers->Wait();
    rec.ColorTableStore_.LoadedTable = -1;
    TakeStripBack(rec);
    if (!complete) PrepareFrameGifBuffer(rec);
    for (size_t k = 0; k < work.Sources.size(); ++k) {
        const int32_t frameNumber = int32_t(k) + 2;
        FrameRecord& frame = rec.Frames_[size_t(frameNumber - 1)];
        frame.StripColumn = StripColumn(rec, frameNumber);
        if (complete) continue;
        Clear(work.BandOf(k));
        RenderFrameAt(rec, rec.GifBytes_, work.Sources[k], frame);
    }
}

// The buffer that a frame's GIF is assembled in for the picture loader, with room for the largest
// of frames 2..N (the load accounted it), and the head they share written.
static void PrepareFrameGifBuffer(Movie& rec) {
    size_t room = 0;
    for (size_t k = 1; k < rec.Frames_.size(); ++k) {
        room = std::max(room, movie::FrameBlockRoom(rec.GifBytes_, SourceOf(rec, k)));
    }
    rec.FrameGifBuffer_ = std::vector<uint8_t>(room + kFrameGifOverheadBytes, 0);
    WriteFrameGifHead(rec.FrameGifBuffer_, rec.GifBytes_);
}

// Hands a work buffer's memory back instead of only emptying it.
template <class T>
static void Release(std::vector<T>& buffer) {
    std::vector<T>().swap(buffer);
}

};


bool Movie::BuildFirstFrame(bool runMode) {
    const int32_t frameCount = FrameTotal();
    if (frameCount < 1 || DataBlocks_.size() < size_t(frameCount)) return false;
    // Until frame 1 is built the file may still be on its way into GifBytes.
    const std::span<const uint8_t> file = FileBytes();
    const Builder::FrameSurvey survey = Builder::SurveyFrames(*this, file);
    const FrameRecord& first = Frame(1);

    bool fullStrip = true;
    bool canvas = false;
    bool needMask = false;
    if (!runMode || frameCount == 1) {
        fullStrip = false;
    } else if (!survey.AllRestoreBackground) {
        // A canvas without a mask shows black where no frame has drawn: only right when
        // frame 1 is opaque and covers the screen, or nothing is transparent at all.
        canvas = true;
        needMask = survey.NeedMask || first.HasTransparency != 0 ||
                   (survey.AnyTransparent && (first.Width != ScreenWidth_ || first.Height != ScreenHeight_));
    }

    const int64_t stripWidth = fullStrip ? survey.SumWidth : first.Width;
    const int32_t stripHeight = fullStrip ? survey.MaxHeight : first.Height;
    if (stripWidth > std::numeric_limits<int32_t>::max()) return false;
    const size_t frameGifBytes = survey.MaxBlockRoom + kFrameGifOverheadBytes;
    // A strip this large is faulted in a huge page at a time, and frame 1's rows, one in each of
    // its rows, would wait for all of them: given threads to fault it in while frames 2..N are
    // decoded, frame 1 is shown from a section of its own until the second pass instead (one
    // decoded beside the walk is one already). On the host's thread alone, the strip's memory
    // comes in with frame 1, so that the second pass does not wait for it.
    const uint64_t stripBytes = PaddedRowBytes(8, uint64_t(stripWidth)) * uint64_t(stripHeight);
    const bool ownSection = fullStrip && stripBytes >= platform::kFaultInParallelBytes &&
                            platform::AskedWorkerCount(DecodeWorkers_) >= 2;
    const uint64_t firstSectionBytes =
        ownSection || FirstAhead_ ? PaddedRowBytes(8, uint64_t(first.Width)) * uint64_t(first.Height) : 0;

    // Everything the load will hold is added up before anything is allocated.
    SurfacePlan plan;
    plan.StripWidthPx = uint64_t(stripWidth);
    plan.StripHeightPx = uint64_t(stripHeight);
    plan.Canvas = canvas;
    plan.Mask = needMask;
    plan.FrameGifBufferBytes = frameGifBytes;
    // A frame alone in its strip decodes in the strip's own memory; frames side by side go
    // through the decoder's buffer one at a time.
    plan.DecodeBufferPixels = fullStrip ? survey.MaxFramePixels : 0;
    plan.FirstFrameSectionBytes = firstSectionBytes;
    plan.RestoreSaveBytes = needMask ? survey.RestoreBothSave : survey.RestoreCanvasSave;
    const LoadFootprint footprint =
        PlanFootprint(ScreenWidth_, ScreenHeight_, Frames_.size(), ColorTableStore_.ColorTables.size(), file.size(), plan);
    const uint64_t accounted = footprint.Total();
    if (accounted > MemoryBudget_) {
        Outcome_ = LoadResult::OverMemoryBudget;
        return false;
    }
    // Threads take only room that both the budget and the shared ledger have.
    const uint64_t perWorker = footprint.ThreadDecode;
    const uint64_t budget = std::min(MemoryBudget_, Ledger_->Room());
    const size_t workers = fullStrip ? Builder::WorkerCount(*this, budget, accounted, perWorker) : 1;
    // The load's own reservation counts frame 1's early section from here on.
    if (FirstAhead_) FirstAhead_->Held.reset();
    SharedMemory_ = platform::MemoryLedger::Reserve(Ledger_, accounted + (workers - 1) * perWorker);
    if (!SharedMemory_) {
        Outcome_ = LoadResult::OverSharedMemoryBudget;
        return false;
    }
    MemoryAccounted_ = accounted + (workers - 1) * perWorker;

    if (canvas && !CreateCanvas(needMask)) return false;
    const bool everyByteWritten = !fullStrip || (survey.AllFullHeight && stripWidth % 4 == 0);
    if (!Builder::CreateStrip(*this, static_cast<int32_t>(stripWidth), stripHeight, everyByteWritten)) return false;

    if (survey.AnyTransparent || needMask) MaskColorTable_.assign(Builder::kMaskTableEntries, 0);

    if (!Builder::BuildFirstFrameColumns(*this, file, ownSection, workers)) return false;
    FinishFileCopy();
    // Frames 2..N go to the threads as soon as frame 1 is in the strip; the second pass
    // waits only for what is left of them.
    if (workers > 1) FrameWork_ = Builder::StartFrameWork(*this, workers);

    RemainingFramesOwed_ = true;
    CurrentFrame_ = 1;
    SetPhase(LoadPhase::FirstFrameBuilt);
    return true;
}

bool Movie::BuildRemainingFrames() {
    // Only after a first pass that kept frames to build, and only once.
    if (Phase_ != LoadPhase::FirstFrameBuilt || !RemainingFramesOwed_ || !FramesBitmap_) return false;
    // Painting between the passes loads frame colour tables into the strip.
    if (FrameTotal() != 1) platform::SetDIBColorTable(FramesDC_, 0, 256, IndexPalette.Entries.data());
    if (FrameWork_) {
        Builder::FinishFrameWork(*this, *FrameWork_);
        FrameWork_.reset();
    } else {
        Builder::BuildRemainingFramesHere(*this);
    }
    return true;
}

void Movie::FinishBuild(bool runMode, int32_t mirrorStyle) {
    SetPhase(LoadPhase::AllBuilt);
    RemainingFramesOwed_ = false;
    Builder::Release(FrameGifBuffer_);
    Builder::Release(DataBlocks_);
    Builder::Release(FirstBlockPos_);
    MirrorFrames(mirrorStyle, !runMode, false);
    ComposeShownFrame();
    // Design mode keeps GifBytes for saving with the form.
    if (runMode) Builder::Release(GifBytes_);
}

void Movie::MirrorFirstFrameAhead(int32_t mirrorStyle) {
    const int32_t othersStyle = MirrorStyle_;
    MirrorFrames(mirrorStyle, true, false);
    // Frames 2..N keep their orientation until they are built.
    MirrorStyle_ = othersStyle;
    FirstFrameMirroredAhead_ = true;
    ComposeShownFrame();
}

void Movie::AbandonBuild() {
    FrameWork_.reset();
    FirstAhead_.reset();
    RemainingFramesOwed_ = false;
    Builder::Release(FrameGifBuffer_);
}

void Movie::DecodeFirstFrameAhead(std::span<const uint8_t> file, const FrameRecord& frame, const DataBlock& block) {
    const uint64_t sectionBytes = PaddedRowBytes(8, uint64_t(frame.Width)) * uint64_t(frame.Height);
    const uint64_t blockEnd = uint64_t(std::max(block.StartPos - 1, 0)) + uint64_t(std::max(block.Length, 0));
    if (platform::AskedWorkerCount(DecodeWorkers_) < 2 || uint64_t(frame.Width) * uint64_t(frame.Height) < Builder::kAheadMinPixels ||
        blockEnd + Builder::kAheadMinBytesAfter > file.size()) {
        return;
    }
    const std::optional<FrameImageData> image =
        FrameImage(file, FrameGifSource{0, block.StartPos, block.Length, frame.ColorTableIndex != 0});
    if (!image || file.size() + TableBytes(1, 1) + sectionBytes > MemoryBudget_) return;
    auto ahead = std::make_unique<FirstFrameAhead>();
    ahead->Held = platform::MemoryLedger::Reserve(Ledger_, sectionBytes);
    if (!ahead->Held) return;
    // Its decode in the section's own memory writes every byte.
    ahead->Section = Builder::CreateFirstFrameSection(frame, ahead->Bits, true);
    if (!ahead->Section) return;
    ahead->Image = *image;
    const FirstFrameAhead* shared = ahead.get();
    const int32_t width = frame.Width;
    const int32_t height = frame.Height;
    const int32_t stride = int32_t(PaddedRowBytes(8, uint64_t(width)));
    ahead->Decoding = std::make_unique<platform::ParallelJobs>(2, 1, [shared, width, height, stride](size_t) {
        gif::DecodeGifImageInPlace(shared->Image.Data, shared->Image.Interlaced, shared->Bits, width, height, stride);
    }, platform::ParallelJobs::Place::AheadOfOthers);
    FirstAhead_ = std::move(ahead);
}

bool Movie::CreateCanvas(bool needMask) {
    platform::BITMAPINFO info = Builder::BitmapInfo(ScreenWidth_, ScreenHeight_, 24);
    bool created = false;
    const platform::HDC screen = platform::GetDC(platform::HWND{});
    CanvasDC_ = platform::CreateCompatibleDC(screen);
    if (CanvasDC_) {
        void* bits = nullptr;
        CanvasBitmap_ = platform::CreateDIBSection(screen, &info, platform::DIB_RGB_COLORS, &bits,
                                                   platform::HandleValue{}, 0);
        CanvasBits_ = static_cast<uint8_t*>(bits);
        if (CanvasBitmap_) {
            CanvasOldBitmap_ = platform::SelectObject(CanvasDC_, CanvasBitmap_);
            created = true;
            if (needMask) {
                info.bmiHeader.biBitCount = 1;
                info.bmiHeader.biClrUsed = 2;
                info.bmiHeader.biClrImportant = 2;
                info.bmiColors[0] = 0;
                info.bmiColors[1] = kMaskWhite;
                void* maskBits = nullptr;
                MaskBitmap_ = platform::CreateDIBSection(screen, &info, platform::DIB_RGB_COLORS, &maskBits,
                                                         platform::HandleValue{}, 0);
                MaskBits_ = static_cast<uint8_t*>(maskBits);
                created = bool(MaskBitmap_);
            }
        }
    }
    // Objects made before a failure stay for the reset to release.
    platform::ReleaseDC(platform::HWND{}, screen);
    return created;
}

}  // namespace quillmere::movie

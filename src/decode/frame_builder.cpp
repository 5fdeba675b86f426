// Decodes every image of a parsed GIF into the 8-bit frame strip through the picture loader, and
// creates the canvas and mask that composition needs.
#include <algorithm>
#include <exception>
#include <limits>

#include "animate/mirroring.h"
#include "animate/playback_codes.h"
#include "control/ucAniGIF.h"
#include "decode/disposal.h"
#include "decode/frame_decode_work.h"
#include "decode/frame_gif.h"
#include "decode/index_palette.h"
#include "decode/load_footprint.h"
#include "platform/gdi.h"
#include "platform/picture.h"
#include "platform/workers/page_fault_in.h"
#include "render/stretch_geometry.h"
#include "render/strip_colors.h"

namespace quillmere {
namespace {

using decode::Disposal;

constexpr uint32_t kMaskTableEntries = 256;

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
};

decode::FrameGifSource SourceOf(const FrameRecord& frame, const DataBlock& block) {
    // Until a frame is built its DataPos is the file position of its first block, which is a
    // graphic control extension exactly when it is not the image separator.
    return {block.StartPos != frame.DataPos ? frame.DataPos : 0, block.StartPos, block.Length,
            frame.ColorTableIndex != 0};
}

FrameSurvey SurveyFrames(const ControlRecord& rec, std::span<const uint8_t> file) {
    FrameSurvey survey;
    for (size_t i = 0; i < rec.Frames.size(); ++i) {
        const FrameRecord& frame = rec.Frames[i];
        survey.SumWidth += frame.Width;
        survey.MaxHeight = std::max(survey.MaxHeight, frame.Height);
        const uint64_t height = uint64_t(frame.Height);
        survey.MaxFramePixels = std::max(survey.MaxFramePixels, uint64_t(frame.Width) * height);
        survey.AnyTransparent = survey.AnyTransparent || frame.HasTransparency != 0;
        survey.MaxBlockRoom =
            std::max(survey.MaxBlockRoom, decode::FrameBlockRoom(file, SourceOf(frame, rec.DataBlocks[i])));
        const Disposal disposal = decode::DisposalOf(frame);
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

platform::BITMAPINFO BitmapInfo(int32_t widthPx, int32_t heightPx, uint16_t bitCount) {
    platform::BITMAPINFO info;
    info.bmiHeader.biWidth = widthPx;
    info.bmiHeader.biHeight = heightPx;  // positive: bottom-up rows
    info.bmiHeader.biBitCount = bitCount;
    return info;
}

// The strip's memory.
std::span<uint8_t> StripBytes(const ControlRecord& rec) {
    platform::BITMAPINFO info{};
    platform::GetDIBits(rec.FramesDC, rec.FramesBitmap, 0, 0, nullptr, &info, platform::DIB_RGB_COLORS);
    return {rec.FramesBits, size_t(info.bmiHeader.biSizeImage)};
}

// The 8-bit strip with the index palette as its colour table, in a context of its own.
bool CreateStrip(ControlRecord& rec, int32_t widthPx, int32_t heightPx) {
    platform::BITMAPINFO info = BitmapInfo(widthPx, heightPx, 8);
    info.bmiHeader.biClrUsed = 256;
    info.bmiHeader.biClrImportant = 256;
    std::copy(decode::IndexPalette.Entries.begin(), decode::IndexPalette.Entries.end(), info.bmiColors);

    const platform::HDC screen = platform::GetDC(platform::HWND{});
    rec.FramesDC = platform::CreateCompatibleDC(screen);
    if (rec.FramesDC) {
        void* bits = nullptr;
        rec.FramesBitmap = platform::CreateDIBSection(screen, &info, platform::DIB_RGB_COLORS, &bits,
                                                      platform::HandleValue{}, 0);
        rec.FramesBits = static_cast<uint8_t*>(bits);
        if (!rec.FramesBitmap) {
            platform::DeleteDC(rec.FramesDC);
            rec.FramesDC = {};
        }
    }
    platform::ReleaseDC(platform::HWND{}, screen);
    if (!rec.FramesDC || !rec.FramesBitmap) return false;
    rec.FramesOldBitmap = platform::SelectObject(rec.FramesDC, rec.FramesBitmap);
    // A strip of many frames is written once through, a column band per frame across every row.
    platform::AdviseHugePages(rec.FramesBits, StripBytes(rec).size());
    return true;
}

// Frame frameNumber's first strip column: 0 for frame 1, else right after the frame before
// (whose column is set by then).
int32_t StripColumn(const ControlRecord& rec, int32_t frameNumber) {
    if (frameNumber == 1) return 0;
    const FrameRecord& previous = rec.Frames[size_t(frameNumber - 2)];
    return previous.DataPos + previous.Width;
}

// Decodes one frame of the file into its strip columns through the picture loader, on the host's
// thread. A frame the loader rejects keeps what its columns held.
void RenderFrameAt(ControlRecord& rec, std::span<const uint8_t> file, const decode::FrameGifSource& source,
                   const FrameRecord& frame) {
    const std::optional<int32_t> length = decode::AssembleFrameGif(rec.FrameGifBuffer, file, source);
    if (!length) return;
    const std::unique_ptr<platform::Picture> picture =
        platform::PictureFromBytes(rec.FrameGifBuffer, *length);
    if (!picture) return;
    const int32_t heightHimetric = picture->Height();
    const int32_t widthHimetric = picture->Width();
    picture->Render(rec.FramesDC, frame.DataPos, 0, frame.Width, frame.Height, 0, heightHimetric,
                    widthHimetric, -heightHimetric, nullptr);
}

// Decodes frames first..last (1-based) of the file into their strip columns, in order.
void BuildFrameRange(ControlRecord& rec, std::span<const uint8_t> file, int32_t first, int32_t last) {
    rec.ColorTableStore.ActiveTable = -1;
    for (int32_t frameNumber = first; frameNumber <= last; ++frameNumber) {
        FrameRecord& frame = rec.Frames[size_t(frameNumber - 1)];
        // Until then DataPos is the file position that the source is read from.
        const decode::FrameGifSource source = SourceOf(frame, rec.DataBlocks[size_t(frameNumber - 1)]);
        frame.DataPos = StripColumn(rec, frameNumber);
        RenderFrameAt(rec, file, source, frame);
    }
}

// Threads for frames 2..N: as many as the host asks for (by default one per core, but none that
// would get less than a few milliseconds of decoding, which a thread's start-up would eat), no
// more than there are frames to decode, and no more than the budget has room for beside what the
// load holds, each beside the host's with a decoding buffer of its own. 1: the host's thread.
size_t WorkerCount(const ControlRecord& rec, uint64_t accounted, uint64_t perWorker) {
    constexpr uint64_t kPixelsPerThread = uint64_t{1} << 20;
    uint64_t asked = platform::AskedWorkerCount(rec.DecodeWorkers);
    if (rec.DecodeWorkers == 0) {
        uint64_t pixels = 0;
        for (size_t k = 1; k < rec.Frames.size(); ++k) pixels += uint64_t(rec.Frames[k].Width) * uint64_t(rec.Frames[k].Height);
        asked = std::min(asked, pixels / kPixelsPerThread);
    }
    const uint64_t jobs = rec.Frames.size() - 1;
    const uint64_t room = rec.MemoryBudget > accounted ? (rec.MemoryBudget - accounted) / std::max<uint64_t>(perWorker, 1) : 0;
    const uint64_t workers = std::min({asked, jobs, room + 1});
    return workers < 2 ? 1 : size_t(workers);
}

// The strip's columns as decoding targets: display row 0 first, the strip being bottom-up.
struct StripColumns {
    uint8_t* TopRow = nullptr;
    int64_t StrideBytes = 0;

    explicit StripColumns(const ControlRecord& rec) {
        platform::BITMAPINFO info{};
        platform::GetDIBits(rec.FramesDC, rec.FramesBitmap, 0, 0, nullptr, &info, platform::DIB_RGB_COLORS);
        StrideBytes = int64_t(decode::PaddedRowBytes(8, uint64_t(info.bmiHeader.biWidth)));
        TopRow = rec.FramesBits + (int64_t(info.bmiHeader.biHeight) - 1) * StrideBytes;
    }
    gif::IndexTarget At(int64_t column, const FrameRecord& frame) const {
        return {TopRow + column, -static_cast<ptrdiff_t>(StrideBytes), frame.Width, frame.Height};
    }
};

// Starts frames 2..N on `workers` threads. Each job writes only its frame's strip columns and
// reads only GifBytes and what is prepared here, which stay as they are until the work is
// finished or stopped.
std::unique_ptr<decode::FrameDecodeWork> StartFrameWork(const ControlRecord& rec, size_t workers) {
    auto work = std::make_unique<decode::FrameDecodeWork>();
    const size_t frames = rec.Frames.size() - 1;
    work->Sources.reserve(frames);
    work->Targets.reserve(frames);
    const StripColumns strip(rec);
    int64_t column = rec.Frames[0].DataPos + rec.Frames[0].Width;
    for (size_t k = 1; k <= frames; ++k) {
        const FrameRecord& frame = rec.Frames[k];
        work->Sources.push_back(SourceOf(frame, rec.DataBlocks[k]));
        work->Targets.push_back(strip.At(column, frame));
        column += frame.Width;
    }
    decode::FrameDecodeWork* shared = work.get();
    const std::span<const uint8_t> gifBytes = rec.GifBytes;
    work->Workers = std::make_unique<platform::ParallelJobs>(workers, frames, [shared, gifBytes](size_t job) {
        const std::optional<decode::FrameImageData> image = decode::FrameImage(gifBytes, shared->Sources[job]);
        if (image) gif::DecodeGifImageData(image->Data, image->Interlaced, shared->Targets[job]);
    });
    return work;
}

// Waits for the threads, then gives frames 2..N their strip columns; when a job failed, every
// frame is drawn again on this thread.
void FinishFrameWork(ControlRecord& rec, decode::FrameDecodeWork& work) {
    const bool complete = work.Workers->Wait();
    rec.ColorTableStore.ActiveTable = -1;
    for (size_t k = 0; k < work.Sources.size(); ++k) {
        const int32_t frameNumber = int32_t(k) + 2;
        FrameRecord& frame = rec.Frames[size_t(frameNumber - 1)];
        frame.DataPos = StripColumn(rec, frameNumber);
        if (!complete) RenderFrameAt(rec, rec.GifBytes, work.Sources[k], frame);
    }
}

// Hands a work buffer's memory back instead of only emptying it.
template <class T>
void Release(std::vector<T>& buffer) {
    std::vector<T>().swap(buffer);
}

}  // namespace

Bool16 ucAniGIF::BuildFrames(Bool16& FirstPass) {
    try {
        const bool runMode = Host.UserMode();
        const int32_t frameCount = FrameTotal();

        // After the last pass: work buffers go, frames take the Mirrored orientation, and at run
        // time playback starts or frame 1 is announced.
        const auto complete = [&] {
            Release(Rec.FrameGifBuffer);
            Rec.BitMasks.fill(0);
            Rec.BitMasksFilled = false;
            Release(Rec.DataBlocks);
            MirrorFrames(0, !runMode, false);
            ComposeShownFrame();
            if (!runMode) return;  // design mode keeps GifBytes for saving with the form
            Release(Rec.GifBytes);
            if ((Rec.DelayAnimation & 2) != 0) {
                RaiseFrameChanged(1, false);
                return;
            }
            Rec.LoopsRemaining = Rec.Loops;
            SetAnimationTimer(animate::kTimerPlayback);
        };

        if (!FirstPass) {
            // Only after a first pass that returned true, and only once.
            if (Rec.CurrentFrame == 0 || Rec.FrameGifBuffer.empty() || !Rec.FramesBitmap) {
                return host::kFalse16;
            }
            // Painting between the passes loads frame colour tables into the strip.
            if (frameCount != 1) {
                platform::SetDIBColorTable(Rec.FramesDC, 0, 256, decode::IndexPalette.Entries.data());
            }
            if (FrameWork) {
                FinishFrameWork(Rec, *FrameWork);
                FrameWork.reset();
            } else {
                BuildFrameRange(Rec, Rec.GifBytes, 2, frameCount);
            }
            complete();
            return host::kTrue16;
        }

        if (frameCount < 1 || Rec.DataBlocks.size() < size_t(frameCount)) return host::kFalse16;
        // Until frame 1 is built the file may still be on its way into GifBytes.
        const std::span<const uint8_t> file = FileBytes();
        const FrameSurvey survey = SurveyFrames(Rec, file);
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
                       (survey.AnyTransparent &&
                        (first.Width != Rec.ScreenWidth || first.Height != Rec.ScreenHeight));
        }

        const int64_t stripWidth = fullStrip ? survey.SumWidth : first.Width;
        const int32_t stripHeight = fullStrip ? survey.MaxHeight : first.Height;
        if (stripWidth > std::numeric_limits<int32_t>::max()) return host::kFalse16;
        const size_t frameGifBytes = survey.MaxBlockRoom + decode::kFrameGifOverheadBytes;

        // Everything the load will hold is added up before anything is allocated.
        decode::SurfacePlan plan;
        plan.StripWidthPx = uint64_t(stripWidth);
        plan.StripHeightPx = uint64_t(stripHeight);
        plan.Canvas = canvas;
        plan.Mask = needMask;
        plan.FrameGifBufferBytes = frameGifBytes;
        // A frame alone in its strip decodes in the strip's own memory; frames side by side go
        // through the decoder's buffer one at a time.
        plan.DecodeBufferPixels = fullStrip ? survey.MaxFramePixels : 0;
        plan.RestoreSaveBytes = needMask ? survey.RestoreBothSave : survey.RestoreCanvasSave;
        const decode::LoadFootprint footprint = decode::PlanFootprint(Rec, file.size(), plan);
        const uint64_t accounted = footprint.Total();
        if (accounted > Rec.MemoryBudget) {
            Rec.LoadOutcome = control::LoadResult::OverMemoryBudget;
            return host::kFalse16;
        }
        const uint64_t perWorker = footprint.ThreadDecode;
        const size_t workers = fullStrip ? WorkerCount(Rec, accounted, perWorker) : 1;
        Rec.MemoryAccounted = accounted + (workers - 1) * perWorker;

        if (canvas && !CreateCanvas(Bool16::From(needMask))) return host::kFalse16;
        if (!CreateStrip(Rec, static_cast<int32_t>(stripWidth), stripHeight)) return host::kFalse16;

        if (survey.AnyTransparent || needMask) Rec.MaskColorTable.assign(kMaskTableEntries, 0);
        // A fresh buffer, so that none of an earlier, larger one stays held.
        Rec.FrameGifBuffer = std::vector<uint8_t>(frameGifBytes, 0);
        decode::WriteFrameGifHead(Rec.FrameGifBuffer, file);

        {
            // Every frame has a column band in every row of the strip: the threads fault it in
            // while this thread decodes frame 1, so that frame 1 and the frames after it write
            // into memory that is there.
            const std::unique_ptr<platform::ParallelJobs> faulting =
                workers > 1 ? platform::StartFaultingIn(StripBytes(Rec), workers) : nullptr;
            BuildFrameRange(Rec, file, 1, 1);
        }
        FinishFileCopy();
        // Frames 2..N go to the threads as soon as frame 1 is in the strip; the second pass
        // waits only for what is left of them.
        if (workers > 1) FrameWork = StartFrameWork(Rec, workers);

        Rec.CurrentFrame = 1;
        int32_t widthPx = render::RoundHalfEven(Host.ScaleWidth());
        int32_t heightPx = render::RoundHalfEven(Host.ScaleHeight());
        ComputeScale(widthPx, heightPx, Rec.ScaleFactorX, Rec.ScaleFactorY);

        if (!runMode || (Rec.DelayAnimation != 0 && frameCount == 1)) {
            FirstPass = host::kFalse16;
            complete();
            return host::kTrue16;
        }
        if (Rec.DelayAnimation == 0) {
            Bool16 secondPass = host::kFalse16;
            BuildFrames(secondPass);
            return host::kTrue16;
        }
        // Deferred decode: frame 1 is shown (mirrored already) before frames 2..N are built.
        MirrorFrames(0, true, false);
        Rec.Mirrored |= animate::kFirstFrameMirrored;
        ComposeShownFrame();
        SetAnimationTimer(animate::kTimerDeferredBuild);
        return host::kTrue16;
    } catch (const std::exception&) {
        // Nothing can use a half-filled buffer: the decode runs once or not at all.
        FrameWork.reset();
        Release(Rec.FrameGifBuffer);
        return host::kFalse16;
    }
}

void ucAniGIF::StopFrameWork() { FrameWork.reset(); }

int32_t ucAniGIF::DecodeWorkers() const { return Rec.DecodeWorkers; }

void ucAniGIF::SetDecodeWorkers(int32_t count) { Rec.DecodeWorkers = std::max(count, 0); }

Bool16 ucAniGIF::CreateCanvas(Bool16 NeedMask) {
    platform::BITMAPINFO info = BitmapInfo(Rec.ScreenWidth, Rec.ScreenHeight, 24);
    bool created = false;
    const platform::HDC screen = platform::GetDC(platform::HWND{});
    Rec.CanvasDC = platform::CreateCompatibleDC(screen);
    if (Rec.CanvasDC) {
        void* bits = nullptr;
        Rec.CanvasBitmap = platform::CreateDIBSection(screen, &info, platform::DIB_RGB_COLORS, &bits,
                                                      platform::HandleValue{}, 0);
        Rec.CanvasBits = static_cast<uint8_t*>(bits);
        if (Rec.CanvasBitmap) {
            Rec.CanvasOldBitmap = platform::SelectObject(Rec.CanvasDC, Rec.CanvasBitmap);
            created = true;
            if (NeedMask) {
                info.bmiHeader.biBitCount = 1;
                info.bmiHeader.biClrUsed = 2;
                info.bmiHeader.biClrImportant = 2;
                info.bmiColors[0] = 0;
                info.bmiColors[1] = render::kMaskWhite;
                void* maskBits = nullptr;
                Rec.MaskBitmap = platform::CreateDIBSection(screen, &info, platform::DIB_RGB_COLORS,
                                                            &maskBits, platform::HandleValue{}, 0);
                Rec.MaskBits = static_cast<uint8_t*>(maskBits);
                created = bool(Rec.MaskBitmap);
            }
        }
    }
    // Objects made before a failure stay for the reset to release.
    platform::ReleaseDC(platform::HWND{}, screen);
    return Bool16::From(created);
}

}  // namespace quillmere

// SPDX-License-Identifier: MIT
// The road every image source takes: fill GifBytes, reset, parse, build frames, start; and the
// reset that empties the control before every load and after every failed one.
#include <algorithm>
#include <functional>
#include <new>

#include "control/playback_codes.h"
#include "control/stretch_geometry.h"
#include "control/ucAniGIF.h"
#include "movie/mirror_style.h"
#include "platform/file.h"
#include "platform/gdi.h"

namespace quillmere {
namespace {

// A picture serialised in a property bag: a 54-byte record head, then the picture file's bytes.
constexpr size_t kPictureBagHeadBytes = 54;
constexpr std::string_view kDesignPictureKey = "myGIF";

void DiscardBytes(std::vector<uint8_t>& bytes) {
    bytes.clear();
    bytes.shrink_to_fit();
}

// Whether bytes lie in the storage of buffer.
bool Overlaps(std::span<const uint8_t> bytes, const std::vector<uint8_t>& buffer) {
    const std::less<const uint8_t*> before;
    const uint8_t* const storage = buffer.data();
    return !bytes.empty() && before(bytes.data(), storage + buffer.capacity()) &&
           before(storage, bytes.data() + bytes.size());
}

// Replaces bytes with a copy of source; on allocation failure leaves them empty, so the load
// that follows fails cleanly.
void AssignBytes(std::vector<uint8_t>& bytes, std::span<const uint8_t> source) {
    try {
        std::vector<uint8_t> copy(source.begin(), source.end());
        bytes.swap(copy);
    } catch (const std::bad_alloc&) {
        DiscardBytes(bytes);
    }
}

}  // namespace

int32_t ucAniGIF::LoadGIF() { return LoadGIF(std::span<const uint8_t>{}); }

// With no bytes arriving, GifBytes holds the file already.
int32_t ucAniGIF::LoadGIF(std::span<const uint8_t> arriving) {
    ResetGIF();
    ClearImageNumbers();

    int32_t n = 0;
    Engine.SetOutcome(movie::LoadResult::NoBytes);
    if (!Engine.GifBytes().empty() || !arriving.empty()) {
        // However the load ends, GifBytes holds the whole file by then: the arriving bytes are
        // the caller's only until it returns.
        const struct CopyEnd {
            movie::Movie& Engine;
            ~CopyEnd() { Engine.FinishFileCopy(); }
        } copyEnd{Engine};
        try {
            n = ParseGIF(arriving);
            if (n != 0) {
                Bool16 firstPass = host::kTrue16;
                // The builder names the refusal of a file over the memory budget itself.
                Engine.SetOutcome(movie::LoadResult::BuildFailed);
                if (!BuildFrames(firstPass)) {
                    n = 0;
                } else {
                    Engine.SetOutcome(movie::LoadResult::Loaded);
                    if (Terminated) return n;
                    if (Host.UserMode() && n == 1) {
                        Host.Refresh();
                        if (!RaiseFrameChanged(1, false)) return n;
                    }
                }
            }
        } catch (const std::bad_alloc&) {
            // Out of memory while parsing or building the first frame: the load fails. Once the
            // frames are built and shown the load stands.
            if (Engine.CurrentFrame() == 0) {
                n = 0;
                Engine.SetOutcome(movie::LoadResult::BuildFailed);
            }
        }
    }
    if (n == 0) {
        // The control ends exactly as a new one: nothing of the rejected file stays, so that its
        // size and loop count reach neither the host nor the saved settings.
        Engine.DiscardFile();
        ResetGIF();
        ClearImageNumbers();
        Engine.ClearLoopsRemaining();
    }
    return n;
}

void ucAniGIF::ResetGIF() {
    Engine.StopFrameWork();
    SetAnimationTimer(control::kTimerStop);
    Engine.Reset();
    // A saved Mirror value may carry the mark of a frame 1 mirrored ahead: it means nothing here.
    Rec.Mirrored &= ~movie::kFirstFrameMirrored;
    Rec.TimerProc = nullptr;
    ReleaseThunk();
}

void ucAniGIF::ClearImageNumbers() {
    Engine.ClearImageNumbers();
    Rec.ScaleFactorX = 0;
    Rec.ScaleFactorY = 0;
}

int32_t ucAniGIF::ParseGIF(std::span<const uint8_t> arriving) {
    return Engine.Parse(Rec.MemoryBudget, Rec.DecodeWorkers, arriving);
}

void ucAniGIF::CopyToGifBytes(std::span<const uint8_t> source, size_t startIndex) {
    const size_t available = startIndex < source.size() ? source.size() - startIndex : 0;
    const size_t count = std::min(Engine.GifBytes().size(), available);
    std::copy_n(source.begin() + static_cast<ptrdiff_t>(std::min(startIndex, source.size())), count,
                Engine.GifBytes().begin());
}

void ucAniGIF::SetAnimatedGIF(const PictureRef& aGif) {
    if (Host.UserMode()) return;
    Engine.StopFrameWork();
    if (!aGif) {
        DiscardBytes(Engine.GifBytes());
    } else {
        host::PropertyBag bag;
        bag.WriteProperty(kDesignPictureKey, aGif, PictureRef{});
        const host::ByteArray contents = bag.Contents();
        // A bag too short to hold any file bytes gives none, and the load below fails.
        const size_t fileBytes =
            contents.size() > kPictureBagHeadBytes ? contents.size() - kPictureBagHeadBytes : 0;
        try {
            Engine.GifBytes().assign(fileBytes, 0);
            CopyToGifBytes(contents, kPictureBagHeadBytes);
        } catch (const std::bad_alloc&) {
            DiscardBytes(Engine.GifBytes());
        }
    }
    const int32_t n = LoadGIF();
    if (Terminated) return;
    if (n != 0) {
        // The design-time picture sizes the control to the GIF, whatever the stretch mode.
        const int32_t stretch = Rec.Stretch;
        Rec.Stretch = control::kStretchActualSize;
        HandleResize();
        Rec.Stretch = stretch;
        Rec.ScaleFactorX = 1.0f;
        Rec.ScaleFactorY = 1.0f;
    }
    Host.Refresh();
    Host.PropertyChanged("AnimatedGIF");
}

Bool16 ucAniGIF::LoadAnimatedGIF_File(std::string FileName) {
    Engine.StopFrameWork();
    // Names are UTF-8 whatever characters they hold, so the platform reads every name the same
    // way; missing, unopenable, empty and short-read files all give no bytes.
    platform::FileReadResult file = platform::ReadWholeFile(FileName);
    if (file.Outcome == platform::FileReadOutcome::Read) {
        Engine.GifBytes() = std::move(file.Bytes);
    } else {
        DiscardBytes(Engine.GifBytes());
    }
    if (LoadGIF() == 0) return host::kFalse16;
    if (Terminated) return host::kTrue16;
    if (control::SizesToImage(Rec.Stretch)) HandleResize();
    return host::kTrue16;
}

Bool16 ucAniGIF::LoadAnimatedGIF_Array(std::span<const uint8_t> Bytes, int32_t dimensions) {
    Engine.StopFrameWork();
    int32_t n = 0;
    // Zero dimensions is no array at all; more than two is not a byte string.
    if (dimensions < 1 || dimensions > 2 || Bytes.empty()) {
        DiscardBytes(Engine.GifBytes());
        n = LoadGIF();
    } else if (Overlaps(Bytes, Engine.GifBytes())) {
        // Bytes of the control's own buffer are taken out of it before it is overwritten.
        AssignBytes(Engine.GifBytes(), Bytes);
        n = LoadGIF();
    } else {
        // The parser copies the bytes into GifBytes as it reads them: one pass over a large file
        // instead of a copy and then a walk.
        n = LoadGIF(Bytes);
    }
    if (n == 0) return host::kFalse16;
    if (Terminated) return host::kTrue16;
    if (control::SizesToImage(Rec.Stretch)) HandleResize();
    return host::kTrue16;
}

bool IsSingleByteText(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x100; });
}

}  // namespace quillmere

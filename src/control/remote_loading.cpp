// SPDX-License-Identifier: MIT
// Loads a GIF from a URL through the host's asynchronous download: the header check, the size
// offered to the container, and the load once the container has not cancelled.
#include <algorithm>
#include <cmath>
#include <new>
#include <span>

#include "bytes/byte_reader.h"
#include "control/stretch_geometry.h"
#include "control/ucAniGIF.h"
#include "gif/descriptors.h"
#include "gif/gif_format.h"

namespace quillmere {
namespace {

constexpr std::string_view kRemoteProperty = "remoteGIF";
// Anything shorter cannot hold a header and one block: the download is refused unread.
constexpr int64_t kMinimumRemoteBytes = 15;

// A load of N bytes holds at least its N-byte copy of the file, so a download beyond the budget
// could never load: it is refused as soon as its bytes so far or its announced length say so.
bool OverBudget(const host::AsyncProperty& download, uint64_t budget) {
    const auto over = [budget](int64_t bytes) { return bytes > 0 && uint64_t(bytes) > budget; };
    return over(download.BytesRead) || over(download.BytesTotal) || download.Value.size() > budget;
}

}  // namespace

host::RemoteFailure ucAniGIF::LastRemoteFailure() const { return Rec.RemoteOutcome; }

void ucAniGIF::LoadAnimatedGIF_Remote(std::string RemotePath) {
    if (RemotePath.empty()) return;
    Rec.RemoteOutcome = host::RemoteFailure::None;
    // The image on show stays, and goes on playing, until the download completes.
    if (!Host.AsyncRead(RemotePath, host::vbAsyncTypeByteArray, kRemoteProperty,
                        host::vbAsyncReadOfflineOperation)) {
        RaiseRemoteLoadFailure(host::RemoteFailure::CannotStart);
    }
}

void ucAniGIF::AsyncReadProgress(const host::AsyncProperty& download) {
    host::RemoteFailure why = host::RemoteFailure::None;
    if (download.StatusCode == host::vbAsyncStatusCodeError) {
        why = download.Failure == host::RemoteFailure::None ? host::RemoteFailure::TransferFailed
                                                            : download.Failure;
    } else if (OverBudget(download, Rec.MemoryBudget)) {
        why = host::RemoteFailure::OverMemoryBudget;
    }
    if (why == host::RemoteFailure::None) return;
    Host.CancelAsyncRead(download.PropertyName);
    RaiseRemoteLoadFailure(why);
}

void ucAniGIF::AsyncReadComplete(const host::AsyncProperty& download) {
    // An allocation that fails in a handler of the events raised here ends the remote load; it
    // must not reach the host's event loop.
    try {
        CompleteRemoteLoad(download);
    } catch (const std::bad_alloc&) {
        if (!Terminated) RaiseRemoteLoadFailure(host::RemoteFailure::OutOfMemory);
    }
}

void ucAniGIF::CompleteRemoteLoad(const host::AsyncProperty& download) {
    if (OverBudget(download, Rec.MemoryBudget)) {
        RaiseRemoteLoadFailure(host::RemoteFailure::OverMemoryBudget);
        return;
    }
    // The bytes the host counts, but never more than the array it hands over holds.
    const int64_t count =
        std::min<int64_t>(download.BytesRead, static_cast<int64_t>(download.Value.size()));
    if (count < kMinimumRemoteBytes) {
        RaiseRemoteLoadFailure(host::RemoteFailure::TooShort);
        return;
    }
    // The header is read from the download itself: GifBytes, which a deferred decode of the
    // image on show may still need, stays untouched until the new image is really loaded.
    const std::span<const uint8_t> data = std::span(download.Value).first(size_t(count));
    bytes::ByteReader reader(data);
    const auto screen = reader.Skip(gif::kSignatureLength) ? gif::ReadScreenDescriptor(reader) : std::nullopt;
    if (!gif::IsGifSignature(data) || !screen) {
        RaiseRemoteLoadFailure(host::RemoteFailure::NoGifSignature);
        return;
    }
    const float gifWidth = std::floor(
        Host.ScaleX(float(screen->Width), host::ScaleCode::Pixels, host::ScaleCode::ContainerSize));
    const float gifHeight = std::floor(
        Host.ScaleY(float(screen->Height), host::ScaleCode::Pixels, host::ScaleCode::ContainerSize));
    host::ControlEvent validated{host::EventId::RemoteLoadComplete,
                                 host::RemoteLoadCompleteArgs{gifWidth, gifHeight, host::kFalse16}};
    if (!Raise(validated)) return;
    if (std::get<host::RemoteLoadCompleteArgs>(validated.Args).Cancel) return;

    // A GIF that then fails to load leaves the control empty, and no event reports it.
    if (LoadGIF(data) == 0 || Terminated) return;
    if (control::SizesToImage(Rec.Stretch)) HandleResize();
}

bool ucAniGIF::RaiseRemoteLoadFailure(host::RemoteFailure why) {
    Rec.RemoteOutcome = why;
    host::ControlEvent failed{host::EventId::RemoteLoadFailure, std::monostate{}};
    return Raise(failed);
}

}  // namespace quillmere

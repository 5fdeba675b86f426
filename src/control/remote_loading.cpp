// Loads a GIF from a URL through the host's asynchronous download: the header check, the size
// offered to the container, and the load once the container has not cancelled.
#include <algorithm>
#include <cmath>
#include <span>

#include "bytes/byte_reader.h"
#include "control/ucAniGIF.h"
#include "gif/descriptors.h"
#include "gif/gif_format.h"
#include "render/stretch_geometry.h"

namespace quillmere {
namespace {

constexpr std::string_view kRemoteProperty = "remoteGIF";
// Anything shorter cannot hold a header and one block: the download is refused unread.
constexpr int64_t kMinimumRemoteBytes = 15;

}  // namespace

void ucAniGIF::LoadAnimatedGIF_Remote(std::string RemotePath) {
    if (RemotePath.empty()) return;
    // The image on show stays, and goes on playing, until the download completes.
    if (!Host.AsyncRead(RemotePath, host::vbAsyncTypeByteArray, kRemoteProperty,
                        host::vbAsyncReadOfflineOperation)) {
        RaiseRemoteLoadFailure();
    }
}

void ucAniGIF::AsyncReadProgress(const host::AsyncProperty& download) {
    if (download.StatusCode != 0) return;
    Host.CancelAsyncRead(download.PropertyName);
    RaiseRemoteLoadFailure();
}

void ucAniGIF::AsyncReadComplete(const host::AsyncProperty& download) {
    // The bytes the host counts, but never more than the array it hands over holds.
    const int64_t count =
        std::min<int64_t>(download.BytesRead, static_cast<int64_t>(download.Value.size()));
    if (count < kMinimumRemoteBytes) {
        RaiseRemoteLoadFailure();
        return;
    }
    // The header is read from the download itself: GifBytes, which a deferred decode of the
    // image on show may still need, stays untouched until the new image is really loaded.
    const std::span<const uint8_t> data = std::span(download.Value).first(size_t(count));
    bytes::ByteReader reader(data);
    const auto screen = reader.Skip(gif::kSignatureLength) ? gif::ReadScreenDescriptor(reader) : std::nullopt;
    if (!gif::IsGifSignature(data) || !screen) {
        RaiseRemoteLoadFailure();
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
    if (render::SizesToImage(Rec.Stretch)) HandleResize();
}

bool ucAniGIF::RaiseRemoteLoadFailure() {
    host::ControlEvent failed{host::EventId::RemoteLoadFailure, std::monostate{}};
    return Raise(failed);
}

}  // namespace quillmere

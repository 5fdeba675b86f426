// The host services of one control on a headless container, recording every request.
#include "host/headless/headless_site.h"

#include "host/headless/headless_container.h"
#include "platform/gdi.h"
#include "platform/timer.h"

namespace quillmere::host::headless {
namespace {

// Answers one control's host calls from memory: requests are appended to public lists, and replies
// come from settable flags and a scripted queue. Painting is deferred: refresh, geometry and
// visibility changes set NeedsPaint_, and PaintNow clears it and has the control draw into the
// container's buffer. Downloads start with AsyncRead storing a request; a completion, immediate or
// from a timer on the container's window, is then delivered under the newest stored name.
bool IsEmpty(const platform::RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

HeadlessSite::HeadlessSite(HeadlessContainer& container, int32_t leftPx, int32_t topPx,
                           int32_t widthPx, int32_t heightPx)
    : ControlSite(leftPx, topPx, widthPx, heightPx), Container_(container) {}

// The timer was given a raw pointer to this site, so it must end with it.
HeadlessSite::~HeadlessSite() { platform::KillTimer(Container_.Window(), DownloadTimerId()); }

bool HeadlessSite::UserMode() const { return Container_.UserMode(); }

ContainerUnit HeadlessSite::Unit() const { return Container_.Unit(); }

void HeadlessSite::Refresh() {
    ++RefreshRequests;
    NeedsPaint_ = true;
}

bool HeadlessSite::SetMouseIcon(PictureRef icon) {
    if (RefuseMouseIcon) return false;
    return ControlSite::SetMouseIcon(std::move(icon));
}

bool HeadlessSite::SetMousePointer(int16_t pointer) {
    if (RefuseMousePointer) return false;
    return ControlSite::SetMousePointer(pointer);
}

void HeadlessSite::PropertyChanged(std::string_view propertyName) {
    PropertyChanges.emplace_back(propertyName);
}

void HeadlessSite::EventRaised(const ControlEvent& event) { Events.push_back(event); }

std::optional<platform::HWND> HeadlessSite::ContainerWindow() const {
    if (FailContainerWindow) return std::nullopt;
    return Container_.Window();
}

bool HeadlessSite::AsyncRead(std::string_view target, int32_t asyncType,
                             std::string_view propertyName, int32_t options) {
    Downloads.push_back(
        DownloadRequest{std::string(target), asyncType, std::string(propertyName), options});
    return !RefuseDownloads;
}

void HeadlessSite::CancelAsyncRead(std::string_view propertyName) {
    CancelledDownloads.emplace_back(propertyName);
}

int32_t HeadlessSite::MessageBox(std::string_view prompt, int32_t buttons, std::string_view title) {
    MessageBoxes.push_back(MessageBoxRecord{std::string(prompt), buttons, std::string(title)});
    // Answers are used up front first: with 6 and 7 queued, the calls return 6, 7 and then vbOK.
    if (MessageBoxAnswers.empty()) return vbOK;
    const int32_t answer = MessageBoxAnswers.front();
    MessageBoxAnswers.pop_front();
    return answer;
}

void HeadlessSite::AreaChanged(const platform::RECT& old) {
    if (Visible()) Container_.Expose(old);
    // Set even while hidden, so that the site paints at its new place once it is shown.
    NeedsPaint_ = true;
}

void HeadlessSite::VisibilityChanged() {
    if (Visible()) {
        NeedsPaint_ = true;
    } else {
        Container_.Expose(Rect());
    }
}

void HeadlessSite::CompleteDownload(ByteArray bytes) { DeliverDownload(true, std::move(bytes), 1); }

void HeadlessSite::ReportDownloadProgress(int32_t statusCode) {
    DeliverDownload(false, ByteArray{}, statusCode);
}

void HeadlessSite::CompleteDownloadAfter(uint32_t delayMs, ByteArray bytes) {
    ScheduledDownload_ = std::move(bytes);
    platform::SetTimer(Container_.Window(), DownloadTimerId(), delayMs, this);
}

// The id is the address of the callback base, distinct for each living site, so sites can share
// the container's window without replacing each other's timers.
uintptr_t HeadlessSite::DownloadTimerId() const {
    return reinterpret_cast<uintptr_t>(static_cast<const platform::TimerCallback*>(this));
}

uint32_t HeadlessSite::operator()(platform::HWND window, uint32_t, uintptr_t id, uint32_t) {
    // Killed before the delivery, because the control's handler may schedule another completion
    // under the same id, which a later kill would cancel.
    platform::KillTimer(window, id);  // a download completes once
    DeliverDownload(true, std::move(ScheduledDownload_), 1);
    return 0;
}

void HeadlessSite::DeliverDownload(bool complete, ByteArray bytes, int32_t statusCode) {
    if (Downloads.empty()) return;
    // A copy: the control may start another download from its handler, which grows Downloads.
    const std::string propertyName = Downloads.back().PropertyName;
    // Read before the move below empties bytes.
    const auto byteCount = static_cast<int64_t>(bytes.size());
    DeliverAsyncRead(complete, AsyncProperty{propertyName, std::move(bytes), byteCount, statusCode});
}

void HeadlessSite::PaintNow() {
    if (!Control() || Terminated() || !Visible()) return;
    // Cleared before the control paints, so that a Refresh made during the paint marks the site
    // again.
    NeedsPaint_ = false;
    const platform::RECT clip = Container_.ClipToBuffer(Rect());
    if (IsEmpty(clip)) return;
    Container_.FillBackground(clip);

    platform::ExternalSurface surface;
    // The surface is built anew for each paint, since Resize replaces the vector behind this
    // pointer.
    surface.Pixels = Container_.Pixels_.data();
    surface.Width = Container_.WidthPx_;
    surface.Height = Container_.HeightPx_;
    surface.StrideBytes = Container_.WidthPx_ * 4;
    // Origin is the unclipped corner, while Clip is cut to the buffer: a site 20 wide at left -5
    // has origin -5 and a clip of 0..15.
    surface.Origin = platform::POINT{LeftPx(), TopPx()};
    surface.Clip = clip;
    PaintOver(surface);
}

}  // namespace quillmere::host::headless

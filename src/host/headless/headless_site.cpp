// SPDX-License-Identifier: MIT
// The host services of one control on a headless container, recording every request.
#include "host/headless/headless_site.h"

#include <algorithm>
#include <cstdint>

#include "host/headless/headless_container.h"
#include "platform/gdi.h"
#include "platform/timer.h"

namespace quillmere::host::headless {
namespace {

// Records what one control asks of its host, plays scripted downloads back to it and paints it
// into the container's buffer. Repaint requests only set NeedsPaint_, which PaintNow clears. A
// download lives in Stream_: StreamDownload starts it, and each timer call checks the limits,
// sends a chunk if one is due and arms the next timer. Deliveries run control code that may cancel
// or replace the transfer, so the code compares StreamGeneration_ with an earlier copy before it
// touches Stream_ again.
bool IsEmpty(const platform::RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

HeadlessSite::HeadlessSite(HeadlessContainer& container, int32_t leftPx, int32_t topPx,
                           int32_t widthPx, int32_t heightPx)
    : ControlSite(leftPx, topPx, widthPx, heightPx), Container_(container) {}

// The timer is armed with a pointer to this site, and killing it needs the container's window to
// exist still.
HeadlessSite::~HeadlessSite() { platform::KillTimer(Container_.Window(), DownloadTimerId()); }

bool HeadlessSite::UserMode() const { return Container_.UserMode(); }

ContainerUnit HeadlessSite::Unit() const { return Container_.Unit(); }

void HeadlessSite::Refresh() {
    ++RefreshRequests;
    NeedsPaint_ = true;
}

void HeadlessSite::RefreshArea(const platform::RECT& areaPx) {
    ++PartRefreshRequests;
    LastRefreshArea = areaPx;
    // A partial request therefore raises both counters, and the next paint covers the whole site,
    // not just the area.
    Refresh();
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
    // Later deliveries go out under the newest entry's property name, even if that request was
    // refused.
    Downloads.push_back(
        DownloadRequest{std::string(target), asyncType, std::string(propertyName), options});
    return !RefuseDownloads;
}

void HeadlessSite::CancelAsyncRead(std::string_view propertyName) {
    CancelledDownloads.emplace_back(propertyName);
    // This also changes the generation, so a delivery further up the stack notices the cancel when
    // its handler returns.
    EndStream();
}

int32_t HeadlessSite::MessageBox(std::string_view prompt, int32_t buttons, std::string_view title) {
    MessageBoxes.push_back(MessageBoxRecord{std::string(prompt), buttons, std::string(title)});
    if (MessageBoxAnswers.empty()) return vbOK;
    // Answers are used up in order: with two queued, a third box gets vbOK.
    const int32_t answer = MessageBoxAnswers.front();
    MessageBoxAnswers.pop_front();
    return answer;
}

void HeadlessSite::AreaChanged(const platform::RECT& old) {
    // A resize or move to the place the site already has uncovers nothing.
    if (Visible() && old != Rect()) Container_.Expose(old);
    // Expose flags this site only where its new place overlaps the old one, so it is flagged here
    // in any case.
    NeedsPaint_ = true;
}

void HeadlessSite::VisibilityChanged() {
    if (Visible()) {
        NeedsPaint_ = true;
    } else {
        Container_.Expose(Rect());
    }
}

void HeadlessSite::CompleteDownload(ByteArray bytes) {
    // The size is read before the bytes are moved away.
    const auto count = static_cast<int64_t>(bytes.size());
    DeliverDownload(true, AsyncProperty{{}, std::move(bytes), count, 1});
}

void HeadlessSite::ReportDownloadProgress(int32_t statusCode) {
    DeliverDownload(false, AsyncProperty{{}, {}, 0, statusCode});
}

void HeadlessSite::CompleteDownloadAfter(uint32_t delayMs, ByteArray bytes) {
    // One chunk holds the whole body, so 5 bytes with a delay of 200 arrive in a single step at
    // 200 ms. An empty body sends nothing in that step and then completes.
    const auto chunk = static_cast<uint32_t>(std::max<size_t>(bytes.size(), 1));
    StreamDownload(ScriptedTransfer{std::move(bytes), false, -1, chunk, delayMs});
}

void HeadlessSite::StreamDownload(ScriptedTransfer transfer) {
    EndStream();
    // Taken after EndStream has raised the counter, so it identifies this transfer.
    const uint64_t generation = StreamGeneration_;
    const uint32_t stepMs = transfer.StepMs;
    const int64_t announced = transfer.AnnouncedBytes;
    Stream_ = StreamState{std::move(transfer), Container_.Loop().NowMs(), stepMs, 0, {}, 0};
    if (announced >= 0) {
        DeliverDownload(false, AsyncProperty{{}, {}, 0, vbAsyncStatusCodeBeginDownloadData, announced});
        // The handler may have cancelled this transfer or started another, which has armed its own
        // timer.
        if (generation != StreamGeneration_ || !Stream_) return;
    }
    ArmStreamTimer();
}

void HeadlessSite::EndStream() {
    platform::KillTimer(Container_.Window(), DownloadTimerId());
    Stream_.reset();
    ++StreamGeneration_;
}

TransferClock HeadlessSite::StreamClock() const {
    // Needs a transfer in Stream_. Times count from its start: begun at 1000 and read at 1250, the
    // elapsed time is 250.
    return TransferClock{static_cast<int64_t>(Container_.Loop().NowMs() - Stream_->StartMs),
                         static_cast<int64_t>(Stream_->Received.size()), Stream_->LastDataMs};
}

void HeadlessSite::ArmStreamTimer() {
    const TransferClock clock = StreamClock();
    const int64_t next = std::min(Stream_->NextStepMs, NextLimitMs(Container_.DownloadLimits(), clock));
    // With 30 ms elapsed, a step due at 40 and a limit at 35, the wait is 5 ms. An overdue step
    // waits 1 ms, and the upper bound keeps the cast below from wrapping.
    const int64_t delay = std::clamp<int64_t>(next - clock.ElapsedMs, 1, UINT32_MAX);
    platform::SetTimer(Container_.Window(), DownloadTimerId(), static_cast<uint32_t>(delay), this);
}

uintptr_t HeadlessSite::DownloadTimerId() const {
    // Set and kill must use the same id; the address differs between live sites, so their timers
    // on the shared window stay apart.
    return reinterpret_cast<uintptr_t>(static_cast<const platform::TimerCallback*>(this));
}

uint32_t HeadlessSite::operator()(platform::HWND window, uint32_t, uintptr_t id, uint32_t) {
    platform::KillTimer(window, id);  // re-armed for the next step or limit
    if (!Stream_) return 0;
    const uint64_t generation = StreamGeneration_;
    // Limits are checked before the step, so a limit already broken when a chunk falls due wins
    // and the chunk is not sent.
    const RemoteFailure broken = BrokenLimit(Container_.DownloadLimits(), StreamClock());
    if (broken != RemoteFailure::None) {
        // Ended before the delivery, so that the handler can start a new transfer without this
        // code ending it.
        EndStream();
        DeliverDownload(false, AsyncProperty{{}, {}, 0, vbAsyncStatusCodeError, -1, broken});
        return 0;
    }
    // The timer may have been set for a limit, so the step runs only if it is due.
    if (StreamClock().ElapsedMs >= Stream_->NextStepMs) StreamStep();
    if (generation == StreamGeneration_ && Stream_) ArmStreamTimer();
    return 0;
}

void HeadlessSite::StreamStep() {
    const uint64_t generation = StreamGeneration_;
    StreamState& stream = *Stream_;
    const ByteArray& body = stream.Script.Body;
    // A 3-byte body with a chunk of 8 sends 3 bytes and stops. If endless, it sends 3, 3 and 2 and
    // leaves BodyPos at 2.
    for (uint32_t left = stream.Script.ChunkBytes; left > 0 && stream.BodyPos < body.size();) {
        const size_t n = std::min<size_t>(left, body.size() - stream.BodyPos);
        stream.Received.insert(stream.Received.end(), body.begin() + std::ptrdiff_t(stream.BodyPos),
                               body.begin() + std::ptrdiff_t(stream.BodyPos + n));
        stream.BodyPos += n;
        left -= static_cast<uint32_t>(n);
        // Wrapping at once keeps BodyPos below the body's size, so the completion test further
        // down never succeeds for an endless body.
        if (stream.Script.Endless && stream.BodyPos == body.size()) stream.BodyPos = 0;
    }
    stream.LastDataMs = StreamClock().ElapsedMs;
    // Counted from the planned time, not from now, so a late tick does not shift later steps: with
    // 10 ms steps they stay due at 10, 20 and 30.
    stream.NextStepMs += stream.Script.StepMs;
    const auto count = static_cast<int64_t>(stream.Received.size());
    DeliverDownload(false, AsyncProperty{{}, {}, count, vbAsyncStatusCodeDownloadingData,
                                         stream.Script.AnnouncedBytes});
    // The order matters: body refers into Stream_, so it may be read only once the first two tests
    // show that the same transfer is still there.
    if (generation != StreamGeneration_ || !Stream_ || Stream_->BodyPos < body.size()) return;
    // The bytes are moved out first because EndStream destroys the state that holds them.
    ByteArray received = std::move(Stream_->Received);
    EndStream();
    DeliverDownload(true, AsyncProperty{{}, std::move(received), count, 1});
}

bool HeadlessSite::DeliverDownload(bool complete, AsyncProperty download) {
    if (Downloads.empty()) return false;
    // A copy: the control may start another download from its handler, which grows Downloads.
    const std::string propertyName = Downloads.back().PropertyName;
    download.PropertyName = propertyName;
    DeliverAsyncRead(complete, download);
    return true;
}

void HeadlessSite::PaintNow() {
    if (!Control() || Terminated() || !Visible()) return;
    // Cleared before painting, so a refresh requested during the paint stays pending for the next
    // one.
    NeedsPaint_ = false;
    const platform::RECT clip = Container_.ClipToBuffer(Rect());
    if (IsEmpty(clip)) return;
    Container_.FillBackground(clip);

    platform::ExternalSurface surface;
    surface.Pixels = Container_.Pixels_.data();
    surface.Width = Container_.WidthPx_;
    surface.Height = Container_.HeightPx_;
    surface.StrideBytes = Container_.WidthPx_ * 4;
    // The origin may lie outside the buffer while the clip does not: a site 20 wide at x = -5 has
    // origin -5 and clip 0..15 in a buffer 100 wide.
    surface.Origin = platform::POINT{LeftPx(), TopPx()};
    surface.Clip = clip;
    PaintOver(surface);
}

}  // namespace quillmere::host::headless

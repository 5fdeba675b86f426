// SPDX-License-Identifier: MIT
// One placed control of a headless container: the host services of that control, recorded.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/control_site.h"
#include "host/transfer_limits.h"
#include "platform/timer.h"
#include "platform/win_types.h"

namespace quillmere::host::headless {

class HeadlessContainer;

// Implements the host services of one control and records what the control asks of them. A
// removal from inside a call into the control only terminates it and leaves its destruction to
// the container's next idle step.
class HeadlessSite : public ControlSite, private platform::TimerCallback {
public:
    HeadlessSite(HeadlessContainer& container, int32_t leftPx, int32_t topPx, int32_t widthPx,
                 int32_t heightPx);
    // A completion still waiting must not fire at a site that is gone.
    ~HeadlessSite() override;
    HeadlessSite(const HeadlessSite&) = delete;
    HeadlessSite& operator=(const HeadlessSite&) = delete;

    // ---- HostServices
    bool UserMode() const override;
    // Marks the site for the next paint; never paints inside the call.
    void Refresh() override;
    // The same, recording the area asked for in LastRefreshArea.
    void RefreshArea(const platform::RECT& areaPx) override;
    // False while RefuseMouseIcon or RefuseMousePointer is set.
    bool SetMouseIcon(PictureRef icon) override;
    bool SetMousePointer(int16_t pointer) override;
    void PropertyChanged(std::string_view propertyName) override;
    std::optional<platform::HWND> ContainerWindow() const override;
    // Records the request; false (the request still recorded) when RefuseDownloads is set.
    bool AsyncRead(std::string_view target, int32_t asyncType, std::string_view propertyName,
                   int32_t options) override;
    void CancelAsyncRead(std::string_view propertyName) override;
    // Records the box and answers from MessageBoxAnswers (vbOK when it is empty).
    int32_t MessageBox(std::string_view prompt, int32_t buttons, std::string_view title) override;

    // Geometry (Move, ResizePx, SetVisible) is the shared site's: a moved, resized or hidden
    // site gives its old area back to the container's background and is marked for paint. A
    // hidden control is not painted.

    // ---- Recorded traffic (Paints is the shared site's count)
    std::vector<std::string> PropertyChanges;
    int RefreshRequests = 0;                       // whole or in part
    int PartRefreshRequests = 0;                   // in part
    std::optional<platform::RECT> LastRefreshArea;  // the last part asked for, in control pixels
    std::vector<ControlEvent> Events;           // as raised (by-reference args as the handler left them)
    struct MessageBoxRecord {
        std::string Prompt;
        int32_t Buttons = 0;
        std::string Title;
    };
    std::vector<MessageBoxRecord> MessageBoxes;
    std::deque<int32_t> MessageBoxAnswers;       // scripted; vbOK when empty
    struct DownloadRequest {
        std::string Target;
        int32_t AsyncType = 0;
        std::string PropertyName;
        int32_t Options = 0;
    };
    std::vector<DownloadRequest> Downloads;
    std::vector<std::string> CancelledDownloads;
    bool RefuseDownloads = false;
    bool RefuseMousePointer = false;
    bool RefuseMouseIcon = false;
    bool FailContainerWindow = false;
    bool NeedsPaint() const { return NeedsPaint_; }

    // Deliver the last requested download's completion (status 1, byte count = bytes.size()) or
    // progress to the control, under that request's property name. Nothing happens before the
    // control has asked for a download.
    void CompleteDownload(ByteArray bytes);
    void ReportDownloadProgress(int32_t statusCode);

    // A download played out on the container's clock as a server sends it, under the
    // container's download limits.
    struct ScriptedTransfer {
        ByteArray Body;               // the bytes sent, in order
        bool Endless = false;         // Body again and again, never done (Body not empty)
        int64_t AnnouncedBytes = -1;  // the length announced before any byte; -1 none
        uint32_t ChunkBytes = 4096;   // sent at each step
        uint32_t StepMs = 10;         // between steps, the first one included
    };
    // Plays transfer out for the last requested download through the container's message loop,
    // among the timers that fall due meanwhile: an announced length is reported at once, then
    // at each step a chunk arrives and progress reports the bytes so far (and the length
    // announced), and once the body is all sent the completion follows with every byte. A limit
    // broken on the way ends it at that moment with status 0 and the limit as the reason; a
    // cancel ends it at once. A later call replaces a transfer still playing.
    void StreamDownload(ScriptedTransfer transfer);
    // The whole of bytes in one step delayMs from now (a StreamDownload).
    void CompleteDownloadAfter(uint32_t delayMs, ByteArray bytes);
    bool Streaming() const { return Stream_.has_value(); }

    // Paints now: the container repaints its background under the control, then the control
    // paints into a context over the back-buffer with the site's pen selected. Does nothing for
    // a hidden, terminated or wholly off-buffer site.
    void PaintNow();

private:
    ContainerUnit Unit() const override;
    void AreaChanged(const platform::RECT& old) override;
    void VisibilityChanged() override;
    void EventRaised(const ControlEvent& event) override;
    // Delivers download under the last request's property name; false when nothing was asked.
    bool DeliverDownload(bool complete, AsyncProperty download);
    // The step of a streamed transfer, on the container's window under the site's address.
    uint32_t operator()(platform::HWND window, uint32_t message, uintptr_t id, uint32_t time) override;
    uintptr_t DownloadTimerId() const;
    // Sends the next chunk and reports it; completes when the body is all sent.
    void StreamStep();
    void EndStream();
    void ArmStreamTimer();
    TransferClock StreamClock() const;

    HeadlessContainer& Container_;
    bool NeedsPaint_ = false;
    struct StreamState {
        ScriptedTransfer Script;
        uint64_t StartMs = 0;
        int64_t NextStepMs = 0;  // since the start
        size_t BodyPos = 0;      // the next byte of Body to send
        ByteArray Received;
        int64_t LastDataMs = 0;
    };
    std::optional<StreamState> Stream_;
    uint64_t StreamGeneration_ = 0;  // tells a handler's new transfer or cancel from the old one
    friend class HeadlessContainer;
};

}  // namespace quillmere::host::headless
